#pragma once
// The rules of the privilege matrix that need neither a widget nor a server:
// cell states, the statement a toggle runs, filling a statement template, and
// turning the catalogue's privilege records into cell states.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// Privilege codes of the matrix columns 1 to 5, in order.
inline constexpr const char *PrivilegeLetters = "SIUDR";
inline constexpr int PrivilegeColumnCount = 5;

// A stored cell state: -1 when not held (also for any text that is not a
// number), else the grant-option value.
int CellState(const QString &text);

// The matrix column of a privilege code, 1 to 5; 0 for any other code.
int PrivilegeColumn(const QString &code);

// The name as an SQL delimited identifier: quoted, inner quotes doubled.
QString QuoteIdentifier(const QString &name);

// Replaces <TABLENAME> and <USERNAME> in one pass, so text inserted for one
// placeholder is never searched for the other.
QString FillTemplate(const QString &statementTemplate, const QString &table, const QString &user);

// The statement template that toggles a cell. `keyword` is the privilege's
// column header; for the table-name column (`allPrivileges`) it is ALL and
// `state` is that of the row's SELECT cell. Not held: a grant, with grant
// option when asked; held: a revoke, whole, whatever the option says.
QString ToggleTemplate(const QString &keyword, bool allPrivileges, int state, bool withGrantOption);

// A catalogue name without the blanks that pad its CHAR column; leading and
// inner blanks belong to the name.
QString WithoutPadding(const QString &text);

// One record of the privileges query.
struct TPrivilegeRecord {
    QString Table;
    QString Code;
    QString GrantOption;
};

// The tables of the matrix, row 1 first, and the lookup from a record's
// table name to its row.
class TPrivilegeMatrix {
public:
    void SetTables(QStringList tables);
    void Clear() { SetTables({}); }
    int RowCount() const { return static_cast<int>(tables.size()); }
    const QStringList &Tables() const { return tables; }

    // The row (from 1) showing `table`: the exact name first, else the first
    // row whose name matches ignoring letter case; 0 when none does.
    int FindRow(const QString &table) const;

    // Cell states for every row and privilege column, row-major from row 1:
    // "" not held, "0" held, "1" held with grant option. Records of other
    // privileges or unlisted tables are skipped; with several records for one
    // cell, the grant option wins.
    std::vector<QString> States(const std::vector<TPrivilegeRecord> &records) const;

private:
    QStringList tables;
    QHash<QString, int> rowByName, rowByFoldedName;
};

// GRANT statements, one per line, that give `user` exactly the privileges of
// `states` (as States returns them) on `tables`, written as the toggles write
// them. `keywords` are the privilege column headers.
QStringList GrantScript(const QString &user, const QStringList &tables, const QStringList &keywords,
                        const std::vector<QString> &states);
