#include "privileges/PrivilegeRules.h"

int CellState(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

int PrivilegeColumn(const QString &code)
{
    // Codes are single letters; anything longer names no column.
    if (code.size() != 1)
        return 0;
    return static_cast<int>(QString::fromLatin1(PrivilegeLetters).indexOf(code)) + 1;
}

QString QuoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

QString FillTemplate(const QString &statementTemplate, const QString &table, const QString &user)
{
    static const QString tablePlaceholder = QStringLiteral("<TABLENAME>");
    static const QString userPlaceholder = QStringLiteral("<USERNAME>");
    const QString tableId = QuoteIdentifier(table), userId = QuoteIdentifier(user);
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype t = statementTemplate.indexOf(tablePlaceholder, pos);
        const qsizetype u = statementTemplate.indexOf(userPlaceholder, pos);
        if (t < 0 && u < 0)
            break;
        const bool isTable = u < 0 || (t >= 0 && t < u);
        const qsizetype at = isTable ? t : u;
        out += QStringView(statementTemplate).mid(pos, at - pos);
        out += isTable ? tableId : userId;
        pos = at + (isTable ? tablePlaceholder.size() : userPlaceholder.size());
    }
    out += QStringView(statementTemplate).mid(pos);
    return out;
}

QString ToggleTemplate(const QString &keyword, bool allPrivileges, int state, bool withGrantOption)
{
    const QString privilege = allPrivileges ? QStringLiteral("ALL") : keyword.toLower();
    if (state != -1)
        return QStringLiteral("REVOKE ") + privilege + QStringLiteral(" ON <TABLENAME> FROM <USERNAME>");
    QString statement = QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON <TABLENAME> TO <USERNAME>");
    if (withGrantOption)
        statement += QStringLiteral(" WITH GRANT OPTION");
    return statement;
}

QString WithoutPadding(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

void TPrivilegeMatrix::SetTables(QStringList names)
{
    tables = std::move(names);
    rowByName.clear();
    rowByFoldedName.clear();
    rowByName.reserve(tables.size());
    rowByFoldedName.reserve(tables.size());
    // Bottom up, so that among names differing only in case the upper row stays.
    for (int i = static_cast<int>(tables.size()) - 1; i >= 0; --i) {
        rowByName.insert(tables[i], i + 1);
        rowByFoldedName.insert(tables[i].toCaseFolded(), i + 1);
    }
}

int TPrivilegeMatrix::FindRow(const QString &table) const
{
    const auto exact = rowByName.constFind(table);
    if (exact != rowByName.constEnd())
        return exact.value();
    return rowByFoldedName.value(table.toCaseFolded(), 0);
}

std::vector<QString> TPrivilegeMatrix::States(const std::vector<TPrivilegeRecord> &records) const
{
    std::vector<QString> states(static_cast<size_t>(RowCount()) * PrivilegeColumnCount);
    for (const TPrivilegeRecord &record : records) {
        const int col = PrivilegeColumn(record.Code);
        const int row = FindRow(record.Table);
        if (col < 1 || row < 1)
            continue;
        QString &cell = states[static_cast<size_t>(row - 1) * PrivilegeColumnCount + static_cast<size_t>(col - 1)];
        if (cell != QLatin1String("1"))
            cell = record.GrantOption;
    }
    return states;
}

QStringList GrantScript(const QString &user, const QStringList &tables, const QStringList &keywords,
                        const std::vector<QString> &states)
{
    QStringList lines;
    for (int row = 0; row < tables.size(); ++row) {
        for (int col = 0; col < PrivilegeColumnCount && col < keywords.size(); ++col) {
            const size_t at = static_cast<size_t>(row) * PrivilegeColumnCount + static_cast<size_t>(col);
            const int state = at < states.size() ? CellState(states[at]) : -1;
            if (state == -1)
                continue;
            lines << FillTemplate(ToggleTemplate(keywords[col], false, -1, state == 1), tables[row], user) + ';';
        }
    }
    return lines;
}
