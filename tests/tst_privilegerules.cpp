// The matrix's rules on their own: cell states, toggle statements, templates,
// names, the record-to-row lookup and the script of an account's privileges.
#include "privileges/PrivilegeRules.h"
#include <QtTest>

using Records = std::vector<TPrivilegeRecord>;
Q_DECLARE_METATYPE(Records)

class PrivilegeRulesTest : public QObject {
    Q_OBJECT
private slots:
    void cellStateAndColumn()
    {
        const struct {
            const char *text;
            int state;
        } states[] = {{"", -1}, {"0", 0}, {"1", 1}, {"x", -1}, {"2", 2}};
        for (const auto &c : states)
            QCOMPARE(CellState(QString::fromLatin1(c.text)), c.state);
        const struct {
            const char *code;
            int column;
        } columns[] = {{"S", 1}, {"I", 2}, {"U", 3}, {"D", 4}, {"R", 5}, {"X", 0}, {"M", 0}, {"", 0}, {"SI", 0}, {"s", 0}};
        for (const auto &c : columns)
            QCOMPARE(PrivilegeColumn(QString::fromLatin1(c.code)), c.column);
    }

    void toggleTemplate_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("grantOption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("grant") << "Select" << false << -1 << false << "GRANT select ON <TABLENAME> TO <USERNAME>";
        QTest::newRow("grant with option")
            << "References" << false << -1 << true << "GRANT references ON <TABLENAME> TO <USERNAME> WITH GRANT OPTION";
        QTest::newRow("revoke held") << "Update" << false << 0 << true << "REVOKE update ON <TABLENAME> FROM <USERNAME>";
        QTest::newRow("revoke held with option")
            << "Delete" << false << 1 << false << "REVOKE delete ON <TABLENAME> FROM <USERNAME>";
        QTest::newRow("table column grants all")
            << "Tabela" << true << -1 << true << "GRANT ALL ON <TABLENAME> TO <USERNAME> WITH GRANT OPTION";
        QTest::newRow("table column revokes all")
            << "Tabela" << true << 0 << false << "REVOKE ALL ON <TABLENAME> FROM <USERNAME>";
        QTest::newRow("a number other than 0 or 1 is held")
            << "Insert" << false << 7 << false << "REVOKE insert ON <TABLENAME> FROM <USERNAME>";
    }
    void toggleTemplate()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, all);
        QFETCH(int, state);
        QFETCH(bool, grantOption);
        QFETCH(QString, expected);
        QCOMPARE(ToggleTemplate(keyword, all, state, grantOption), expected);
    }

    void fillTemplate_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "GRANT ALL ON <TABLENAME> TO <USERNAME>" << "T1" << "ALICE"
                               << "GRANT ALL ON \"T1\" TO \"ALICE\"";
        QTest::newRow("quotes doubled") << "<TABLENAME>|<USERNAME>" << "a\"b" << "\"" << "\"a\"\"b\"|\"\"\"\"";
        QTest::newRow("placeholder inside a name")
            << "<USERNAME> <TABLENAME>" << "<USERNAME>" << "<TABLENAME>" << "\"<TABLENAME>\" \"<USERNAME>\"";
        QTest::newRow("every occurrence") << "<TABLENAME><TABLENAME>" << "x" << "u" << "\"x\"\"x\"";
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

    void withoutPadding()
    {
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
        QTest::newRow("exact, lower of two case twins") << "ABC" << 2;
        QTest::newRow("exact, upper twin") << "Abc" << 1;
        QTest::newRow("no exact match: first ignoring case") << "abc" << 1;
        QTest::newRow("exact beats an earlier case match") << "x" << 5;
        QTest::newRow("case-insensitive, single") << "ABC2" << 3;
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
        matrix.Clear();
        QCOMPARE(matrix.FindRow(table), 0);
    }

    void recordsToStates_data()
    {
        QTest::addColumn<Records>("records");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("none") << Records{} << QStringList{"-----", "-----"};
        QTest::newRow("one each") << Records{{"T1", "S", "0"}, {"T2", "R", "1"}}
                                  << QStringList{"0----", "----1"};
        QTest::newRow("grant option wins, either order")
            << Records{{"T1", "S", "1"}, {"T1", "S", "0"}, {"T2", "U", "0"}, {"T2", "U", "1"}}
            << QStringList{"1----", "--1--"};
        QTest::newRow("other privileges and tables skipped")
            << Records{{"T1", "X", "0"}, {"T1", "M", "0"}, {"NOPE", "S", "0"}, {"", "S", "0"}}
            << QStringList{"-----", "-----"};
        QTest::newRow("case-insensitive match") << Records{{"t2", "D", "0"}} << QStringList{"-----", "---0-"};
    }
    void recordsToStates()
    {
        QFETCH(Records, records);
        QFETCH(QStringList, states);
        TPrivilegeMatrix matrix;
        matrix.SetTables({"T1", "T2"});
        const std::vector<QString> cells = matrix.States(records);
        QStringList shown;
        for (int row = 0; row < matrix.RowCount(); ++row) {
            QString line;
            for (int col = 0; col < PrivilegeColumnCount; ++col) {
                const QString &cell = cells[static_cast<size_t>(row * PrivilegeColumnCount + col)];
                line += cell.isEmpty() ? QStringLiteral("-") : cell;
            }
            shown << line;
        }
        QCOMPARE(shown, states);
    }

    void grantScript()
    {
        const QStringList keywords{"Select", "Insert", "Update", "Delete", "References"};
        const std::vector<QString> states{"0", "", "1", "", "",  //
                                          "", "", "", "", "",    //
                                          "1", "1", "0", "0", "0"};
        QCOMPARE(GrantScript(QStringLiteral("U\"1"), {"A", "B", "C d"}, keywords, states),
                 (QStringList{"GRANT select ON \"A\" TO \"U\"\"1\";",
                              "GRANT update ON \"A\" TO \"U\"\"1\" WITH GRANT OPTION;",
                              "GRANT select ON \"C d\" TO \"U\"\"1\" WITH GRANT OPTION;",
                              "GRANT insert ON \"C d\" TO \"U\"\"1\" WITH GRANT OPTION;",
                              "GRANT update ON \"C d\" TO \"U\"\"1\";", "GRANT delete ON \"C d\" TO \"U\"\"1\";",
                              "GRANT references ON \"C d\" TO \"U\"\"1\";"}));
    }
};

QTEST_APPLESS_MAIN(PrivilegeRulesTest)
#include "tst_privilegerules.moc"
