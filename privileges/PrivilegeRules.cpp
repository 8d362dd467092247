/*
 * Turns privilege records into the state of a grid, and clicks on the grid into SQL.
 * TPrivilegeMatrix gives each object a row counted from 1; TAccountAccess::Load sorts one
 * grantee's records into cells by row and column, and SettleCell states what a cell's records give
 * together. Text, Hint and Look describe a cell, while ToggleStatements, RowStatements and
 * RevokeStatements build statements from it, so they reflect the last Load and nothing done since.
 * GrantScript works on records alone and writes them out as GRANT statements. The functions at the
 * end word the messages on conflicts and commits.
 */
#include "privileges/PrivilegeRules.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

// A cell text of "0" is held and "1" is held with the grant option. An empty text is not a number
// and gives -1, which callers here compare with to tell held from not held.
int CellState(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

int PrivilegeColumn(const QString &code)
{
    // Codes are single letters; anything longer names no column.
    if (code.size() != 1 || code.at(0).unicode() > 0x7f)
        return 0;
    // strchr also finds the terminating zero, so a code made of the zero character would point
    // past the letters; testing *found rules that out. A letter's place in PrivilegeLetters plus 1
    // is its column, so the order of those letters fixes the order of the columns.
    const char *found = std::strchr(PrivilegeLetters, code.at(0).toLatin1());
    return found && *found ? static_cast<int>(found - PrivilegeLetters) + 1 : 0;
}

namespace {

// Appends `before`, then `name` in double quotes with each quote in it
// doubled. Bulk grants and revokes quote two names a statement: each is
// built in one piece.
void AppendQuoted(QString &out, QLatin1String before, const QString &name)
{
    // The 2 is for the enclosing quotes; a name with quotes in it needs more and simply grows the
    // string. AB"C comes out as "AB""C".
    out.reserve(out.size() + before.size() + name.size() + 2);
    out += before;
    out += QLatin1Char('"');
    if (!name.contains(QLatin1Char('"'))) {
        out += name;
    } else {
        for (const QChar c : name) {
            out += c;
            if (c == QLatin1Char('"'))
                out += c;
        }
    }
    out += QLatin1Char('"');
}

} // namespace

QString QuoteIdentifier(const QString &name)
{
    QString quoted;
    AppendQuoted(quoted, QLatin1String(), name);
    return quoted;
}

// JOE as a user gives USER "JOE". PUBLIC as a user stays bare, but a role or procedure named
// PUBLIC is still written with its kind and quotes, as only the default case looks at the name.
QString GranteeClause(const QString &name, int granteeType)
{
    const char *kind = "USER ";
    switch (granteeType) {
    case GranteeRole: kind = "ROLE "; break;
    case GranteeView: kind = "VIEW "; break;
    case GranteeTrigger: kind = "TRIGGER "; break;
    case GranteeProcedure: kind = "PROCEDURE "; break;
    case GranteeFunction: kind = "FUNCTION "; break;
    case GranteePackage: kind = "PACKAGE "; break;
    default:
        // Everyone: USER "PUBLIC" lands there too, but the script reads plainer.
        if (name == QLatin1String("PUBLIC"))
            return name;
    }
    QString clause;
    AppendQuoted(clause, QLatin1String(kind), name);
    return clause;
}

// ToggleStatements and RowStatements ask this before adding WITH GRANT OPTION, so a request for
// the option on behalf of a procedure or a view is granted without it.
bool GrantOptionAllowed(int granteeType)
{
    return granteeType == GranteeUser || granteeType == GranteeRole;
}

QString FillTemplate(const QString &statementTemplate, const QString &table, const QString &user, int granteeType)
{
    return FillTemplate(statementTemplate, TMatrixObject{table, TObjectKind::Table}, user, granteeType);
}

QString FillTemplate(const QString &statementTemplate, const TMatrixObject &object, const QString &user,
                     int granteeType)
{
    QString statement = statementTemplate;
    // ALL is kept for tables and views only. Any other object has one privilege of its own, so a
    // leading ALL is replaced by it: GRANT ALL on a procedure becomes GRANT EXECUTE, on a sequence
    // GRANT USAGE.
    if (!object.IsRelation()) {
        for (const QString &verb : {QStringLiteral("GRANT "), QStringLiteral("REVOKE ")}) {
            const QString all = verb + QStringLiteral("ALL ");
            if (statement.startsWith(all)) {
                statement = verb + object.OwnPrivilege() + ' ' + statement.mid(all.size());
                break;
            }
        }
    }
    static const QString tablePlaceholder = QStringLiteral("<TABLENAME>");
    static const QString userPlaceholder = QStringLiteral("<USERNAME>");
    const QString objectId = object.Clause(), userId = GranteeClause(user, granteeType);
    QString out;
    // Room for the usual template, which names each once: no growing.
    out.reserve(statement.size() + objectId.size() + userId.size());
    // pos marks how much of the template has been copied. Only the template is searched, never
    // out, so an object whose name looks like a placeholder goes in as it is.
    qsizetype pos = 0;
    // Each placeholder's next place is searched for again only once the
    // filling has passed it.
    qsizetype t = statement.indexOf(tablePlaceholder), u = statement.indexOf(userPlaceholder);
    // Takes whichever placeholder comes first. In the template GRANT ALL ON table TO user, the
    // table's placeholder is at 13 and 11 long, so pos moves to 24; the user's, at 28, still lies
    // ahead and need not be searched for again.
    while (t >= 0 || u >= 0) {
        const bool isTable = u < 0 || (t >= 0 && t < u);
        const qsizetype at = isTable ? t : u;
        out += QStringView(statement).mid(pos, at - pos);
        out += isTable ? objectId : userId;
        pos = at + (isTable ? tablePlaceholder.size() : userPlaceholder.size());
        if (t >= 0 && t < pos)
            t = statement.indexOf(tablePlaceholder, pos);
        if (u >= 0 && u < pos)
            u = statement.indexOf(userPlaceholder, pos);
    }
    out += QStringView(statement).mid(pos);
    return out;
}

QString RevokeEverythingStatement(const QString &userName, int granteeType)
{
    return QStringLiteral("REVOKE ALL ON ALL FROM ") + GranteeClause(userName, granteeType);
}

QString WithoutPadding(const QString &text)
{
    // Only trailing spaces go: "JOE  " is cut from 5 characters to 3. Leading spaces are left, as
    // they can be part of a quoted name, which trimmed() would change.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

TObjectKind TMatrixObject::KindFromCode(const QString &code)
{
    // A letter's place is its TObjectKind value, so the string must follow the order of the enum:
    // K, at 4, is a package. An unknown or longer code counts as a table.
    static const QString codes = QStringLiteral("TVPFKSE");
    const qsizetype at = code.size() == 1 ? codes.indexOf(code) : -1;
    return at < 0 ? TObjectKind::Table : static_cast<TObjectKind>(at);
}

int TMatrixObject::ObjectType() const
{
    // Tables and views share ObjectRelation, so a record on either finds its row by name without
    // knowing which it is.
    switch (Kind) {
    case TObjectKind::Procedure: return ObjectProcedure;
    case TObjectKind::Function: return ObjectFunction;
    case TObjectKind::Package: return ObjectPackage;
    case TObjectKind::Sequence: return ObjectSequence;
    case TObjectKind::Exception: return ObjectException;
    default: return ObjectRelation;
    }
}

bool TMatrixObject::Takes(int col) const
{
    // Columns from 1 to PrivilegeColumnCount belong to tables and views, ExecuteColumn to the
    // other kinds. Cells that fail this test are neither filled by Load nor changed by
    // ToggleStatements.
    if (col < 1 || col > MatrixColumnCount)
        return false;
    return IsRelation() ? col <= PrivilegeColumnCount : col == ExecuteColumn;
}

QString TMatrixObject::OwnPrivilege() const
{
    // Empty for a table or view, which has no single privilege; Keyword relies on that to fall
    // back to the header.
    switch (Kind) {
    case TObjectKind::Procedure:
    case TObjectKind::Function:
    case TObjectKind::Package: return QStringLiteral("EXECUTE");
    case TObjectKind::Sequence:
    case TObjectKind::Exception: return QStringLiteral("USAGE");
    default: return QString();
    }
}

QString TMatrixObject::Clause() const
{
    // Indexed by TObjectKind, like the word lists below, so a new kind needs an entry in each at
    // the same place. Tables and views have no keyword, because SQL takes ON "T" for both.
    static const char *const keywords[] = {"", "", "PROCEDURE ", "FUNCTION ", "PACKAGE ", "SEQUENCE ", "EXCEPTION "};
    QString clause;
    AppendQuoted(clause, QLatin1String(keywords[static_cast<int>(Kind)]), Name);
    return clause;
}

QString TMatrixObject::KindWord() const
{
    static const char *const words[] = {"tabela", "widok", "procedura", "funkcja", "pakiet", "sekwencja", "wyjątek"};
    return QString::fromUtf8(words[static_cast<int>(Kind)]);
}

QString TMatrixObject::KindPlural() const
{
    static const char *const words[] = {"tabel", "widoków", "procedur", "funkcji", "pakietów", "sekwencji", "wyjątków"};
    return QString::fromUtf8(words[static_cast<int>(Kind)]);
}

namespace {

std::pair<int, QString> LookupKey(int objectType, const QString &name)
{
    return {objectType, name};
}

} // namespace

void TPrivilegeMatrix::SetObjects(std::vector<TMatrixObject> list)
{
    // rowByName has to be rebuilt together with objects: FindRow's answer is a place in that list,
    // counted from 1, with 0 left to mean not found.
    objects = std::move(list);
    rowByName.clear();
    rowByName.reserve(static_cast<qsizetype>(objects.size()));
    // Bottom up, so that among names differing only in case the upper row stays.
    for (int i = static_cast<int>(objects.size()) - 1; i >= 0; --i) {
        const TMatrixObject &object = objects[static_cast<size_t>(i)];
        rowByName.insert(LookupKey(object.ObjectType(), object.Name), i + 1);
    }
}

void TPrivilegeMatrix::SetTables(const QStringList &tables)
{
    std::vector<TMatrixObject> list;
    list.reserve(static_cast<size_t>(tables.size()));
    for (const QString &table : tables)
        list.push_back({table, TObjectKind::Table});
    SetObjects(std::move(list));
}

const TMatrixObject &TPrivilegeMatrix::Object(int row) const
{
    // Row 0 and rows past the end get an empty object instead of a failure. It is static so that
    // the returned reference stays valid after the call.
    static const TMatrixObject none;
    if (row < 1 || row > RowCount())
        return none;
    return objects[static_cast<size_t>(row - 1)];
}

QStringList TPrivilegeMatrix::Tables() const
{
    QStringList names;
    for (const TMatrixObject &object : objects)
        if (object.IsRelation())
            names << object.Name;
    return names;
}

int TPrivilegeMatrix::FindRow(const QString &name, int objectType) const
{
    return rowByName.value(LookupKey(objectType, name), 0);
}

namespace {

// Columns 1 to 5, spelled as every statement, script and report spells them.
const QStringList PrivilegeKeywords{PrivilegeWord(QStringLiteral("S")), PrivilegeWord(QStringLiteral("I")),
                                    PrivilegeWord(QStringLiteral("U")), PrivilegeWord(QStringLiteral("D")),
                                    PrivilegeWord(QStringLiteral("R"))};

// Only the grantee's own grants, of its own kind: a procedure, view, role
// or account of the same name, PUBLIC and roles give it nothing of its own.
bool IsOwn(const TPrivilegeRecord &record, int granteeType = GranteeUser)
{
    return record.Source == TRecordSource::Own && record.GranteeType == granteeType;
}

// The matrix column a record fills: 1 to 5 for a relation's, 6 for
// EXECUTE and USAGE on the other kinds; 0 for any other record.
bool IsCode(const TPrivilegeRecord &record, char16_t code)
{
    return record.Code.size() == 1 && record.Code.front() == code;
}

bool IsOption(const QString &grantOption)
{
    return grantOption.size() == 1 && grantOption.front() == u'1';
}

// X counts only on procedures, functions and packages, and G only on sequences and exceptions. A
// mismatch, a membership or a metadata privilege gets 0, and Load then leaves it out of the cells.
int RecordColumn(const TPrivilegeRecord &record)
{
    if (record.ObjectType == ObjectRelation)
        return PrivilegeColumn(record.Code);
    const bool execute = IsCode(record, 'X') &&
                         (record.ObjectType == ObjectProcedure || record.ObjectType == ObjectFunction ||
                          record.ObjectType == ObjectPackage);
    const bool usage = IsCode(record, 'G') &&
                       (record.ObjectType == ObjectSequence || record.ObjectType == ObjectException);
    return execute || usage ? ExecuteColumn : 0;
}

void AddOnce(QStringList &list, const QString &value)
{
    if (!list.contains(value))
        list << value;
}

QString QuotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QuoteIdentifier(name);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

QString GrantedByClause(const QString &grantor)
{
    return QStringLiteral(" GRANTED BY ") + QuoteIdentifier(grantor);
}

QStringList TCellAccess::Grantors() const
{
    QStringList grantors;
    for (const TCellGrant &grant : Grants)
        AddOnce(grantors, grant.Grantor);
    grantors.sort();
    return grantors;
}

void TAccountAccess::Clear()
{
    account.clear();
    granteeType = GranteeUser;
    rows = 0;
    records.clear();
    cells.clear();
    objects.clear();
    roles.clear();
}

// Hands the records over without copying them and empties the rest, as cells left without their
// records would no longer agree with OwnRecords.
std::vector<TPrivilegeRecord> TAccountAccess::TakeRecords()
{
    std::vector<TPrivilegeRecord> taken = std::move(records);
    Clear();
    return taken;
}

namespace {

// Orders a cell's records and states what they give together.
void SettleCell(TCellAccess &cell)
{
    if (cell.Grants.empty())
        return;
    // An empty Field sorts before any name, so whole-table records come first and the records of
    // one column stand together; Text depends on the latter to write one entry per column.
    std::sort(cell.Grants.begin(), cell.Grants.end(), [](const TCellGrant &a, const TCellGrant &b) {
        if (a.Field != b.Field)
            return a.Field < b.Field;
        if (a.Grantor != b.Grantor)
            return a.Grantor < b.Grantor;
        return a.GrantOption < b.GrantOption;
    });
    // A whole-table record outweighs the column ones: a table grant without the option and column
    // A with it give "0". With columns only, the option must be on each of them: A with it and B
    // without it also give "0".
    bool anyWholeOption = false, everyColumnOption = true;
    for (const TCellGrant &grant : cell.Grants) {
        if (grant.Field.isEmpty()) {
            cell.WholeTable = true;
            anyWholeOption = anyWholeOption || grant.GrantOption;
        } else {
            everyColumnOption = everyColumnOption && grant.GrantOption;
        }
    }
    const bool option = cell.WholeTable ? anyWholeOption : everyColumnOption;
    cell.State = option ? QStringLiteral("1") : QStringLiteral("0");
}

QString StateWords(bool grantOption)
{
    return grantOption ? QStringLiteral("nadane z opcją nadawania") : QStringLiteral("nadane");
}

} // namespace

void TAccountAccess::Load(const TPrivilegeMatrix &matrix, const QString &forAccount, const QString &loginName,
                          std::vector<TPrivilegeRecord> read, int forType)
{
    Clear();
    account = forAccount;
    login = loginName;
    granteeType = forType;
    rows = matrix.RowCount();
    records = std::move(read);
    // The access keeps its own copy of the objects, so its cells and statements still agree with
    // each other if the matrix is given another list later.
    objects.reserve(static_cast<size_t>(rows));
    for (int row = 1; row <= rows; ++row)
        objects.push_back(matrix.Object(row));
    // One row of MatrixColumnCount cells follows another: row 3, column 2 is at 2 *
    // MatrixColumnCount + 1.
    cells.assign(static_cast<size_t>(rows) * MatrixColumnCount, TCellAccess{});
    // The records come by object name: a run of one object's records looks it up once.
    const QString *lastTable = nullptr;
    int lastType = -1, lastRow = 0;
    for (const TPrivilegeRecord &record : records) {
        const bool own = IsOwn(record, granteeType);
        // Access through PUBLIC and roles is an account's, never a role's;
        // code reaches what PUBLIC holds but holds no role; PUBLIC is itself.
        if (!own && (granteeType == GranteeRole ||
                     (granteeType != GranteeUser && record.Source != TRecordSource::Public) ||
                     (record.Source == TRecordSource::Public && account == QLatin1String("PUBLIC"))))
            continue;
        // A membership fills no cell: it adds the role to roles, then RecordColumn gives 0 and the
        // record is passed over below.
        if (own && IsCode(record, 'M'))
            AddOnce(roles, record.Table);
        // A record lands on the row of its own object type: a procedure of a
        // table's name is another object.
        const int col = RecordColumn(record);
        if (col < 1)
            continue;
        // lastTable points into records, which does not change during the loop. The type is
        // compared as well, since a procedure's records may follow those of a table with the same
        // name.
        if (!lastTable || record.ObjectType != lastType || record.Table != *lastTable) {
            lastTable = &record.Table;
            lastType = record.ObjectType;
            lastRow = matrix.FindRow(record.Table, record.ObjectType);
        }
        const int row = lastRow;
        // FindRow gives 0 for an object that the matrix does not list. Its records stay in
        // records, and so in OwnRecords, without a cell.
        if (row < 1 || !matrix.Object(row).Takes(col))
            continue;
        TCellAccess &cell = cells[static_cast<size_t>(row - 1) * MatrixColumnCount + static_cast<size_t>(col - 1)];
        if (own) {
            // Two identical records (two attachments gave the same grant) are one privilege.
            const TCellGrant grant{record.Field, record.Grantor, IsOption(record.GrantOption)};
            if (std::none_of(cell.Grants.begin(), cell.Grants.end(), [&grant](const TCellGrant &g) {
                    return g.Field == grant.Field && g.Grantor == grant.Grantor && g.GrantOption == grant.GrantOption;
                }))
                cell.Grants.push_back(grant);
            continue;
        }
        // Another grantee's own record (a procedure or role of the account's name) gives it nothing.
        if (record.Source == TRecordSource::Own)
            continue;
        // A role's records go under the role's name, taken from Grantee. The two lists are kept
        // apart so that Text can say when a role comes by way of PUBLIC.
        const QString source = record.Source == TRecordSource::Public ? QStringLiteral("PUBLIC") : record.Grantee;
        if (record.Source == TRecordSource::PublicRole)
            AddOnce(cell.ThroughPublicRoles, source);
        else
            AddOnce(cell.Through, source);
        // A grant on some columns never claims more, whoever holds it.
        if (record.Field.isEmpty())
            AddOnce(cell.ThroughWhole, source);
        else
            AddOnce(cell.ThroughFields, source + '.' + record.Field);
    }
    roles.sort();
    // Runs after the last record is in: SettleCell judges a cell by its whole list, so it cannot
    // run as each record arrives.
    for (TCellAccess &cell : cells)
        SettleCell(cell);
}

std::vector<TPrivilegeRecord> TAccountAccess::OwnRecords() const
{
    // Includes memberships and privileges that have no cell, for a caller that needs what the
    // grantee itself holds beyond the grid.
    std::vector<TPrivilegeRecord> own;
    for (const TPrivilegeRecord &record : records)
        if (IsOwn(record, granteeType))
            own.push_back(record);
    return own;
}

std::vector<TPrivilegeRecord> TAccountAccess::OwnMemberships() const
{
    std::vector<TPrivilegeRecord> own;
    for (const TPrivilegeRecord &record : records)
        if (IsCode(record, 'M') && IsOwn(record, granteeType))
            own.push_back(record);
    return own;
}

const TCellAccess &TAccountAccess::Cell(int row, int col) const
{
    static const TCellAccess none;
    // Applies covers both bounds, the row through rows and the column through Takes, so the index
    // below stays inside cells. Any other position reads as an empty cell, which counts as not
    // held.
    if (!Applies(row, col))
        return none;
    return cells[static_cast<size_t>(row - 1) * MatrixColumnCount + static_cast<size_t>(col - 1)];
}

bool TAccountAccess::Applies(int row, int col) const
{
    return row >= 1 && row <= rows && Object(row).Takes(col);
}

const TMatrixObject &TAccountAccess::Object(int row) const
{
    static const TMatrixObject none;
    if (row < 1 || row > rows)
        return none;
    return objects[static_cast<size_t>(row - 1)];
}

QString TAccountAccess::Keyword(int row, int col, const QString &header) const
{
    if (col != ExecuteColumn)
        return header;
    // EXECUTE becomes Execute and USAGE becomes Usage, so the shared column is named after what
    // the row's object takes.
    const QString keyword = Object(row).OwnPrivilege().toLower();
    return keyword.isEmpty() ? header : keyword.at(0).toUpper() + keyword.mid(1);
}

QStringList TCellAccess::FieldsThrough(const QString &source) const
{
    QStringList fields;
    // An empty answer means there is no limit to name: one whole-table grant from the source
    // outweighs its column grants. Otherwise the entry CLERK.PRICE under the source CLERK yields
    // PRICE.
    if (ThroughWhole.contains(source))
        return fields;
    const QString prefix = source + '.';
    for (const QString &entry : ThroughFields)
        if (entry.startsWith(prefix))
            fields << entry.mid(prefix.size());
    fields.sort();
    return fields;
}

TCellLook TAccountAccess::Look(int row, int col) const
{
    const TCellAccess &cell = Cell(row, col);
    // The grantee's own grant is looked at before anything inherited. An inherited cell counts as
    // limited to columns only when no source gives the whole table.
    if (CellState(cell.State) != -1)
        return cell.WholeTable ? TCellLook::Held : TCellLook::HeldOnColumns;
    if (cell.Through.isEmpty() && cell.ThroughPublicRoles.isEmpty())
        return TCellLook::None;
    return cell.ThroughWhole.isEmpty() ? TCellLook::InheritedOnColumns : TCellLook::Inherited;
}

namespace {

// " tylko na kolumnach A, B" when the source gives it on some columns only.
QString OnColumns(const TCellAccess &cell, const QString &source)
{
    const QStringList fields = cell.FieldsThrough(source);
    return fields.isEmpty() ? QString() : QStringLiteral(" tylko na kolumnach ") + fields.join(QStringLiteral(", "));
}

} // namespace

QString TAccountAccess::Text(int row, int col, const QString &keyword) const
{
    // Only a cell inside the grid is told that the privilege does not apply; a row outside it goes
    // on to an empty cell and reads as not granted.
    if (row >= 1 && row <= rows && col >= 1 && !Applies(row, col))
        return keyword + QStringLiteral(": nie dotyczy ") + Object(row).KindPlural();
    const TCellAccess &cell = Cell(row, col);
    const int state = CellState(cell.State);
    if (state == -1) {
        QString text = keyword + QStringLiteral(": nie nadane");
        for (const QString &source : cell.Through)
            text += source == QLatin1String("PUBLIC")
                        ? QStringLiteral("; przez PUBLIC") + OnColumns(cell, source)
                        : QStringLiteral("; przez rolę %1%2 (działa, gdy konto połączy się z tą rolą)")
                              .arg(source, OnColumns(cell, source));
        for (const QString &role : cell.ThroughPublicRoles)
            text += QStringLiteral("; przez PUBLIC i rolę %1%2: każde konto ma tę rolę (działa, gdy połączy się z "
                                   "tą rolą)")
                        .arg(role, OnColumns(cell, role));
        return text;
    }
    QString text = keyword + QStringLiteral(": ") + StateWords(state == 1);
    if (!cell.WholeTable)
        text += QStringLiteral(" tylko na kolumnach");
    // Each whole-table record that says more than the state: another
    // grantor, or an option other than the one the state shows.
    for (const TCellGrant &grant : cell.Grants) {
        if (!grant.Field.isEmpty())
            continue;
        // With state 1, a record without the option is named along with its grantor, while one the
        // login gave with the option is left out, since the opening words already say it.
        const bool otherOption = grant.GrantOption != (state == 1);
        if (grant.Grantor == login && !otherOption)
            continue;
        text += QStringLiteral("; nadał ") + grant.Grantor;
        if (otherOption)
            text += grant.GrantOption ? QStringLiteral(" z opcją nadawania") : QStringLiteral(" bez opcji nadawania");
    }
    // Then each column, with what each grantor gave on it.
    QString field;
    QStringList entries;
    // Writes the entries gathered for field and empties them. It must run before field moves on to
    // the next column, and once more after the loop for the last one; the first call finds nothing
    // gathered and writes nothing.
    auto flush = [&] {
        if (!entries.isEmpty())
            text += QStringLiteral("; kolumna ") + field + QStringLiteral(": ") + entries.join(QStringLiteral(" i "));
        entries.clear();
    };
    for (const TCellGrant &grant : cell.Grants) {
        if (grant.Field.isEmpty())
            continue;
        if (grant.Field != field)
            flush();
        field = grant.Field;
        entries << StateWords(grant.GrantOption) +
                       (grant.Grantor == login ? QString() : QStringLiteral(", nadał ") + grant.Grantor);
    }
    flush();
    // Held, and reached another way too.
    for (const QString &source : cell.Through)
        text += source == QLatin1String("PUBLIC")
                    ? QStringLiteral("; także przez PUBLIC") + OnColumns(cell, source)
                    : QStringLiteral("; także przez rolę %1%2 (działa, gdy konto połączy się z tą rolą)")
                          .arg(source, OnColumns(cell, source));
    for (const QString &role : cell.ThroughPublicRoles)
        text += QStringLiteral("; także przez PUBLIC i rolę %1%2 (działa, gdy konto połączy się z tą rolą)")
                    .arg(role, OnColumns(cell, role));
    return text;
}

QString TAccountAccess::Hint(int row, int col, const QString &keyword) const
{
    // The semicolon marks a text that goes beyond the state, since grantors, columns and other
    // sources are each introduced by one. SELECT: nadane gives no hint; the same cell also reached
    // through PUBLIC does.
    const QString text = Text(row, col, keyword);
    return text.contains(';') || !Applies(row, col) ? text : QString();
}

std::vector<TRevokeStep> TAccountAccess::RevokeSteps(int row, int col) const
{
    // The login's own records need no GRANTED BY: the plain statement.
    auto grantorsOf = [this, row](int c) {
        // With the login JOE, the grantors JOE and BOB become an empty name and BOB, so the column
        // takes two steps, the first without GRANTED BY.
        QStringList grantors;
        for (const QString &grantor : Cell(row, c).Grantors())
            AddOnce(grantors, grantor == login ? QString() : grantor);
        grantors.sort(); // the plain statement, if any, first
        return grantors;
    };
    std::vector<TRevokeStep> steps;
    const TMatrixObject &object = Object(row);
    // On an object with a single privilege, revoking the row is revoking that one cell.
    if (col == 0 && !object.IsRelation())
        col = ExecuteColumn;
    if (col > 0) {
        QStringList grantors = grantorsOf(col);
        if (grantors.isEmpty())
            grantors << QString();
        const QString keyword = col == ExecuteColumn ? object.OwnPrivilege() : PrivilegeKeywords[col - 1];
        for (const QString &grantor : grantors)
            steps.push_back({keyword, grantor});
        return steps;
    }
    // Every grantor of the row once; the order does not matter here.
    QStringList everyGrantor;
    for (int c = 1; c <= PrivilegeColumnCount; ++c)
        for (const TCellGrant &grant : Cell(row, c).Grants)
            AddOnce(everyGrantor, grant.Grantor == login ? QString() : grant.Grantor);
    // REVOKE ALL takes back only the grants of the one grantor it names, so it serves a row with
    // at most one. With none, value(0) gives an empty name and so the plain statement.
    if (everyGrantor.size() <= 1)
        return {{QStringLiteral("ALL"), everyGrantor.value(0)}};
    // With several grantors, each column gets steps only for those who granted it: SELECT by JOE
    // and BOB and INSERT by BOB alone make three steps, not four.
    for (int c = 1; c <= PrivilegeColumnCount; ++c)
        for (const QString &grantor : grantorsOf(c))
            steps.push_back({PrivilegeKeywords[c - 1], grantor});
    return steps;
}

QStringList TAccountAccess::RevokeStatements(int row, int col) const
{
    QStringList statements;
    if (row < 1 || row > rows)
        return statements;
    // The object and the grantee are the same for every step: filled in
    // once. No step revokes ALL from an object other than a table or view
    // (RevokeSteps names such an object's own privilege), so nothing in the
    // template depends on the step.
    const QString target = FillTemplate(QStringLiteral(" ON <TABLENAME> FROM <USERNAME>"), Object(row), account,
                                         granteeType);
    for (const TRevokeStep &step : RevokeSteps(row, col))
        // The grantor is quoted after the placeholders are filled, so its
        // name is never taken for one.
        statements << QStringLiteral("REVOKE ") + step.Privilege + target +
                          (step.Grantor.isEmpty() ? QString() : GrantedByClause(step.Grantor));
    return statements;
}

QStringList TAccountAccess::ToggleStatements(int row, int col, bool withGrantOption) const
{
    if (row < 1 || row > rows || col < 0 || col > MatrixColumnCount)
        return {};
    const TMatrixObject &object = Object(row);
    // A privilege the object does not take: the cell does nothing.
    if (col > 0 && !object.Takes(col))
        return {};
    // A click on the whole row is judged by column 1, SELECT, for tables and views: a row holding
    // only INSERT is granted ALL, one holding only SELECT is revoked.
    const int judged = col > 0 ? col : object.IsRelation() ? 1 : ExecuteColumn;
    if (CellState(Cell(row, judged).State) != -1)
        return RevokeStatements(row, col);
    // For column 0 the text is ALL, and FillTemplate turns it into EXECUTE or USAGE where the
    // object is no table or view.
    const QString privilege = col == 0 ? QStringLiteral("ALL")
                              : col == ExecuteColumn ? object.OwnPrivilege()
                                                     : PrivilegeKeywords[col - 1];
    return {FillTemplate(QStringLiteral("GRANT ") + privilege + QStringLiteral(" ON <TABLENAME> TO <USERNAME>") +
                             (withGrantOption && GrantOptionAllowed(granteeType) ? QStringLiteral(" WITH GRANT OPTION")
                                                                                 : QString()),
                         object, account, granteeType)};
}

QStringList TAccountAccess::RowStatements(int row, TRowAct act) const
{
    if (row < 1 || row > rows)
        return {};
    // Unlike ToggleStatements, this does what act says without looking at the row's present state,
    // so a grant may name what is already held.
    if (act == TRowAct::RevokeAll)
        return RevokeStatements(row, 0);
    return {FillTemplate(QStringLiteral("GRANT ALL ON <TABLENAME> TO <USERNAME>") +
                             (act == TRowAct::GrantAllWithOption && GrantOptionAllowed(granteeType)
                                  ? QStringLiteral(" WITH GRANT OPTION")
                                  : QString()),
                         Object(row), account, granteeType)};
}

QString ObjectKindKeyword(int objectType)
{
    // Empty for tables and views, which GRANT names without a keyword, and for types not listed.
    // GrantScript takes an empty result as a sign that the record is not EXECUTE or USAGE on such
    // an object.
    switch (objectType) {
    case ObjectProcedure: return QStringLiteral("PROCEDURE");
    case ObjectFunction: return QStringLiteral("FUNCTION");
    case ObjectPackage: return QStringLiteral("PACKAGE");
    case ObjectSequence: return QStringLiteral("SEQUENCE");
    case ObjectException: return QStringLiteral("EXCEPTION");
    default: return QString();
    }
}

namespace {

// The object of a metadata privilege (CREATE TABLE, ALTER ANY VIEW…), by
// the object type of its record on SQL$TABLES, SQL$VIEWS and the like.
QString MetadataObject(int objectType)
{
    static const char *const objects[] = {"TABLE",  "VIEW",      "PROCEDURE", "FUNCTION",      "PACKAGE",   "SEQUENCE",
                                          "DOMAIN", "EXCEPTION", "ROLE",      "CHARACTER SET", "COLLATION", "FILTER"};
    // Types run from 21 in the order of the list: 21 is TABLE, 27 gives index 6, DOMAIN, and 32 is
    // the last, FILTER. Anything else gives an empty string.
    const int at = objectType - 21;
    return at >= 0 && at < 12 ? QString::fromLatin1(objects[at]) : QString();
}

} // namespace

QString PrivilegeWord(const QString &code)
{
    // Local to the function so that it is built at the first call: PrivilegeKeywords above calls
    // this while the program starts. An unknown code comes back unchanged. ROLA is a word for
    // display, so GrantScript writes memberships without it.
    static const QHash<QString, QString> words{
        {QStringLiteral("S"), QStringLiteral("SELECT")}, {QStringLiteral("I"), QStringLiteral("INSERT")},
        {QStringLiteral("U"), QStringLiteral("UPDATE")}, {QStringLiteral("D"), QStringLiteral("DELETE")},
        {QStringLiteral("R"), QStringLiteral("REFERENCES")}, {QStringLiteral("X"), QStringLiteral("EXECUTE")},
        {QStringLiteral("G"), QStringLiteral("USAGE")}, {QStringLiteral("M"), QStringLiteral("ROLA")},
        {QStringLiteral("C"), QStringLiteral("CREATE")}, {QStringLiteral("L"), QStringLiteral("ALTER ANY")},
        {QStringLiteral("O"), QStringLiteral("DROP ANY")}};
    return words.value(code, code);
}

QString MetadataPrivilege(const QString &code, int objectType)
{
    // The database itself (SQL$DATABASE, type 20): ALTER DATABASE, DROP DATABASE.
    if (objectType == ObjectDatabase) {
        if (code == QLatin1String("L"))
            return QStringLiteral("ALTER DATABASE");
        if (code == QLatin1String("O"))
            return QStringLiteral("DROP DATABASE");
        if (code == QLatin1String("C"))
            return QStringLiteral("CREATE DATABASE");
        return QString();
    }
    // An empty result means the record is no metadata privilege, and GrantScript goes on to try
    // the other forms.
    const QString object = MetadataObject(objectType);
    if (object.isEmpty())
        return QString();
    if (code == QLatin1String("C"))
        return QStringLiteral("CREATE ") + object;
    if (code == QLatin1String("L"))
        return QStringLiteral("ALTER ANY ") + object;
    if (code == QLatin1String("O"))
        return QStringLiteral("DROP ANY ") + object;
    return QString();
}

QString DatabaseRecordsCondition(const QString &alias)
{
    // The system's own records have no grantor (its tables, MON$ and SEC$
    // among them, granted when the database was made); on the system's
    // RDB$ objects, a role membership (RDB$ADMIN) is the database's.
    const QString a = alias.isEmpty() ? QString() : alias + '.';
    // arg puts the alias in place of each %1 and leaves the % of 'RDB$%' alone, as no digit
    // follows it. With the alias P the first test reads P.RDB$GRANT_OPTION is not null.
    return QStringLiteral("%1RDB$GRANT_OPTION is not null and %1RDB$GRANTOR is not null and "
                          "(%1RDB$RELATION_NAME not like 'RDB$%' or %1RDB$PRIVILEGE = 'M')")
        .arg(a);
}

QString RecordText(const TPrivilegeRecord &r)
{
    QString text = QStringLiteral("%1 na %2 (typ obiektu %3)").arg(PrivilegeWord(r.Code), r.Table).arg(r.ObjectType);
    if (!r.Field.isEmpty())
        text += QStringLiteral(", kolumna ") + r.Field;
    text += QStringLiteral(" dla ") + r.Grantee;
    if (!r.Grantor.isEmpty())
        text += QStringLiteral(", nadał ") + r.Grantor;
    return text;
}

namespace {

} // namespace

QStringList GrantScript(const QString &account, const QString &login, const QStringList &tableOrder,
                        const std::vector<TPrivilegeRecord> &records, int granteeType, QStringList *unwritten)
{
    const QString grantee = GranteeClause(account, granteeType);
    auto suffix = [&login](const TPrivilegeRecord &r, const char *option) {
        QString text;
        // A membership stores its admin option as 2, a privilege its grant option as 1.
        const bool held = r.Code == QLatin1String("M") ? !r.GrantOption.isEmpty() && r.GrantOption != QLatin1String("0")
                                                       : r.GrantOption == QLatin1String("1");
        if (held)
            text += QLatin1String(option);
        if (r.Grantor != login)
            text += GrantedByClause(r.Grantor);
        return text + ';';
    };
    QStringList roles, metadataLines, others;
    std::vector<const TPrivilegeRecord *> grants;
    for (const TPrivilegeRecord &r : records) {
        if (!IsOwn(r, granteeType))
            continue;
        // The order of the tests sorts a record into one form: membership, metadata, EXECUTE or
        // USAGE, then a table privilege. Only codes with a column reach grants, which the lookup
        // in PrivilegeKeywords below needs, as column 0 would index it at -1.
        const QString metadata = MetadataPrivilege(r.Code, r.ObjectType);
        const QString kind = ObjectKindKeyword(r.ObjectType);
        if (r.Code == QLatin1String("M"))
            roles << QStringLiteral("GRANT ") + QuoteIdentifier(r.Table) + QStringLiteral(" TO ") + grantee +
                         suffix(r, " WITH ADMIN OPTION");
        else if (!metadata.isEmpty())
            metadataLines << QStringLiteral("GRANT ") + metadata + QStringLiteral(" TO ") + grantee +
                                 suffix(r, " WITH GRANT OPTION");
        else if (!kind.isEmpty() && (r.Code == QLatin1String("X") || r.Code == QLatin1String("G")))
            others << QStringLiteral("GRANT ") + PrivilegeWord(r.Code) + QStringLiteral(" ON ") + kind + ' ' +
                          QuoteIdentifier(r.Table) + QStringLiteral(" TO ") + grantee +
                          suffix(r, " WITH GRANT OPTION");
        else if (r.ObjectType == ObjectRelation && PrivilegeColumn(r.Code) > 0)
            grants.push_back(&r);
        else if (unwritten)
            // No statement gives it back: said, never dropped without a word.
            *unwritten << RecordText(r);
    }
    roles.sort();
    metadataLines.sort();
    others.sort();
    QStringList lines = roles + metadataLines;
    // Known tables in the matrix's order, others after them by name.
    auto rank = [&tableOrder](const QString &table) {
        // With three known tables, at 0 to 2, an unknown one ranks 3, after them all; unknown
        // tables then tie and are ordered by name.
        const qsizetype at = tableOrder.indexOf(table);
        return at < 0 ? tableOrder.size() : at;
    };
    // Field must come last: the loop below merges only neighbours, so records that differ in
    // nothing but the column have to stand together.
    std::stable_sort(grants.begin(), grants.end(), [&](const TPrivilegeRecord *a, const TPrivilegeRecord *b) {
        const auto ra = rank(a->Table), rb = rank(b->Table);
        if (ra != rb)
            return ra < rb;
        if (a->Table != b->Table)
            return a->Table < b->Table;
        if (a->Code != b->Code)
            return PrivilegeColumn(a->Code) < PrivilegeColumn(b->Code);
        if (a->Grantor != b->Grantor)
            return a->Grantor < b->Grantor;
        if (a->GrantOption != b->GrantOption)
            return a->GrantOption < b->GrantOption;
        return a->Field < b->Field;
    });
    // One statement per table, privilege, grantor and option: the whole
    // table, or the list of its columns.
    for (size_t i = 0; i < grants.size();) {
        // UPDATE on columns A and B of T from one grantor makes one statement, GRANT UPDATE ("A",
        // "B") ON "T". A whole-table record in the same run adds a statement of its own before it,
        // as neither form stands in for the other.
        const TPrivilegeRecord &first = *grants[i];
        QStringList columns;
        bool whole = false;
        size_t j = i;
        for (; j < grants.size() && grants[j]->Table == first.Table && grants[j]->Code == first.Code &&
               grants[j]->Grantor == first.Grantor && grants[j]->GrantOption == first.GrantOption;
             ++j) {
            if (grants[j]->Field.isEmpty())
                whole = true;
            else
                AddOnce(columns, grants[j]->Field);
        }
        const QString keyword = PrivilegeKeywords[PrivilegeColumn(first.Code) - 1];
        const QString on = QStringLiteral(" ON ") + QuoteIdentifier(first.Table) + QStringLiteral(" TO ") + grantee;
        if (whole)
            lines << QStringLiteral("GRANT ") + keyword + on + suffix(first, " WITH GRANT OPTION");
        if (!columns.isEmpty())
            lines << QStringLiteral("GRANT ") + keyword + QStringLiteral(" (") + QuotedList(columns) + ')' + on +
                         suffix(first, " WITH GRANT OPTION");
        i = j;
    }
    return lines + others;
}

QString ConflictText(const QString &serverMessage, bool atCommit, const TOtherTransaction &other)
{
    // Appended after arg has filled the text, so a % in the server's message is never taken for a
    // placeholder.
    const QString server = QStringLiteral("\n\nSerwer: ") + serverMessage;
    const QString start = atCommit ? QStringLiteral("Zmian nie zatwierdzono: ") : QStringLiteral("Polecenia nie wykonano: ");
    // Open and Limbo name the other transaction's number and how it can end; any other state gets
    // a text without a number. atCommit changes only the opening words in the first two cases, but
    // the whole advice in the third.
    if (other.State == TOtherTransaction::TState::Open)
        return start +
               QStringLiteral("inne połączenie ma otwartą, niezatwierdzoną transakcję %1, która zmienia te same "
                              "uprawnienia. Spróbuj ponownie, gdy tamto połączenie ją zatwierdzi albo wycofa; "
                              "jeśli to nie pomoże, odrzuć zmiany („Odrzuć”), aby zobaczyć to, co serwer ma teraz.")
                   .arg(other.Id) +
               server;
    if (other.State == TOtherTransaction::TState::Limbo)
        return start +
               QStringLiteral("transakcja %1, która zmieniła te same uprawnienia, jest w zawieszeniu (przygotowana "
                              "i niezakończona); dopóki trwa, te rekordy są zablokowane. Zakończy ją program, który "
                              "ją przygotował, albo gfix -commit %1 lub gfix -rollback %1 na tej bazie.")
                   .arg(other.Id) +
               server;
    const QString what =
        atCommit ? QStringLiteral("Zmian nie zatwierdzono: inne połączenie zmieniło w tym czasie te same uprawnienia "
                                  "i zatwierdziło to pierwsze. Odrzuć zmiany („Odrzuć”), aby zobaczyć to, co serwer "
                                  "ma teraz, i wprowadź je ponownie.")
                 : QStringLiteral("Inne połączenie zmienia te same uprawnienia i jeszcze tego nie zatwierdziło albo "
                                  "zatwierdziło to po rozpoczęciu tej transakcji. Spróbuj ponownie, gdy tamto "
                                  "połączenie skończy; jeśli to nie pomoże, odrzuć zmiany („Odrzuć”), aby zobaczyć "
                                  "to, co serwer ma teraz.");
    return what + server;
}

QString LimboReadText(int64_t id, const QString &serverMessage)
{
    // The gfix commands need the same number as the sentence, so %1 stands three times and a
    // single arg call fills them; the server's message joins afterwards.
    return QStringLiteral("Uprawnień tej bazy nie da się odczytać: baza ma transakcję %1 w zawieszeniu (przygotowaną "
                          "i niezakończoną), a dopóki trwa, rekordy, które zmieniła, są zablokowane. Nie jest to "
                          "transakcja Kandrella. Zakończy ją program, który ją przygotował, albo gfix -commit %1 lub "
                          "gfix -rollback %1 na tej bazie.\n\nSerwer: ")
               .arg(id) +
           serverMessage;
}

QString CommitLostText(const QString &serverMessage)
{
    return QStringLiteral("Zmian nie zatwierdzono: połączenie z bazą zerwało się, zanim serwer potwierdził "
                          "zatwierdzenie, a niezatwierdzone zmiany zerwanego połączenia serwer odrzuca.\n\nSerwer: ") +
           serverMessage;
}

QString ReloadAfterCommitText(const QString &message)
{
    // Says first that the changes are in the database, so that the failed reload is not taken for
    // a failed commit and the work done twice.
    return QStringLiteral("Zmiany zostały zatwierdzone i są w bazie. Nie udało się potem wczytać od nowa kont, ról "
                          "i uprawnień: ") +
           message;
}
