#pragma once
#include <cstdint>
// The rules of the privilege matrix that need neither a widget nor a server:
// cell states, the statement a toggle runs, filling a statement template, and
// turning the catalogue's privilege records into cell states.
#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <QStringList>
#include <vector>

// Privilege codes of the matrix columns 1 to 5, in order: what tables and
// views take.
inline constexpr const char *PrivilegeLetters = "SIUDR";
inline constexpr int PrivilegeColumnCount = 5;
// The column of EXECUTE (X: procedures, functions, packages) and USAGE (G:
// sequences, exceptions), the one privilege the other kinds take.
inline constexpr int ExecuteColumn = 6;
inline constexpr int MatrixColumnCount = 6;

// A stored cell state: -1 when not held (also for any text that is not a
// number), else the grant-option value.
int CellState(const QString &text);

// The matrix column of a privilege code, 1 to 5; 0 for any other code.
int PrivilegeColumn(const QString &code);

// The name as an SQL delimited identifier: quoted, inner quotes doubled.
QString QuoteIdentifier(const QString &name);

// RDB$USER_TYPE of a grantee: a user (and PUBLIC), a role, and code.
inline constexpr int GranteeUser = 8;
inline constexpr int GranteeRole = 13;
inline constexpr int GranteeView = 1;
inline constexpr int GranteeTrigger = 2;
inline constexpr int GranteeProcedure = 5;
inline constexpr int GranteeFunction = 15;
inline constexpr int GranteePackage = 18;

// The grantee as a statement names it, its kind included: Firebird sends a
// bare "X" to the role when a role and an account are both named X.
// USER "X", ROLE "X", PROCEDURE "P", TRIGGER, VIEW, FUNCTION, PACKAGE; PUBLIC bare.
QString GranteeClause(const QString &name, int granteeType = GranteeUser);
// Whether a grantee of that type may hold WITH GRANT OPTION: Firebird 3
// refuses it to code ("Using GRANT OPTION on procedures not allowed").
bool GrantOptionAllowed(int granteeType);


// Every record of the name as a user, whoever granted it, revoked at once:
// as SYSDBA, the one statement that leaves nothing of a departed account.
QString RevokeEverythingStatement(const QString &userName, int granteeType = GranteeUser);

// A catalogue name without the blanks that pad its CHAR column; leading and
// inner blanks belong to the name.
QString WithoutPadding(const QString &text);

// RDB$OBJECT_TYPE values this program reads.
inline constexpr int ObjectRelation = 0;
inline constexpr int ObjectProcedure = 5;
inline constexpr int ObjectException = 7;
inline constexpr int ObjectRole = 13;
inline constexpr int ObjectSequence = 14;
inline constexpr int ObjectFunction = 15;
inline constexpr int ObjectPackage = 18;
// The database itself (SQL$DATABASE): ALTER DATABASE, DROP DATABASE.
inline constexpr int ObjectDatabase = 20;

// Where a record of the privileges query comes from: the account's own
// grants, grants to PUBLIC, grants to a role the account holds, or grants
// to a role PUBLIC holds (so every account does).
enum class TRecordSource : char { Own = 'O', Public = 'P', Role = 'R', PublicRole = 'Q' };

// One record of RDB$USER_PRIVILEGES as the privileges query reads it.
struct TPrivilegeRecord {
    QString Table;       // RDB$RELATION_NAME, without padding
    QString Code;        // RDB$PRIVILEGE: S I U D R, M for a role membership
    QString GrantOption; // "0" or "1"; for M, "2" is the admin option
    QString Grantee;     // RDB$USER
    int GranteeType = GranteeUser;
    QString Grantor;
    QString Field;       // the column of a column-level grant; empty for the whole table
    TRecordSource Source = TRecordSource::Own;
    int ObjectType = ObjectRelation; // RDB$OBJECT_TYPE
};

// The kinds of object the matrix lists, in the order it lists them.
enum class TObjectKind { Table, View, Procedure, Function, Package, Sequence, Exception };

// One row of the matrix: an object, its kind and the privileges it takes.
struct TMatrixObject {
    QString Name;
    TObjectKind Kind = TObjectKind::Table;

    // The letter the objects query gives a kind (T V P F K S E); a table for any other.
    static TObjectKind KindFromCode(const QString &code);
    bool IsRelation() const { return Kind == TObjectKind::Table || Kind == TObjectKind::View; }
    // RDB$OBJECT_TYPE of its records: a view's are stored as a table's.
    int ObjectType() const;
    // Whether matrix column `col` (1 to 6) is a privilege this kind takes.
    bool Takes(int col) const;
    // The keyword of its column-6 privilege: EXECUTE or USAGE; empty for relations.
    QString OwnPrivilege() const;
    // As a statement names it: "T" for a relation, PROCEDURE "P" and the like.
    QString Clause() const;
    // "tabela", "procedura"…, and the plural genitive ("procedur") for "does not apply to".
    QString KindWord() const;
    QString KindPlural() const;
    bool operator==(const TMatrixObject &o) const { return Name == o.Name && Kind == o.Kind; }
};

// The objects of the matrix, row 1 first, and the lookup from a record's
// object to its row.
class TPrivilegeMatrix {
public:
    void SetObjects(std::vector<TMatrixObject> objects);
    // Tables only.
    void SetTables(const QStringList &tables);
    void Clear() { SetObjects({}); }
    int RowCount() const { return static_cast<int>(objects.size()); }
    // Row from 1; a table of no name outside the matrix.
    const TMatrixObject &Object(int row) const;
    // The names of the tables and views, in row order.
    QStringList Tables() const;

    // The row (from 1) showing the object of `objectType` named exactly
    // `name`; 0 when none does. Names are exact on the server: "t" and "T"
    // are two objects, and a record never lands on another's row.
    int FindRow(const QString &name, int objectType = ObjectRelation) const;

private:
    std::vector<TMatrixObject> objects;
    QHash<std::pair<int, QString>, int> rowByName;
};

// Replaces <TABLENAME> and <USERNAME> in one pass, so text inserted for one
// placeholder is never searched for the other. <USERNAME> becomes the
// grantee with its kind (USER "X").
QString FillTemplate(const QString &statementTemplate, const QString &table, const QString &user,
                     int granteeType = GranteeUser);
// The same for any object: <TABLENAME> becomes its clause (PROCEDURE "P"),
// and on an object that takes one privilege only, GRANT ALL and REVOKE ALL
// name that privilege, since ALL is for tables and views.
QString FillTemplate(const QString &statementTemplate, const TMatrixObject &object, const QString &user,
                     int granteeType = GranteeUser);

// How a matrix cell looks beyond its state: held on some columns only, or
// not held but reached through PUBLIC or a role.
// Reached on some columns only: no source gives the whole table.
enum class TCellLook { None, Held, HeldOnColumns, Inherited, InheritedOnColumns };

// One own record of a cell: the whole table (empty field) or one column,
// its grantor and its grant option.
struct TCellGrant {
    QString Field;
    QString Grantor;
    bool GrantOption = false;
};

// What one matrix cell stands for: the account's own records, with their
// columns and grantors, and the access it has through PUBLIC and roles.
struct TCellAccess {
    // The stored state: "" not held, "0" held, "1" held with grant option.
    // It speaks for the whole-table records when there are any (the grant
    // option of any of them wins); else for the columns, with the grant
    // option only when every column record has it.
    QString State;
    bool WholeTable = false;       // some own record covers the whole table
    // The own records, by field then grantor; most cells hold one, kept
    // inside the cell rather than in an allocation of its own.
    QVarLengthArray<TCellGrant, 1> Grants;
    QStringList Through;           // "PUBLIC" and the names of roles that give it
    QStringList ThroughPublicRoles; // roles PUBLIC holds that give it
    // Of those sources, the ones that give it on the whole table; for the
    // others, "SOURCE.FIELD" for each column they give.
    QStringList ThroughWhole, ThroughFields;
    // The columns `source` gives it on, sorted; empty when it gives the whole table.
    QStringList FieldsThrough(const QString &source) const;
    QStringList Grantors() const;  // each grantor once, sorted
};

// One statement of a revoke: the privilege keyword (as PrivilegeWord spells it, or ALL) and
// the grantor to name, empty for the login's own records.
struct TRevokeStep {
    QString Privilege;
    QString Grantor;
    bool operator==(const TRevokeStep &o) const { return Privilege == o.Privilege && Grantor == o.Grantor; }
};

// Everything the privileges window shows and does for one account, derived
// from the records of the privileges query alone.
class TAccountAccess {
public:
    // `login` is the account this program is connected as: its own grants
    // need no GRANTED BY.
    // A role's own records are those of a role grantee; it reaches nothing
    // through PUBLIC or other roles.
    void Load(const TPrivilegeMatrix &matrix, const QString &account, const QString &login,
              std::vector<TPrivilegeRecord> records, int granteeType = GranteeUser);
    void Clear();
    // Clears the access and hands over its records, for the next reading to
    // be written over them.
    std::vector<TPrivilegeRecord> TakeRecords();
    // Whether the object of `row` takes the privilege of column `col` (1 to 6).
    bool Applies(int row, int col) const;
    // The object of `row`, as loaded.
    const TMatrixObject &Object(int row) const;
    // The keyword a cell stands for: `header` for columns 1 to 5, the
    // object's own (Execute, Usage) for column 6.
    QString Keyword(int row, int col, const QString &header) const;

    const QString &Account() const { return account; }
    int GranteeType() const { return granteeType; }
    // The records that are the account's own: a user grantee of its name.
    std::vector<TPrivilegeRecord> OwnRecords() const;
    // Of those, the role memberships (M) only.
    std::vector<TPrivilegeRecord> OwnMemberships() const;
    // Row from 1, column 1 to 6; an empty cell outside the matrix and where
    // the privilege does not apply.
    const TCellAccess &Cell(int row, int col) const;
    TCellLook Look(int row, int col) const;
    // "Update: nadane; kolumny C1, C2; nadał BOB" and the like; `keyword` is
    // the column's header; "Select: nie dotyczy procedur" where it does not apply.
    QString Text(int row, int col, const QString &keyword) const;
    // The same when it says more than the cell's picture, else empty.
    QString Hint(int row, int col, const QString &keyword) const;
    // The statements a revoke of the cell must run so that nothing of it is
    // left: one per grantor of its records, the login's (plain) first.
    // Column 0 stands for the whole row: one REVOKE ALL while a single
    // grantor gave everything, else one per privilege and grantor, since
    // Firebird refuses REVOKE ALL over records of several grantors. On an
    // object that takes one privilege, the row is that privilege's cell.
    std::vector<TRevokeStep> RevokeSteps(int row, int col) const;
    // The statements each act on the matrix runs for this grantee, as the
    // rules decide them; the window and the audit only run them.
    // A toggle of cell (row, col), col 0 being the object's name cell: a
    // grant of its privilege (ALL on a relation's name, the one privilege of
    // other kinds), with the grant option when asked; or, when held (the name
    // cell judged by SELECT, or by its one privilege), every revoke step.
    QStringList ToggleStatements(int row, int col, bool withGrantOption) const;
    // GRANT ALL (with the grant option), or REVOKE ALL as every grantor's
    // steps, on the object of `row`.
    enum class TRowAct { GrantAll, GrantAllWithOption, RevokeAll };
    QStringList RowStatements(int row, TRowAct act) const;
    // The revoke steps of cell (row, col) as statements.
    QStringList RevokeStatements(int row, int col) const;
    // Every record read, the account's own and those it reaches through.
    size_t RecordCount() const { return records.size(); }
    // Roles granted to the account, sorted.
    QStringList Roles() const { return roles; }

private:
    QString account, login;
    int granteeType = GranteeUser;
    int rows = 0;
    std::vector<TPrivilegeRecord> records;
    std::vector<TCellAccess> cells;
    std::vector<TMatrixObject> objects;
    QStringList roles;
};

// The statements that give `account` exactly its own `records` again, one
// per line: role memberships (with the admin option), metadata privileges
// (CREATE TABLE, ALTER ANY PROCEDURE…), per table and privilege each
// grantor's whole-table grant and column list, then EXECUTE and USAGE on
// the other object kinds; with the grant option where held and GRANTED BY
// where the grantor is not `login`. Tables in `tableOrder` come first, in
// that order; others follow by name.
// `granteeType` says whether `account` is named as USER or as ROLE.
// A record that no statement gives back is described in `unwritten`.
QStringList GrantScript(const QString &account, const QString &login, const QStringList &tableOrder,
                        const std::vector<TPrivilegeRecord> &records, int granteeType = GranteeUser,
                        QStringList *unwritten = nullptr);

// "CREATE TABLE", "ALTER ANY VIEW", "ALTER DATABASE": the metadata privilege
// of a record with `code` C, L or O on an object of `objectType` 20 to 32;
// empty for any other record.
QString MetadataPrivilege(const QString &code, int objectType);
// The condition, on RDB$USER_PRIVILEGES as `alias`, that keeps the
// database's own records and leaves out the system's: the one rule of the
// matrix, the scripts and the report.
QString DatabaseRecordsCondition(const QString &alias);
// ON … for EXECUTE and USAGE: the object kind Firebird needs named
// (PROCEDURE, SEQUENCE…); empty for a relation and any other type.
QString ObjectKindKeyword(int objectType);
// One record in words, for saying what a script leaves out.
QString RecordText(const TPrivilegeRecord &record);
// "SELECT", "EXECUTE", "USAGE", "ROLA", "CREATE", "ALTER ANY"…: how the
// pending statements, the scripts and the report spell a stored letter.
QString PrivilegeWord(const QString &code);

// The clause that makes a statement act on another grantor's record.
QString GrantedByClause(const QString &grantor);

// The other transaction a conflict names, as the server knows it now.
struct TOtherTransaction {
    enum class TState {
        Unknown, // committed, rolled back, or not to be found
        Open,    // still running in another attachment, not committed
        Limbo,   // prepared and never ended (RDB$TRANSACTIONS state 1)
    };
    int64_t Id = 0;
    TState State = TState::Unknown;
};

// What to tell the administrator when another attachment changed, or still
// holds, the same privileges: at a commit, or at a statement; the server's
// own words follow. `other` names the transaction in the way where it is
// still open or in limbo.
QString ConflictText(const QString &serverMessage, bool atCommit, const TOtherTransaction &other = {});
// A reading stopped by transaction `id` in limbo (prepared, never ended),
// which is not Kandrell's to end: what it is and how to end it.
QString LimboReadText(int64_t id, const QString &serverMessage);
// A commit whose answer never came: the attachment went first.
QString CommitLostText(const QString &serverMessage);
// A commit that landed, followed by a reload that failed: both said.
QString ReloadAfterCommitText(const QString &message);
