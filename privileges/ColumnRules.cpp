/*
 * Works out one grantee's UPDATE and REFERENCES privileges on the separate columns of a table and
 * the SQL that switches them. Load turns privilege records into a grid with two cells per column;
 * Cell, Text and ToggleStatements then read it by row and column, both counted from 1. The
 * statements are only returned, not run, so the grid keeps its state until Load is called again
 * with fresh records.
 */
#include "privileges/ColumnRules.h"
#include <algorithm>

namespace {

// Indexed by ColumnUpdate and ColumnReferences, which have to be 1 and 2; the empty entry fills
// position 0, which is no privilege.
const char *const Keywords[] = {"", "UPDATE", "REFERENCES"};
const char *const Headers[] = {"", "Update", "References"};

} // namespace

// One grantor may appear in several grants, so names are listed once and sorted to keep the text
// and statements stable.
QStringList TColumnCell::Grantors() const
{
    QStringList grantors;
    for (const TCellGrant &grant : Grants)
        if (!grantors.contains(grant.Grantor))
            grantors << grant.Grantor;
    grantors.sort();
    return grantors;
}

// Replaces the whole state. Only records of source Own count, because a privilege that comes
// through PUBLIC or a role cannot be revoked from this grantee.
void TColumnAccess::Load(const TMatrixObject &forTable, const QStringList &tableColumns, const QString &forGrantee,
                         int forType, const QString &loginName, const std::vector<TPrivilegeRecord> &records)
{
    table = forTable;
    columns = tableColumns;
    grantee = forGrantee;
    granteeType = forType;
    login = loginName;
    cells.assign(static_cast<size_t>(columns.size()) * 2, TColumnCell{});
    bool byTable[3] = {false, false, false};
    for (const TPrivilegeRecord &r : records) {
        if (r.ObjectType != ObjectRelation || r.Table != table.Name || r.GranteeType != granteeType ||
            r.Source != TRecordSource::Own)
            continue;
        const int col = r.Code == QLatin1String("U") ? ColumnUpdate : r.Code == QLatin1String("R") ? ColumnReferences : 0;
        if (col == 0)
            continue;
        // A record without a field covers the whole table. It is remembered apart from the cells,
        // as it belongs to every column and cannot be revoked for one.
        if (r.Field.isEmpty()) {
            byTable[col] = true;
            continue;
        }
        // A record for a column missing from the list has no cell and is left out.
        const qsizetype at = columns.indexOf(r.Field);
        if (at < 0)
            continue;
        // Cells lie in pairs, UPDATE then REFERENCES. The third column (at = 2) with REFERENCES
        // (col = 2) lands in cell 5.
        cells[static_cast<size_t>(at) * 2 + static_cast<size_t>(col - 1)].Grants.push_back(
            {r.Field, r.Grantor, r.GrantOption == QLatin1String("1")});
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        TColumnCell &cell = cells[i];
        // Reverses that layout: cell 5 gives 5 % 2 + 1 = 2, REFERENCES.
        cell.ByTable = byTable[i % 2 + 1];
        std::sort(cell.Grants.begin(), cell.Grants.end(),
                  [](const TCellGrant &a, const TCellGrant &b) { return a.Grantor < b.Grantor; });
        // State is "1" only if every grantor gave the grant option; one grant with it and one
        // without give "0". The check for emptiness is needed because all_of is true for no
        // grants. State stays empty for a privilege held only on the whole table.
        if (!cell.Grants.empty())
            cell.State = std::all_of(cell.Grants.begin(), cell.Grants.end(),
                                     [](const TCellGrant &g) { return g.GrantOption; })
                             ? QStringLiteral("1")
                             : QStringLiteral("0");
    }
}

QString TColumnAccess::Column(int row) const
{
    return row >= 1 && row <= RowCount() ? columns[row - 1] : QString();
}

const TColumnCell &TColumnAccess::Cell(int row, int col) const
{
    // Static, so the reference returned for a position outside the grid stays valid.
    static const TColumnCell none;
    if (row < 1 || row > RowCount() || (col != ColumnUpdate && col != ColumnReferences))
        return none;
    return cells[static_cast<size_t>(row - 1) * 2 + static_cast<size_t>(col - 1)];
}

QString TColumnAccess::Text(int row, int col) const
{
    if (row < 1 || row > RowCount() || (col != ColumnUpdate && col != ColumnReferences))
        return QString();
    const TColumnCell &cell = Cell(row, col);
    QString text = QString::fromLatin1(Headers[col]) + QStringLiteral(": ");
    if (cell.State.isEmpty())
        text += cell.ByTable ? QStringLiteral("nadane na całą tabelę (zmienia się je w macierzy)")
                             : QStringLiteral("nie nadane");
    else
        text += (cell.State == QLatin1String("1") ? QStringLiteral("nadane z opcją nadawania")
                                                   : QStringLiteral("nadane")) +
                QStringLiteral("; nadał ") + cell.Grantors().join(QStringLiteral(", ")) +
                (cell.ByTable ? QStringLiteral("; także na całą tabelę") : QString());
    return text;
}

// A cell with any column grant yields REVOKE statements, whatever withGrantOption says; an empty
// one yields a single GRANT.
QStringList TColumnAccess::ToggleStatements(int row, int col, bool withGrantOption) const
{
    if (row < 1 || row > RowCount() || (col != ColumnUpdate && col != ColumnReferences))
        return {};
    const TColumnCell &cell = Cell(row, col);
    const QString privilege = QString::fromLatin1(Keywords[col]) + QStringLiteral(" (") +
                              QuoteIdentifier(columns[row - 1]) + ')';
    const QString on = QStringLiteral(" ON ") + table.Clause();
    if (!cell.Grants.empty()) {
        // Each grantor's record in its name; the login's own plainly, first.
        QStringList grantors;
        // An empty name stands for the login itself and sorts before the others. With grants by
        // the login and by B, the first REVOKE has no grantor clause and the second names B.
        for (const QString &g : cell.Grantors())
            grantors << (g == login ? QString() : g);
        std::sort(grantors.begin(), grantors.end());
        QStringList statements;
        for (const QString &g : grantors)
            statements << QStringLiteral("REVOKE ") + privilege + on + QStringLiteral(" FROM ") +
                              GranteeClause(grantee, granteeType) + (g.isEmpty() ? QString() : GrantedByClause(g));
        return statements;
    }
    // The table grant already covers the column, and a column REVOKE would not remove it, so there
    // is nothing to do here.
    if (cell.ByTable)
        return {};
    return {QStringLiteral("GRANT ") + privilege + on + QStringLiteral(" TO ") + GranteeClause(grantee, granteeType) +
            (withGrantOption && GrantOptionAllowed(granteeType) ? QStringLiteral(" WITH GRANT OPTION") : QString())};
}
