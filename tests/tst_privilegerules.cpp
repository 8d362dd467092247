// The matrix's rules on their own: cell states, toggle statements, templates,
// names, the record-to-row lookup and the script of an account's privileges.
#include "accounts/AccountFootprint.h"
#include "databases/KnownDatabases.h"
#include "privileges/AuditRules.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/RoleRules.h"
#include "privileges/NameFilter.h"
#include "privileges/ReportRules.h"
#include "privileges/ReportWriter.h"
#include <QTemporaryDir>
#include <QtTest>

using Records = std::vector<TPrivilegeRecord>;

// An own whole-table record by SYSDBA.
TPrivilegeRecord R(const char *table, const char *code, const char *option)
{
    // The grantee is the user U, and the object type is left at its default. Such records still
    // land on table rows, as the state tests below rely on.
    return TPrivilegeRecord{table, code, option, "U", GranteeUser, "SYSDBA", "", TRecordSource::Own};
}
// QTest keeps data columns as QVariant values, so the vector has to be a known metatype before
// addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(Records)

class PrivilegeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void cellStateAndColumn()
    {
        // An empty state and one that is not a number both give -1, which keeps "not held" apart
        // from 0, "held without the option". A number outside 0 and 1 comes back as it is: "2"
        // gives 2.
        const struct {
            const char *text;
            int state;
        } states[] = {{"", -1}, {"0", 0}, {"1", 1}, {"x", -1}, {"2", 2}};
        for (const auto &c : states)
            QCOMPARE(CellState(QString::fromLatin1(c.text)), c.state);
        // The code must match as a whole and in its letter case, so "SI" and "s" give 0 just as an
        // empty code does. X and M are real codes but have no column among these five, so they
        // give 0 too.
        const struct {
            const char *code;
            int column;
        } columns[] = {{"S", 1}, {"I", 2}, {"U", 3}, {"D", 4}, {"R", 5}, {"X", 0}, {"M", 0}, {"", 0}, {"SI", 0}, {"s", 0}};
        for (const auto &c : columns)
            QCOMPARE(PrivilegeColumn(QString::fromLatin1(c.code)), c.column);
    }

    // The statements each act on the matrix gives, as the rules decide them:
    // a toggle of a cell or a name cell, and GRANT ALL (with the option) or
    // REVOKE ALL on a row; several grantors, a column record, every kind of
    // object, a role grantee. Every keyword spelled as the scripts spell it.
    void actStatements_data()
    {
        // The expected lists depend on the records that actStatements loads for the user: on T,
        // SELECT from SYSDBA and BOB, INSERT from SYSDBA and UPDATE on column C from BOB; on P,
        // EXECUTE from BOB. V and S hold nothing.
        QTest::addColumn<bool>("role");
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("col");    // -1, -2, -3: GRANT ALL, with option, REVOKE ALL
        QTest::addColumn<bool>("option");
        QTest::addColumn<QStringList>("statements");
        // The account is named U"1. The quote inside it is doubled within the delimiters, so each
        // expected statement also checks the quoting of the grantee.
        const QString u = QStringLiteral(" USER \"U\"\"1\"");
        // SYSDBA is the login here, so its own grant is revoked without GRANTED BY, while BOB's
        // needs the clause. One plain REVOKE would leave BOB's grant in force and the cell still
        // held.
        QTest::newRow("held from two grantors: each revoked")
            << false << "T" << 1 << false
            << QStringList{"REVOKE SELECT ON \"T\" FROM" + u, "REVOKE SELECT ON \"T\" FROM" + u + " GRANTED BY \"BOB\""};
        QTest::newRow("not held: granted, with the option asked")
            << false << "T" << 4 << true << QStringList{"GRANT DELETE ON \"T\" TO" + u + " WITH GRANT OPTION"};
        // BOB's record covers column C alone, yet the expected statement names no column: the
        // toggle takes back the whole UPDATE privilege that he granted.
        QTest::newRow("held on a column: its grantor's revoke")
            << false << "T" << 3 << false << QStringList{"REVOKE UPDATE ON \"T\" FROM" + u + " GRANTED BY \"BOB\""};
        // Column 0 is the name cell and acts on the whole row. With two grantors it goes through
        // the privileges in column order, the login's grant before BOB's, and skips DELETE and
        // REFERENCES, which nobody granted.
        QTest::newRow("name cell, several grantors: privilege by privilege")
            << false << "T" << 0 << false
            << QStringList{"REVOKE SELECT ON \"T\" FROM" + u, "REVOKE SELECT ON \"T\" FROM" + u + " GRANTED BY \"BOB\"",
                           "REVOKE INSERT ON \"T\" FROM" + u, "REVOKE UPDATE ON \"T\" FROM" + u + " GRANTED BY \"BOB\""};
        QTest::newRow("view, name cell not held: GRANT ALL")
            << false << "V" << 0 << false << QStringList{"GRANT ALL ON \"V\" TO" + u};
        // For a procedure the name cell stands for EXECUTE alone. BOB is the sole grantor, so
        // there is one statement in his name and no plain one.
        QTest::newRow("procedure name cell held: its one privilege revoked")
            << false << "P" << 0 << false
            << QStringList{"REVOKE EXECUTE ON PROCEDURE \"P\" FROM" + u + " GRANTED BY \"BOB\""};
        QTest::newRow("sequence usage") << false << "S" << ExecuteColumn << false
                                        << QStringList{"GRANT USAGE ON SEQUENCE \"S\" TO" + u};
        // Column 1 is SELECT, which a sequence cannot take. The answer is an empty list, not a
        // statement that the server would refuse.
        QTest::newRow("a privilege the kind does not take") << false << "S" << 1 << false << QStringList{};
        // The user already holds EXECUTE on P from BOB, and the statement is still a GRANT. Row
        // acts do what they are told and do not toggle, unlike a click on the name cell.
        QTest::newRow("GRANT ALL on a procedure") << false << "P" << -1 << false
                                                  << QStringList{"GRANT EXECUTE ON PROCEDURE \"P\" TO" + u};
        QTest::newRow("GRANT ALL with the option") << false << "T" << -2 << false
                                                   << QStringList{"GRANT ALL ON \"T\" TO" + u + " WITH GRANT OPTION"};
        // REVOKE ALL is written even though V has no record for the account, so a caller must not
        // take an empty list to mean "nothing held".
        QTest::newRow("REVOKE ALL of nothing held") << false << "V" << -3 << false
                                                    << QStringList{"REVOKE ALL ON \"V\" FROM" + u};
        // The role is loaded with no records, so the toggle of SELECT becomes a grant. The grantee
        // kind passed to Load is what turns USER into ROLE in the statement.
        QTest::newRow("a role, named as one") << true << "T" << 1 << false
                                              << QStringList{"GRANT SELECT ON \"T\" TO ROLE \"R\""};
    }
    void actStatements()
    {
        QFETCH(bool, role);
        QFETCH(QString, object);
        QFETCH(int, col);
        QFETCH(bool, option);
        QFETCH(QStringList, statements);
        // The four kinds give rows 1 to 4 in this order. T and V share the relation type, while P
        // and S each need their own statement form.
        TPrivilegeMatrix matrix;
        matrix.SetObjects({{"T", TObjectKind::Table},
                           {"V", TObjectKind::View},
                           {"P", TObjectKind::Procedure},
                           {"S", TObjectKind::Sequence}});
        // The grantee is the raw name U"1, the same text that Load receives. Quoting belongs to
        // the statements; a name already quoted here would not match the account.
        auto record = [](const char *on, const char *code, const char *option, const char *grantor, int type,
                         const char *field = "") {
            return TPrivilegeRecord{on, code, option, "U\"1", GranteeUser, grantor, field, TRecordSource::Own, type};
        };
        TAccountAccess access;
        if (role)
            access.Load(matrix, "R", "SYSDBA", {}, GranteeRole);
        else
            access.Load(matrix, "U\"1", "SYSDBA",
                        {record("T", "S", "0", "SYSDBA", ObjectRelation), record("T", "S", "0", "BOB", ObjectRelation),
                         record("T", "I", "1", "SYSDBA", ObjectRelation),
                         record("T", "U", "0", "BOB", ObjectRelation, "C"), record("P", "X", "0", "BOB", ObjectProcedure)});
        // Rows count from 1, so 0 would mean that the object was not found. Searching by name
        // alone is enough because the four names differ.
        int row = 0;
        for (int r = 1; r <= matrix.RowCount(); ++r)
            if (matrix.Object(r).Name == object)
                row = r;
        // A column of 0 or more is a toggle and uses the option flag. Negative numbers stand for
        // the row acts, where the flag plays no part because the option is in the act itself.
        const QStringList got = col >= 0 ? access.ToggleStatements(row, col, option)
                                         : access.RowStatements(row, col == -1   ? TAccountAccess::TRowAct::GrantAll
                                                                     : col == -2 ? TAccountAccess::TRowAct::GrantAllWithOption
                                                                                 : TAccountAccess::TRowAct::RevokeAll);
        QCOMPARE(got, statements);
    }

    void fillTemplate_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        // The template names no kind of grantee; the word USER comes from the filling. For
        // example, <USERNAME> with ALICE becomes USER "ALICE", while <TABLENAME> becomes just the
        // quoted name.
        QTest::newRow("plain, the grantee's kind named") << "GRANT ALL ON <TABLENAME> TO <USERNAME>" << "T1" << "ALICE"
                               << "GRANT ALL ON \"T1\" TO USER \"ALICE\"";
        // The user's name is a single quote mark. Doubled and put between delimiters it makes four
        // marks in a row, and a"b becomes "a""b".
        QTest::newRow("quotes doubled") << "<TABLENAME>|<USERNAME>" << "a\"b" << "\"" << "\"a\"\"b\"|USER \"\"\"\"";
        // The names contain each other's placeholders, and text already filled in must not be
        // searched again. Replacing one placeholder throughout and then the other would also
        // change the inserted names and produce a statement about other objects.
        QTest::newRow("placeholder inside a name")
            << "<USERNAME> <TABLENAME>" << "<USERNAME>" << "<TABLENAME>" << "USER \"<TABLENAME>\" \"<USERNAME>\"";
        QTest::newRow("every occurrence") << "<TABLENAME><TABLENAME>" << "x" << "u" << "\"x\"\"x\"";
        // A placeholder in another letter case is ordinary text and stays in the statement
        // unchanged.
        QTest::newRow("case matters") << "<tablename>" << "x" << "u" << "<tablename>";
        QTest::newRow("blanks and Polish letters kept")
            << "<TABLENAME>" << QString::fromUtf8(" Zażółć ") << "u" << QString::fromUtf8("\" Zażółć \"");
    }
    void fillTemplate()
    {
        QFETCH(QString, statement);
        QFETCH(QString, table);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        QCOMPARE(FillTemplate(statement, table, user), expected);
    }

    void granteeClause()
    {
        // Leaving the kind out has to mean a user, the same as passing GranteeUser. Only the role
        // case gets the word ROLE, with the same doubling of quotes.
        QCOMPARE(GranteeClause(QStringLiteral("KSAME")), QStringLiteral("USER \"KSAME\""));
        QCOMPARE(GranteeClause(QStringLiteral("KSAME"), GranteeUser), QStringLiteral("USER \"KSAME\""));
        QCOMPARE(GranteeClause(QStringLiteral("Rola \"ż\""), GranteeRole), QStringLiteral("ROLE \"Rola \"\"ż\"\"\""));
    }

    void withoutPadding()
    {
        // Only blanks at the very end are cut. Leading blanks belong to the name, and a tab is not
        // padding: in "\tX \t" the last character is a tab, so even the blank before it stays.
        const struct {
            const char *in, *out;
        } cases[] = {{"T   ", "T"}, {" LEAD  ", " LEAD"}, {"A B ", "A B"}, {"", ""}, {"   ", ""}, {"\tX \t", "\tX \t"}};
        for (const auto &c : cases)
            QCOMPARE(WithoutPadding(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }

    void rowLookup_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        // The rows are Abc, ABC, abc2, X, x, numbered from 1, so "ABC" must give 2. A search that
        // ignored case would stop at row 1 and put the record on the wrong table.
        QTest::newRow("exact, lower of two case twins") << "ABC" << 2;
        QTest::newRow("exact, upper twin") << "Abc" << 1;
        // Names are exact on the server: a record on "abc" is on no row here.
        QTest::newRow("no exact match: no row") << "abc" << 0;
        // "X" on row 4 comes first, but only "x" on row 5 is an exact match.
        QTest::newRow("exact beats an earlier case match") << "x" << 5;
        // Even with no twin to confuse it with, a name in another case is not found, so there is
        // no fallback to a looser search.
        QTest::newRow("another case of a single name: no row") << "ABC2" << 0;
        QTest::newRow("exact, single") << "abc2" << 3;
        QTest::newRow("leading blank is a different name") << " abc2" << 0;
        QTest::newRow("none") << "zzz" << 0;
    }
    void rowLookup()
    {
        QFETCH(QString, table);
        QFETCH(int, row);
        TPrivilegeMatrix matrix;
        matrix.SetTables({"Abc", "ABC", "abc2", "X", "x"});
        QCOMPARE(matrix.FindRow(table), row);
        // After Clear the old names must be gone from the lookup as well, or a record could be
        // sent to a row that no longer exists.
        matrix.Clear();
        QCOMPARE(matrix.FindRow(table), 0);
    }

    void recordsToStates_data()
    {
        // Each expected string is one table row with a character per privilege in the order S, I,
        // U, D, R; a dash marks an empty state. "0----" is SELECT held without the option.
        QTest::addColumn<Records>("records");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("none") << Records{} << QStringList{"-----", "-----"};
        QTest::newRow("one each") << Records{R("T1", "S", "0"), R("T2", "R", "1")}
                                  << QStringList{"0----", "----1"};
        // T1 gets the record with the option first and T2 gets it last, and both must show 1. If
        // the last record simply overwrote the cell, T1 would show 0.
        QTest::newRow("grant option wins, either order")
            << Records{R("T1", "S", "1"), R("T1", "S", "0"), R("T2", "U", "0"), R("T2", "U", "1")}
            << QStringList{"1----", "--1--"};
        // X and M have no column on a table, while "NOPE" and the empty name have no row. Such
        // records must be skipped without disturbing the cells of T1 and T2.
        QTest::newRow("other privileges and tables skipped")
            << Records{R("T1", "X", "0"), R("T1", "M", "0"), R("NOPE", "S", "0"), R("", "S", "0")}
            << QStringList{"-----", "-----"};
        QTest::newRow("another case is another table") << Records{R("t2", "D", "0")} << QStringList{"-----", "-----"};
    }
    void recordsToStates()
    {
        QFETCH(Records, records);
        QFETCH(QStringList, states);
        TPrivilegeMatrix matrix;
        matrix.SetTables({"T1", "T2"});
        TAccountAccess access;
        access.Load(matrix, QStringLiteral("U"), QStringLiteral("SYSDBA"), records);
        QStringList shown;
        for (int row = 1; row <= matrix.RowCount(); ++row) {
            QString line;
            // Only the five table privileges are read here; the column for EXECUTE or USAGE is
            // checked in objectsInTheMatrix.
            for (int col = 1; col <= PrivilegeColumnCount; ++col) {
                const QString &cell = access.Cell(row, col).State;
                line += cell.isEmpty() ? QStringLiteral("-") : cell;
            }
            shown << line;
        }
        QCOMPARE(shown, states);
    }

    // The script restates each own record exactly: column lists, the grant
    // option, GRANTED BY for another grantor, roles; nothing of PUBLIC's,
    // a role's, or a procedure's that shares the account's name.
    void grantScript_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<QStringList>("script");
        const QString u = QStringLiteral("U\"1");
        // The grantee is captured as the raw name, and the grantor defaults to the login, so
        // records made without further arguments must produce no GRANTED BY. An empty field means
        // the whole object.
        auto own = [u](const char *table, const char *code, const char *option, const char *grantor = "SYSDBA",
                       const char *field = "", int objectType = ObjectRelation) {
            return TPrivilegeRecord{table, code, option, u, GranteeUser, grantor, field, TRecordSource::Own, objectType};
        };
        // The table order comes from the list given to GrantScript, not from the records: "C d" is
        // loaded first but written last. Within A, SELECT comes before UPDATE as in the matrix
        // columns, and B, which has no record, gets no line.
        QTest::newRow("whole tables in matrix order")
            << Records{own("C d", "S", "1"), own("A", "U", "1"), own("A", "S", "0")}
            << QStringList{"GRANT SELECT ON \"A\" TO USER \"U\"\"1\";",
                           "GRANT UPDATE ON \"A\" TO USER \"U\"\"1\" WITH GRANT OPTION;",
                           "GRANT SELECT ON \"C d\" TO USER \"U\"\"1\" WITH GRANT OPTION;"};
        // Columns share a statement only when privilege, option and grantor all agree. C1 and
        // "Kolumna ż" are joined into one UPDATE list, while BOB's C3 needs its own line because
        // one GRANT can carry only one option and one grantor.
        QTest::newRow("columns, options and grantors kept apart")
            << Records{own("T", "U", "0", "SYSDBA", "C1"), own("T", "U", "0", "SYSDBA", "Kolumna ż"),
                       own("T", "U", "1", "BOB", "C3"), own("T", "R", "1", "SYSDBA", "Kolumna ż"),
                       own("T", "S", "0", "BOB")}
            << QStringList{"GRANT SELECT ON \"T\" TO USER \"U\"\"1\" GRANTED BY \"BOB\";",
                           "GRANT UPDATE (\"C3\") ON \"T\" TO USER \"U\"\"1\" WITH GRANT OPTION GRANTED BY \"BOB\";",
                           "GRANT UPDATE (\"C1\", \"Kolumna ż\") ON \"T\" TO USER \"U\"\"1\";",
                           "GRANT REFERENCES (\"Kolumna ż\") ON \"T\" TO USER \"U\"\"1\" WITH GRANT OPTION;"};
        // As the server stores them: a membership's admin option is 2.
        QTest::newRow("roles first, admin option; inherited and other grantee kinds left out")
            << Records{own("T", "S", "0"), own("KSIEGOWOSC", "M", "0", "SYSDBA", "", ObjectRole),
                       own("ADMINI", "M", "2", "BOB", "", ObjectRole), own("RDB$ADMIN", "M", "0", "SYSDBA", "", ObjectRole),
                       TPrivilegeRecord{"T", "I", "0", "PUBLIC", GranteeUser, "SYSDBA", "", TRecordSource::Public},
                       TPrivilegeRecord{"T", "D", "0", "KSIEGOWOSC", GranteeRole, "SYSDBA", "", TRecordSource::Role},
                       TPrivilegeRecord{"T", "U", "0", u, 5, "SYSDBA", "", TRecordSource::Own},
                       TPrivilegeRecord{"T", "S", "0", u, GranteeRole, "SYSDBA", "", TRecordSource::Own}}
            << QStringList{"GRANT \"ADMINI\" TO USER \"U\"\"1\" WITH ADMIN OPTION GRANTED BY \"BOB\";",
                           "GRANT \"KSIEGOWOSC\" TO USER \"U\"\"1\";", "GRANT \"RDB$ADMIN\" TO USER \"U\"\"1\";",
                           "GRANT SELECT ON \"T\" TO USER \"U\"\"1\";"};
        // The wording of a metadata privilege follows the code and the object type, and those
        // lines come first. The name P occurs twice, as a table and as a procedure, and each keeps
        // its own statement. Neither this table nor the other objects are in the list of tables
        // given to GrantScript, and they are still written.
        QTest::newRow("every object kind and the metadata privileges")
            << Records{own("P", "X", "0", "SYSDBA", "", ObjectProcedure), own("F", "X", "1", "BOB", "", ObjectFunction),
                       own("PK", "X", "0", "SYSDBA", "", ObjectPackage), own("S", "G", "0", "SYSDBA", "", ObjectSequence),
                       own("E", "G", "1", "SYSDBA", "", ObjectException), own("SQL$TABLES", "C", "0", "SYSDBA", "", 21),
                       own("SQL$PROCEDURES", "L", "1", "SYSDBA", "", 23), own("SQL$VIEWS", "O", "0", "BOB", "", 22),
                       own("SQL$CHARSETS", "C", "0", "SYSDBA", "", 30), own("SQL$FILTERS", "O", "0", "SYSDBA", "", 32),
                       own("P", "S", "0")}
            << QStringList{"GRANT ALTER ANY PROCEDURE TO USER \"U\"\"1\" WITH GRANT OPTION;",
                           "GRANT CREATE CHARACTER SET TO USER \"U\"\"1\";",
                           "GRANT CREATE TABLE TO USER \"U\"\"1\";",
                           "GRANT DROP ANY FILTER TO USER \"U\"\"1\";",
                           "GRANT DROP ANY VIEW TO USER \"U\"\"1\" GRANTED BY \"BOB\";",
                           "GRANT SELECT ON \"P\" TO USER \"U\"\"1\";",
                           "GRANT EXECUTE ON FUNCTION \"F\" TO USER \"U\"\"1\" WITH GRANT OPTION GRANTED BY \"BOB\";",
                           "GRANT EXECUTE ON PACKAGE \"PK\" TO USER \"U\"\"1\";",
                           "GRANT EXECUTE ON PROCEDURE \"P\" TO USER \"U\"\"1\";",
                           "GRANT USAGE ON EXCEPTION \"E\" TO USER \"U\"\"1\" WITH GRANT OPTION;",
                           "GRANT USAGE ON SEQUENCE \"S\" TO USER \"U\"\"1\";"};
    }
    // A login other than SYSDBA revokes a departing account's records one by
    // one, each in its grantor's name: every kind of record, a column, a
    // quote in a name, and the login's own records without GRANTED BY.
    void revokeRecordStatements()
    {
        // Names go through fromUtf8 because the file's literals hold Polish letters. The option is
        // a parameter only so that a membership can carry the stored value 2; a revoke is worded
        // the same with or without it.
        auto r = [](const char *object, const char *code, int type, const char *grantor, const char *field = "",
                    const char *option = "0") {
            return TPrivilegeRecord{QString::fromUtf8(object), code, option, "X\"Y", GranteeUser, grantor, field,
                                    TRecordSource::Own, type};
        };
        // Ten records lead to eight statements. The record on D has a type for which no statement
        // is written, and the last record repeats the first, which must not be revoked twice.
        const std::vector<TPrivilegeRecord> held{
            r("T", "S", ObjectRelation, "ADMIN"), r("T", "I", ObjectRelation, "BOB"),
            r("T", "U", ObjectRelation, "ADMIN", "Kolumna ż"), r("P", "X", ObjectProcedure, "BOB"),
            r("S", "G", ObjectSequence, "ADMIN"), r("KADRY", "M", ObjectRole, "BOB", "", "2"),
            r("SQL$TABLES", "C", 21, "ADMIN"), r("SQL$DATABASE", "L", ObjectDatabase, "BOB"),
            r("D", "G", 9, "ADMIN"), r("T", "S", ObjectRelation, "ADMIN")};
        // The login is ADMIN, so ADMIN's grants go without GRANTED BY and BOB's name him. The
        // statements keep the order of the records, and a column record is revoked with its column
        // list, unlike a toggle in the matrix, which takes back the whole privilege.
        QCOMPARE(RevokeRecordStatements(held, QStringLiteral("X\"Y"), QStringLiteral("ADMIN")),
                 (QStringList{"REVOKE SELECT ON \"T\" FROM USER \"X\"\"Y\"",
                              "REVOKE INSERT ON \"T\" FROM USER \"X\"\"Y\" GRANTED BY \"BOB\"",
                              QString::fromUtf8("REVOKE UPDATE (\"Kolumna ż\") ON \"T\" FROM USER \"X\"\"Y\""),
                              "REVOKE EXECUTE ON PROCEDURE \"P\" FROM USER \"X\"\"Y\" GRANTED BY \"BOB\"",
                              "REVOKE USAGE ON SEQUENCE \"S\" FROM USER \"X\"\"Y\"",
                              "REVOKE \"KADRY\" FROM USER \"X\"\"Y\" GRANTED BY \"BOB\"",
                              "REVOKE CREATE TABLE FROM USER \"X\"\"Y\"",
                              "REVOKE ALTER DATABASE FROM USER \"X\"\"Y\" GRANTED BY \"BOB\""}));
    }

    // The metadata privilege of a record, the database itself among them.
    void metadataPrivileges()
    {
        // Object types 21 to 23 take ANY with ALTER and DROP but not with CREATE, and the database
        // takes no ANY at all. A code or a type that has no such privilege gives an empty text,
        // which is how a caller can tell other records apart.
        const struct {
            const char *code;
            int type;
            const char *words;
        } cases[] = {{"C", 21, "CREATE TABLE"},     {"L", 23, "ALTER ANY PROCEDURE"}, {"O", 22, "DROP ANY VIEW"},
                     {"L", 20, "ALTER DATABASE"},   {"O", 20, "DROP DATABASE"},       {"S", 20, ""},
                     {"C", 32, "CREATE FILTER"},    {"C", 33, ""},                    {"S", 0, ""}};
        for (const auto &c : cases)
            QCOMPARE(MetadataPrivilege(QString::fromLatin1(c.code), c.type), QString::fromLatin1(c.words));
    }

    // The report writer with no window: CSV and script written whole; a
    // cancel from the progress callback writes nothing and leaves an older
    // file as it was; a record no statement restores is said and commented.
    void reportWriter()
    {
        // The folder and what was written into it are removed when this object goes out of scope,
        // also when a check fails and returns early.
        QTemporaryDir folder;
        // The first record can be restored by a GRANT. The second has a type with no statement, so
        // the CSV keeps it as a line while the script can only mention it.
        const std::vector<TReportRecord> records{
            {"ALICE", GranteeUser, "T", ObjectRelation, false, "S", "", "1", "SYSDBA"},
            {"ALICE", GranteeUser, "D", 9, false, "G", "", "0", "SYSDBA"}};
        const QString csv = folder.filePath(QStringLiteral("r.csv")), sql = folder.filePath(QStringLiteral("r.sql"));
        // The callback goes on only while the total equals the two records. A wrong total would
        // return false, cancel the write and fail the first check; the counter then shows that the
        // callback was called at all.
        int calls = 0;
        QVERIFY(TReportWriter::Write(csv, false, records, "db.fdb",
                                     [&](int, int total) { ++calls; return total == 2; }, nullptr));
        QVERIFY(calls > 0);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte: the UTF-8 byte order mark first, then the header and one line
        // for each record, with nothing after them.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF") + CsvHeader().toUtf8() + CsvLine(records[0]).toUtf8() +
                                     CsvLine(records[1]).toUtf8());
        // The file is closed because the same path is given to the writer again further down.
        file.close();
        // Filled by the writer with what the script cannot restore: one of the two records here.
        // The CSV call passes a null pointer instead, so the list is optional, and the empty
        // callback shows that progress is optional too.
        QStringList unwritten;
        QVERIFY(TReportWriter::Write(sql, true, records, "db.fdb", {}, &unwritten));
        QCOMPARE(unwritten.size(), 1);
        QFile script(sql);
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(script.readAll());
        // The character set must be named before the first GRANT, and the script must end with
        // COMMIT. Between them stands the option from the first record's "1", and the second
        // record appears only behind a comment mark, so running the script skips it.
        QVERIFY2(text.contains("SET NAMES UTF8;\nGRANT SELECT ON \"T\" TO USER \"ALICE\" WITH GRANT OPTION;\n") &&
                     text.contains("-- nie do odtworzenia skryptem: USAGE na D") && text.endsWith("COMMIT;\n"),
                 qPrintable(text));
        // Cancelled: the older file stays whole, and no new one appears.
        QVERIFY(!TReportWriter::Write(csv, false, records, "db.fdb", [](int, int) { return false; }, nullptr));
        // A cancel with no older file must leave nothing behind, not even an empty file that could
        // be taken for a finished report.
        const QString fresh = folder.filePath(QStringLiteral("nowy.csv"));
        QVERIFY(!TReportWriter::Write(fresh, false, records, "db.fdb", [](int, int) { return false; }, nullptr));
        QVERIFY(!QFile::exists(fresh));
        // The last line of the first report is still at the end, so the cancelled write neither
        // emptied nor cut the older file.
        QFile older(csv);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QVERIFY(older.readAll().endsWith(CsvLine(records[1]).toUtf8()));
    }

    void grantScript()
    {
        // The account, the login and the table order stay the same for every data row. The login
        // decides which grants need GRANTED BY, and the list decides the order of the tables.
        QFETCH(Records, records);
        QFETCH(QStringList, script);
        QCOMPARE(GrantScript(QStringLiteral("U\"1"), QStringLiteral("SYSDBA"), {"A", "B", "C d", "T"}, records),
                 script);
    }

    // One cell's look, its words, and the statements a revoke runs.
    void cellAccess_data()
    {
        // For column 0, the name cell, only the revokes are compared; the state, look and text in
        // those rows are fillers.
        QTest::addColumn<Records>("records");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("revokes");
        // The defaults describe an own record of the user ALICE on the table T, so each case
        // spells out only what makes it different.
        auto rec = [](const char *code, const char *option, const char *grantor, const char *field,
                      TRecordSource source = TRecordSource::Own, const char *grantee = "ALICE",
                      int type = GranteeUser, int objectType = ObjectRelation) {
            return TPrivilegeRecord{"T", code, option, grantee, type, grantor, field, source, objectType};
        };
        QTest::newRow("plain") << Records{rec("S", "0", "SYSDBA", "")} << 1 << "0" << int(TCellLook::Held)
                               << "Select: nadane" << QStringList{"SELECT"};
        // Only BOB's C3 has the option, so the cell shows 0: one column with it is not enough. The
        // text sorts the columns by name and gives a grantor only when it is not the login. Three
        // column records need just two revokes, one for each grantor.
        QTest::newRow("columns only: the option when every column has it; per column, per grantor")
            << Records{rec("U", "0", "SYSDBA", "Kolumna ż"), rec("U", "0", "SYSDBA", "C1"), rec("U", "1", "BOB", "C3")}
            << 3 << "0" << int(TCellLook::HeldOnColumns)
            << "Update: nadane tylko na kolumnach; kolumna C1: nadane; kolumna C3: nadane z opcją nadawania, nadał "
               "BOB; kolumna Kolumna ż: nadane"
            << QStringList{"UPDATE", "UPDATE BOB"};
        // Both records on C1 have the option, so the state is 1 even though no record covers the
        // whole table. The two grantors of one column are joined by "i" in the text.
        QTest::newRow("columns only, all with the option")
            << Records{rec("R", "1", "SYSDBA", "C1"), rec("R", "1", "BOB", "C1")} << 5 << "1"
            << int(TCellLook::HeldOnColumns)
            << "References: nadane z opcją nadawania tylko na kolumnach; kolumna C1: nadane z opcją nadawania, nadał "
               "BOB i nadane z opcją nadawania"
            << QStringList{"REFERENCES", "REFERENCES BOB"};
        // A column's grant option does not spread to the whole table.
        QTest::newRow("whole table without, a column with the option")
            << Records{rec("U", "0", "SYSDBA", ""), rec("U", "1", "SYSDBA", "C1")} << 3 << "0" << int(TCellLook::Held)
            << "Update: nadane; kolumna C1: nadane z opcją nadawania" << QStringList{"UPDATE"};
        // The stronger grant decides the state, so SYSDBA's 1 wins over BOB's 0. The text then
        // adds that BOB's own grant is without the option, and both have to be revoked.
        QTest::newRow("two whole-table grantors, one with the option")
            << Records{rec("D", "0", "BOB", ""), rec("D", "1", "SYSDBA", "")} << 4 << "1" << int(TCellLook::Held)
            << "Delete: nadane z opcją nadawania; nadał BOB bez opcji nadawania" << QStringList{"DELETE", "DELETE BOB"};
        // The login granted nothing here, so no plain REVOKE is added beside BOB's.
        QTest::newRow("only another grantor")
            << Records{rec("S", "0", "BOB", "")} << 1 << "0" << int(TCellLook::Held) << "Select: nadane; nadał BOB"
            << QStringList{"SELECT BOB"};
        // Inherited access leaves the state empty, because the state speaks for own records only;
        // the look and the text tell where the access comes from. With no own record the revoke
        // falls back to one plain step in the login's name.
        QTest::newRow("through PUBLIC and a role")
            << Records{rec("S", "0", "SYSDBA", "", TRecordSource::Public, "PUBLIC"),
                       rec("S", "0", "SYSDBA", "", TRecordSource::Role, "KSIEGOWOSC", GranteeRole)}
            << 1 << "" << int(TCellLook::Inherited)
            << "Select: nie nadane; przez PUBLIC; przez rolę KSIEGOWOSC (działa, gdy konto połączy się z tą rolą)"
            << QStringList{"SELECT"};
        // Each repeated record must count once: column C1 is named a single time and BOB gets one
        // step. The SELECT records are on the same row but must not leak into the UPDATE cell.
        QTest::newRow("two identical records are one privilege")
            << Records{rec("U", "0", "BOB", "C1"), rec("U", "0", "BOB", "C1"), rec("S", "0", "BOB", ""),
                       rec("S", "0", "BOB", "")}
            << 3 << "0" << int(TCellLook::HeldOnColumns) << "Update: nadane tylko na kolumnach; kolumna C1: nadane, nadał BOB"
            << QStringList{"UPDATE BOB"};
        // Each source lists just the columns it grants, sorted, so the role's C1 and C0 become
        // "C0, C1". The look stays InheritedOnColumns, since no source covers the whole table.
        QTest::newRow("a role's and PUBLIC's grant on some columns claim no more")
            << Records{rec("U", "0", "SYSDBA", "C2", TRecordSource::Public, "PUBLIC"),
                       rec("U", "0", "SYSDBA", "C1", TRecordSource::Role, "R", GranteeRole),
                       rec("U", "0", "SYSDBA", "C0", TRecordSource::Role, "R", GranteeRole)}
            << 3 << "" << int(TCellLook::InheritedOnColumns)
            << "Update: nie nadane; przez PUBLIC tylko na kolumnach C2; przez rolę R tylko na kolumnach C0, C1 (działa, "
               "gdy konto połączy się z tą rolą)"
            << QStringList{"UPDATE"};
        // PUBLIC gives column C2 only, but the role held through PUBLIC gives the whole table. The
        // wider one decides the look, while the text still reports both.
        QTest::newRow("one source on the whole table is the whole table")
            << Records{rec("U", "0", "SYSDBA", "C2", TRecordSource::Public, "PUBLIC"),
                       rec("U", "0", "SYSDBA", "", TRecordSource::PublicRole, "R", GranteeRole)}
            << 3 << "" << int(TCellLook::Inherited)
            << "Update: nie nadane; przez PUBLIC tylko na kolumnach C2; przez PUBLIC i rolę R: każde konto ma tę rolę "
               "(działa, gdy połączy się z tą rolą)"
            << QStringList{"UPDATE"};
        // A matching name is not enough: the grantee kind must be the user's too. Without that
        // test the access of a procedure or a role called ALICE would be shown as the account's
        // own.
        QTest::newRow("a procedure or a role of the same name holds nothing for the account")
            << Records{rec("S", "0", "SYSDBA", "", TRecordSource::Own, "ALICE", 5),
                       rec("S", "0", "SYSDBA", "", TRecordSource::Own, "ALICE", GranteeRole)}
            << 1 << "" << int(TCellLook::None) << "Select: nie nadane" << QStringList{"SELECT"};
        // Here the object's name matches but its type is that of a procedure. The table's cell
        // stays empty even though the code is S, so the type is compared as well as the name.
        QTest::newRow("EXECUTE on a procedure named like the table is not the table's")
            << Records{rec("S", "0", "SYSDBA", "", TRecordSource::Own, "ALICE", GranteeUser, ObjectProcedure)} << 1
            << "" << int(TCellLook::None) << "Select: nie nadane" << QStringList{"SELECT"};
        // All records come from BOB, so a single ALL in his name takes back both SELECT and the
        // column grant on DELETE.
        QTest::newRow("whole row, one grantor: one REVOKE ALL")
            << Records{rec("S", "0", "BOB", ""), rec("D", "1", "BOB", "C1")} << 0 << "" << int(TCellLook::None)
            << QString() << QStringList{"ALL BOB"};
        QTest::newRow("whole row, nothing held: one plain REVOKE ALL")
            << Records{} << 0 << "" << int(TCellLook::None) << QString() << QStringList{"ALL"};
        // One REVOKE ALL acts for one grantor, so with several of them the row is split into
        // single privileges. They follow the column order, the login before BOB within SELECT, and
        // KX's column grant becomes an UPDATE step.
        QTest::newRow("whole row, several grantors: each privilege in each grantor's name")
            << Records{rec("S", "0", "BOB", ""), rec("I", "0", "SYSDBA", ""), rec("D", "1", "BOB", ""),
                       rec("S", "1", "SYSDBA", ""), rec("U", "0", "KX", "C1")}
            << 0 << "" << int(TCellLook::None) << QString()
            << QStringList{"SELECT", "SELECT BOB", "INSERT", "UPDATE KX", "DELETE BOB"};
    }
    void cellAccess()
    {
        QFETCH(Records, records);
        QFETCH(int, col);
        QFETCH(QString, state);
        QFETCH(int, look);
        QFETCH(QString, text);
        QFETCH(QStringList, revokes);
        // The table under test is on row 2; row 1 is there so that the last check can show that
        // records do not spill over to a neighbour.
        TPrivilegeMatrix matrix;
        matrix.SetTables({"S", "T"});
        TAccountAccess access;
        access.Load(matrix, QStringLiteral("ALICE"), QStringLiteral("SYSDBA"), records);
        // An empty Grantor stands for the login's own grant. The step is flattened to "SELECT" or
        // "SELECT BOB", so both the wording and the order are compared.
        QStringList steps;
        for (const TRevokeStep &step : access.RevokeSteps(2, col))
            steps << (step.Grantor.isEmpty() ? step.Privilege : step.Privilege + ' ' + step.Grantor);
        QCOMPARE(steps, revokes);
        // This has to come before the keyword lookup and the cell checks, which have no meaning
        // for the name cell.
        if (col == 0)
            return;
        QCOMPARE(access.Cell(2, col).State, state);
        QCOMPARE(int(access.Look(2, col)), look);
        // The empty first entry lines the keywords up with the column numbers, so that column 1
        // picks "Select".
        const QString keyword = QStringList{"", "Select", "Insert", "Update", "Delete", "References"}[col];
        QCOMPARE(access.Text(2, col, keyword), text);
        // The hint is given only when the text says more than the plain state. A semicolon marks
        // such extra parts: "Select: nadane" has none, so its hint is empty, while "Select:
        // nadane; nadał BOB" is returned whole.
        QCOMPARE(access.Hint(2, col, keyword), text.contains(';') ? text : QString());
        QCOMPARE(access.Look(1, col), TCellLook::None); // another table's row is untouched
    }

    // A role's access: its own records as a role grantee, nothing through
    // PUBLIC or other roles, nothing of an account of its name; its script
    // names it as ROLE.
    void aRolesOwnRecords()
    {
        // Each of the four records uses a different privilege, so a record taken in by mistake
        // would light up a cell of its own and show which rule failed.
        const Records records{
            TPrivilegeRecord{"T", "S", "0", "R", GranteeRole, "SYSDBA", "", TRecordSource::Own},
            TPrivilegeRecord{"T", "I", "0", "R", GranteeUser, "SYSDBA", "", TRecordSource::Own},
            TPrivilegeRecord{"T", "D", "0", "PUBLIC", GranteeUser, "SYSDBA", "", TRecordSource::Public},
            TPrivilegeRecord{"T", "U", "0", "X", GranteeRole, "SYSDBA", "", TRecordSource::Role}};
        TPrivilegeMatrix matrix;
        matrix.SetTables({"T"});
        TAccountAccess access;
        access.Load(matrix, QStringLiteral("R"), QStringLiteral("SYSDBA"), records, GranteeRole);
        QCOMPARE(access.Cell(1, 1).State, QStringLiteral("0"));
        // INSERT belongs to a user who is also called R, DELETE to PUBLIC and UPDATE to another
        // role. REFERENCES has no record at all, so every cell but SELECT must be empty.
        for (int col = 2; col <= 5; ++col)
            QCOMPARE(access.Look(1, col), TCellLook::None);
        // OwnRecords must hold only what Load accepted for the role, and the same grantee kind
        // must be passed on here, or the script would name a user.
        QCOMPARE(GrantScript(QStringLiteral("R"), QStringLiteral("SYSDBA"), {"T"}, access.OwnRecords(), GranteeRole),
                 QStringList{"GRANT SELECT ON \"T\" TO ROLE \"R\";"});
        // With the kind left out the same records are read for the user R. INSERT now shows and
        // SELECT is empty, which also proves that a second Load replaces the first and does not
        // add to it.
        access.Load(matrix, QStringLiteral("R"), QStringLiteral("SYSDBA"), records);
        QCOMPARE(access.Cell(1, 2).State, QStringLiteral("0"));
        QCOMPARE(access.Cell(1, 1).State, QString());
    }

    // Each kind of object: the privileges it takes, how statements name it,
    // and GRANT ALL / REVOKE ALL turned into its one privilege.
    void objectKinds()
    {
        // In the "takes" string position 1 is SELECT and position 6 is the shared column for
        // EXECUTE or USAGE, so "000001" is an object with that one privilege. The last entry shows
        // that an unknown code is treated as a table.
        const struct {
            const char *code;
            TObjectKind kind;
            int objectType;
            const char *takes; // columns 1..6
            const char *grantAll, *revokeAll;
        } kinds[] = {
            {"T", TObjectKind::Table, ObjectRelation, "111110", "GRANT ALL ON \"O\"\"1\" TO USER \"U\"",
             "REVOKE ALL ON \"O\"\"1\" FROM USER \"U\""},
            {"V", TObjectKind::View, ObjectRelation, "111110", "GRANT ALL ON \"O\"\"1\" TO USER \"U\"",
             "REVOKE ALL ON \"O\"\"1\" FROM USER \"U\""},
            {"P", TObjectKind::Procedure, ObjectProcedure, "000001",
             "GRANT EXECUTE ON PROCEDURE \"O\"\"1\" TO USER \"U\"", "REVOKE EXECUTE ON PROCEDURE \"O\"\"1\" FROM USER \"U\""},
            {"F", TObjectKind::Function, ObjectFunction, "000001", "GRANT EXECUTE ON FUNCTION \"O\"\"1\" TO USER \"U\"",
             "REVOKE EXECUTE ON FUNCTION \"O\"\"1\" FROM USER \"U\""},
            {"K", TObjectKind::Package, ObjectPackage, "000001", "GRANT EXECUTE ON PACKAGE \"O\"\"1\" TO USER \"U\"",
             "REVOKE EXECUTE ON PACKAGE \"O\"\"1\" FROM USER \"U\""},
            {"S", TObjectKind::Sequence, ObjectSequence, "000001", "GRANT USAGE ON SEQUENCE \"O\"\"1\" TO USER \"U\"",
             "REVOKE USAGE ON SEQUENCE \"O\"\"1\" FROM USER \"U\""},
            {"E", TObjectKind::Exception, ObjectException, "000001",
             "GRANT USAGE ON EXCEPTION \"O\"\"1\" TO USER \"U\"", "REVOKE USAGE ON EXCEPTION \"O\"\"1\" FROM USER \"U\""},
            {"?", TObjectKind::Table, ObjectRelation, "111110", "GRANT ALL ON \"O\"\"1\" TO USER \"U\"",
             "REVOKE ALL ON \"O\"\"1\" FROM USER \"U\""},
        };
        for (const auto &k : kinds) {
            // The kind comes from the letter code, as in the table above, and the quote in the
            // name O"1 makes each expected statement check the quoting too.
            const TMatrixObject object{QStringLiteral("O\"1"), TMatrixObject::KindFromCode(QString::fromLatin1(k.code))};
            QCOMPARE(object.Kind, k.kind);
            QCOMPARE(object.ObjectType(), k.objectType);
            QString takes;
            for (int col = 1; col <= MatrixColumnCount; ++col)
                takes += object.Takes(col) ? '1' : '0';
            QCOMPARE(takes, QString::fromLatin1(k.takes));
            // The name cell and the column past the last one take nothing, so a caller can ask
            // about an index outside the range and get false.
            QVERIFY(!object.Takes(0) && !object.Takes(MatrixColumnCount + 1));
            // This form takes the object instead of a bare name, so the same template text can
            // become EXECUTE ON PROCEDURE or USAGE ON SEQUENCE. The ALL of the template is kept
            // only for tables and views.
            QCOMPARE(FillTemplate(QStringLiteral("GRANT ALL ON <TABLENAME> TO <USERNAME>"), object, QStringLiteral("U")),
                     QString::fromLatin1(k.grantAll));
            QCOMPARE(FillTemplate(QStringLiteral("REVOKE ALL ON <TABLENAME> FROM <USERNAME>"), object, QStringLiteral("U")),
                     QString::fromLatin1(k.revokeAll));
        }
    }

    // Records land on the row of their own object type; on other kinds the
    // last column holds EXECUTE or USAGE, and the rest does not apply.
    void objectsInTheMatrix()
    {
        // T is on the list twice, as a table on row 1 and as a function on row 3, so a lookup by
        // name alone could not tell the two apart.
        TPrivilegeMatrix matrix;
        matrix.SetObjects({{"T", TObjectKind::Table},
                           {"V", TObjectKind::View},
                           {"T", TObjectKind::Function},
                           {"P", TObjectKind::Procedure},
                           {"S", TObjectKind::Sequence}});
        // With no type given the lookup means a relation and finds the table. Asking for a
        // function T gives row 3, and for a procedure T gives 0, since the type must match as
        // strictly as the name.
        QCOMPARE(matrix.FindRow("T"), 1);
        QCOMPARE(matrix.FindRow("T", ObjectFunction), 3);
        QCOMPARE(matrix.FindRow("T", ObjectProcedure), 0);
        QCOMPARE(matrix.FindRow("s", ObjectSequence), 0);
        QCOMPARE(matrix.FindRow("S", ObjectSequence), 5);
        // Views count as tables here, while the function, the procedure and the sequence are left
        // out.
        QCOMPARE(matrix.Tables(), (QStringList{"T", "V"}));
        auto own = [](const char *object, const char *code, const char *option, int type, const char *grantor = "SYSDBA") {
            return TPrivilegeRecord{object, code, option, "U", GranteeUser, grantor, "", TRecordSource::Own, type};
        };
        TAccountAccess access;
        // P has two grantors of EXECUTE for the checks on text and revokes below. The two
        // misplaced records must have no effect on the cells or on the steps.
        access.Load(matrix, "U", "SYSDBA",
                    {own("T", "S", "0", ObjectRelation), own("T", "X", "1", ObjectFunction),
                     own("P", "X", "0", ObjectProcedure), own("P", "X", "0", ObjectProcedure, "BOB"),
                     own("S", "G", "0", ObjectSequence),
                     // Out of place: EXECUTE on a table, USAGE on a procedure.
                     own("V", "X", "0", ObjectRelation), own("P", "G", "0", ObjectProcedure)});
        QStringList shown;
        // A dot is a cell that does not apply to the kind of object, and a dash is one that
        // applies but is not held. The two have to stay apart, because only the second can be
        // granted.
        for (int row = 1; row <= matrix.RowCount(); ++row) {
            QString line;
            for (int col = 1; col <= MatrixColumnCount; ++col)
                line += !access.Applies(row, col) ? QStringLiteral(".")
                        : access.Cell(row, col).State.isEmpty() ? QStringLiteral("-")
                                                               : access.Cell(row, col).State;
            shown << line;
        }
        // Row 2 keeps its dot in the last column in spite of the EXECUTE record on the view. Row 3
        // shows the function's option as 1, and row 1 shows only the SELECT of the table with the
        // same name.
        QCOMPARE(shown, (QStringList{"0----.", "-----.", ".....1", ".....0", ".....0"}));
        // Text and hint are the same here: a cell that does not apply explains itself in the hint
        // although the text has no semicolon.
        QCOMPARE(access.Text(4, 1, "Select"), QStringLiteral("Select: nie dotyczy procedur"));
        QCOMPARE(access.Hint(4, 1, "Select"), QStringLiteral("Select: nie dotyczy procedur"));
        // The sixth column has one caption for two privileges. Keyword narrows it to the word that
        // fits the row: Execute for the procedure, Usage for the sequence.
        QCOMPARE(access.Keyword(4, ExecuteColumn, "Execute/Usage"), QStringLiteral("Execute"));
        QCOMPARE(access.Keyword(5, ExecuteColumn, "Execute/Usage"), QStringLiteral("Usage"));
        QCOMPARE(access.Text(4, ExecuteColumn, "Execute"), QStringLiteral("Execute: nadane; nadał BOB"));
        // The name cell of a one-privilege row revokes that privilege from each grantor.
        QCOMPARE(access.RevokeSteps(4, 0), (std::vector<TRevokeStep>{{"EXECUTE", ""}, {"EXECUTE", "BOB"}}));
        QCOMPARE(access.RevokeSteps(5, ExecuteColumn), (std::vector<TRevokeStep>{{"USAGE", ""}}));
        // Only SYSDBA's SELECT lies on the table's row, so one plain ALL is enough. The EXECUTE on
        // the function T belongs to row 3 and plays no part.
        QCOMPARE(access.RevokeSteps(1, 0), (std::vector<TRevokeStep>{{"ALL", ""}}));
    }

    // Every role of the database with what the account's own M records give:
    // the admin option (stored as 2) shown as the grant option is, each grantor.
    void roleMemberships()
    {
        // The object type has to be ObjectRole, and the option is passed as it is stored, "0" or
        // "2".
        auto m = [](const char *role, const char *option, const char *grantor) {
            return TPrivilegeRecord{role, "M", option, "U", GranteeUser, grantor, "", TRecordSource::Own, ObjectRole};
        };
        // The names are given out of order, and GONE is not among them although the account has a
        // record for it. Such a membership must still be listed, or it could not be seen and
        // revoked.
        const std::vector<TRoleMembership> memberships =
            RoleMemberships({"RDB$ADMIN", "R2", "R1", "R3"},
                            {m("R1", "0", "SYSDBA"), m("R2", "2", "BOB"), m("R2", "0", "SYSDBA"), m("GONE", "0", "SYSDBA")});
        QStringList shown;
        for (const TRoleMembership &ms : memberships)
            shown << MembershipText(ms, "SYSDBA");
        // The list is sorted by name, which the numbered checks below rely on: R2 is at index 2,
        // R3 at 3 and RDB$ADMIN at 4. For R2 both grantors are named because their options differ.
        QCOMPARE(shown, (QStringList{"GONE: posiadana", "R1: posiadana",
                                     "R2: posiadana z opcją administratora; nadał BOB z opcją administratora; nadał "
                                     "SYSDBA bez opcji administratora",
                                     "R3: nie posiadana", "RDB$ADMIN: nie posiadana"}));
        // BOB's stored 2 becomes the state 1, the value that a grant option has in the matrix, and
        // it wins over SYSDBA's 0.
        QCOMPARE(memberships[2].State, QStringLiteral("1"));
        // R2 is held, so the toggle revokes it from both grantors, the login's grant first. The
        // option asked for with true has no influence on a revoke.
        QCOMPARE(MembershipToggle(memberships[2], "U", "SYSDBA", true),
                 (QStringList{"REVOKE \"R2\" FROM USER \"U\"", "REVOKE \"R2\" FROM USER \"U\" GRANTED BY \"BOB\""}));
        QCOMPARE(MembershipToggle(memberships[3], "U\"x", "SYSDBA", false), QStringList{"GRANT \"R3\" TO USER \"U\"\"x\""});
        // RDB$ADMIN is not held, so the same flag now matters and adds WITH ADMIN OPTION.
        QCOMPARE(MembershipToggle(memberships[4], "U", "SYSDBA", true),
                 QStringList{"GRANT \"RDB$ADMIN\" TO USER \"U\" WITH ADMIN OPTION"});
    }

    void roleNames()
    {
        // A new role must differ from the existing roles and also from the accounts. The
        // comparison is exact, so "kadry" and "anna" are accepted beside KADRY and ANNA.
        const QStringList roles{"KADRY", "Rola ż", "RDB$ADMIN"}, accounts{"ANNA", "łukasz"};
        const struct {
            const char *typed, *problemStart;
        } cases[] = {{"", "Podaj"},         {"   ", "Podaj"},         {"KADRY  ", "Rola „KADRY”"},
                     {"Rola ż", "Rola „Rola ż”"}, {"RDB$ADMIN", "Rola „RDB$ADMIN”"}, {"ANNA", "Na serwerze jest konto „ANNA”"},
                     {"łukasz", "Na serwerze"},   {"kadry", ""},            {" Nowa \"rola\" ż", ""}, {"anna", ""}};
        // The typed text goes through RoleName first, so "KADRY  " loses its padding and is
        // recognised as taken, and a name of blanks alone counts as empty. An empty expected start
        // means that there must be no problem at all.
        for (const auto &c : cases) {
            const QString problem = RoleNameProblem(RoleName(QString::fromUtf8(c.typed)), roles, accounts);
            QVERIFY2(QString::fromUtf8(c.problemStart).isEmpty() ? problem.isEmpty()
                                                                 : problem.startsWith(QString::fromUtf8(c.problemStart)),
                     c.typed);
        }
        // Only the blanks at the end are dropped. The leading one is part of a delimited name and
        // has to reach the statement.
        QCOMPARE(RoleName(" a b  "), QStringLiteral(" a b"));
        // The statements name the role as a delimited identifier, quotes doubled.
        const QString hostile = QString::fromUtf8(" Nowa \"rola\" ż");
        QCOMPARE(CreateRoleStatement(hostile), QString::fromUtf8("CREATE ROLE \" Nowa \"\"rola\"\" ż\""));
        QCOMPARE(DropRoleStatement(hostile), QString::fromUtf8("DROP ROLE \" Nowa \"\"rola\"\" ż\""));
    }

    // Part of a name, letter case ignored in every alphabet.
    void nameFilter()
    {
        // The last of the four names is a null string: it shows while there is no filter text and
        // matches none of the texts tried.
        TNameFilter filter;
        filter.SetNames({QString::fromUtf8("Żółw"), QStringLiteral("KOT"), QString::fromUtf8("zakład ż"), QString()});
        // Each digit answers for one name in order. "ż" gives "1010" because it is found in "Żółw"
        // and "zakład ż", and "d ż" shows that a blank is matched like any other character.
        const struct {
            const char *text, *shown;
        } cases[] = {{"", "1111"}, {"ż", "1010"}, {"Ż", "1010"}, {"ÓŁ", "1000"}, {"kot", "0100"},
                     {"a", "0010"}, {"x", "0000"}, {"d ż", "0010"}};
        for (const auto &c : cases) {
            filter.SetText(QString::fromUtf8(c.text));
            QString shown;
            for (int i = 0; i < 4; ++i)
                shown += filter.Shows(i) ? '1' : '0';
            QCOMPARE(shown, QString::fromLatin1(c.shown));
            // The filter counts as active exactly when its text is not empty; the first byte of
            // the literal tells which case this is.
            QCOMPARE(filter.Active(), *c.text != 0);
        }
        // An index outside the list is not shown, on either side, so a caller needs no range check
        // of its own.
        QVERIFY(!filter.Shows(-1) && !filter.Shows(4));
        // New names under a text already typed are matched, not the old ones.
        filter.SetText(QString::fromUtf8("ż"));
        // The text "ż" stays in force over the change. Index 0 was "Żółw" and matched, but is now
        // "KOT" and must not. Index 2 was a match as well and now lies past the end.
        filter.SetNames({QStringLiteral("KOT"), QString::fromUtf8("Żaba")});
        QVERIFY(!filter.Shows(0) && filter.Shows(1) && !filter.Shows(2));
        // Names from a source: asked for only once a text needs them, each
        // once, and matched as a list of the same names would be.
        const QStringList names{QStringLiteral("KOT"), QString::fromUtf8("Żaba"), QString::fromUtf8("żuraw")};
        int asked = 0;
        filter.SetText(QString());
        // The source is a function, so the filter needs the count in advance to answer for the
        // range without fetching a name. The lambda refers to the local list and counter, which
        // outlive its use here.
        filter.SetNames(static_cast<int>(names.size()), [&](int i) {
            ++asked;
            return names[i];
        });
        // With an empty text each index in range shows without its name being known, so the
        // counter must still be 0.
        QVERIFY(filter.Shows(0) && filter.Shows(2) && !filter.Shows(3));
        QCOMPARE(asked, 0);
        // The first real text makes the filter fetch the names. "Ż" finds both "Żaba" and "żuraw",
        // so letter case is ignored here just as with a list.
        filter.SetText(QString::fromUtf8("Ż"));
        QVERIFY(!filter.Shows(0) && filter.Shows(1) && filter.Shows(2) && !filter.Shows(3) && !filter.Shows(-1));
        filter.SetText(QStringLiteral("kot"));
        QVERIFY(filter.Shows(0) && !filter.Shows(1));
        // Three names and two texts give three calls, not six: names fetched for "Ż" are kept and
        // used again for "kot".
        QCOMPARE(asked, 3);
        QCOMPARE(filter.Count(), 3);
    }

    // RFC 4180 quoting, and text a spreadsheet would run kept as text.
    void csvField()
    {
        // A first character of =, +, -, @ or tab gets an apostrophe in front, and the field is
        // then quoted. In "a=b" the sign is not first, so nothing changes. Both rules can meet:
        // =a,"b" becomes "'=a,""b""" with the inner quotes doubled.
        const struct {
            const char *value, *field;
        } cases[] = {{"T", "T"},           {"", ""},
                     {"a,b", "\"a,b\""},     {"x\"y", "\"x\"\"y\""},
                     {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""},
                     {"=1+1", "\"'=1+1\""}, {"+1", "\"'+1\""},
                     {"-1", "\"'-1\""},     {"@x", "\"'@x\""},
                     {"\tx", "\"'\tx\""},   {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
                     {"a=b", "a=b"},       {"Żółć", "Żółć"}};
        for (const auto &c : cases)
            QCOMPARE(CsvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.field));
        // A role as grantee, a view as object and the option set, so that the line shows the words
        // for each. The column name is empty and must still leave its place between two commas,
        // and the line ends with CR and LF.
        const TReportRecord r{"=X", GranteeRole, "T,1", ObjectRelation, true, "S", "", "1", "SYSDBA"};
        QCOMPARE(CsvLine(r), QStringLiteral("\"'=X\",rola,\"T,1\",widok,SELECT,,tak,SYSDBA\r\n"));
    }

    // The events of a table's trigger, from RDB$TRIGGER_TYPE: one, or several.
    void triggerPrivileges_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("letters");
        // Firebird stores the type minus one as packed parts: one bit for before or after, then
        // two bits for each event, 1 insert, 2 update, 3 delete. For 17, 18 is 16 + 2: the first
        // event is 1 and the second is 2, so "IU". Types 17 and 18 differ only in timing and give
        // the same letters. 8192, 16385 and 0 must give none.
        const std::pair<int, const char *> cases[] = {{1, "I"},    {2, "I"},    {3, "U"},     {4, "U"},   {5, "D"},
                                                      {6, "D"},    {17, "IU"},  {18, "IU"},   {25, "ID"}, {26, "ID"},
                                                      {27, "UD"},  {28, "UD"},  {113, "IUD"}, {114, "IUD"},
                                                      {8192, ""},  {16385, ""}, {0, ""}};
        // The number itself names the data row, so a failure tells which type was read wrongly.
        for (const auto &[type, letters] : cases)
            QTest::newRow(QByteArray::number(type)) << type << QString::fromLatin1(letters);
    }
    void triggerPrivileges()
    {
        QFETCH(int, type);
        QFETCH(QString, letters);
        QCOMPARE(TriggerPrivileges(type), letters);
    }
};

// Runs the tests without creating an application object, so code called from here must not need a
// window or an event loop.
QTEST_APPLESS_MAIN(PrivilegeRulesTest)
#include "tst_privilegerules.moc"
