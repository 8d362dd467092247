// The grantee list on its own: which rows it lists and in which order, each
// kind's words, tag and statement clause, and what a grantee of code or
// PUBLIC holds and may be given.
#include "accounts/AccountFootprint.h"
#include "privileges/GranteeList.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/ReportRules.h"
#include <QtTest>

Q_DECLARE_METATYPE(TGranteeKind)

namespace {

TPrivilegeRecord Rec(const char *table, const char *code, const char *grantee, int type, TRecordSource source,
                     const char *grantor = "SYSDBA", const char *field = "", int objectType = ObjectRelation)
{
    return TPrivilegeRecord{table, code, "0", grantee, type, grantor, field, source, objectType};
}

TAccount Account(const char *name, bool active = true)
{
    TAccount a;
    a.UserName = QString::fromUtf8(name);
    a.Active = active;
    return a;
}

} // namespace

class GranteeListTest : public QObject {
    Q_OBJECT

private slots:
    // Each kind: its RDB$USER_TYPE, its words, its tag and what Firebird 3 lets it hold.
    void everyKindHasItsWords_data()
    {
        QTest::addColumn<TGranteeKind>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("clause");
        QTest::addColumn<bool>("grantOption");
        QTest::addColumn<bool>("roles");
        QTest::addColumn<bool>("everything");
        const struct {
            const char *row;
            TGranteeKind kind;
            int type;
            const char *spoken, *tag, *clause;
            bool grantOption, roles, everything;
        } kinds[] = {
            {"account", TGranteeKind::Account, 8, "P \"q\" ż", "", "USER \"P \"\"q\"\" ż\"", true, true, false},
            {"role", TGranteeKind::Role, 13, "rola P \"q\" ż", "R", "ROLE \"P \"\"q\"\" ż\"", true, false, false},
            {"procedure", TGranteeKind::Procedure, 5, "procedura P \"q\" ż", "proc", "PROCEDURE \"P \"\"q\"\" ż\"",
             false, false, true},
            {"function", TGranteeKind::Function, 15, "funkcja P \"q\" ż", "fun", "FUNCTION \"P \"\"q\"\" ż\"", false,
             false, true},
            {"package", TGranteeKind::Package, 18, "pakiet P \"q\" ż", "pakiet", "PACKAGE \"P \"\"q\"\" ż\"", false,
             false, true},
            {"trigger", TGranteeKind::Trigger, 2, "wyzwalacz P \"q\" ż", "wyzw", "TRIGGER \"P \"\"q\"\" ż\"", false,
             false, true},
            {"view", TGranteeKind::View, 1, "widok P \"q\" ż", "widok", "VIEW \"P \"\"q\"\" ż\"", false, false, true},
            {"leftover", TGranteeKind::Leftover, 8, "P \"q\" ż", "", "USER \"P \"\"q\"\" ż\"", true, true, true},
            {"unknown", TGranteeKind::Unknown, 8, "P \"q\" ż", "", "USER \"P \"\"q\"\" ż\"", true, true, false},
        };
        for (const auto &k : kinds)
            QTest::newRow(k.row) << k.kind << k.type << QString::fromUtf8(k.spoken) << QString::fromUtf8(k.tag)
                                 << QString::fromUtf8(k.clause) << k.grantOption << k.roles << k.everything;
    }
    void everyKindHasItsWords()
    {
        QFETCH(TGranteeKind, kind);
        QFETCH(int, type);
        QFETCH(QString, spoken);
        QFETCH(QString, tag);
        QFETCH(QString, clause);
        QFETCH(bool, grantOption);
        QFETCH(bool, roles);
        QFETCH(bool, everything);
        const TGrantee g{QString::fromUtf8("P \"q\" ż"), kind};
        QCOMPARE(g.Type(), type);
        QCOMPARE(GranteeSpoken(g), spoken);
        QCOMPARE(GranteeTag(g), tag);
        QCOMPARE(GranteeClause(g.Name, g.Type()), clause);
        QCOMPARE(TakesGrantOption(g), grantOption);
        QCOMPARE(TakesRoles(g), roles);
        QCOMPARE(RevokesEverything(g), everything);
        // The records' type gives the kind back for code; any other type is no code.
        QCOMPARE(CodeGranteeKind(type), g.IsCode() ? kind : TGranteeKind::Account);
    }

    // PUBLIC is everyone: named bare, may hold the grant option and roles,
    // and is never emptied at once (its system grants would go too).
    void publicIsEveryone()
    {
        const TGrantee p{QStringLiteral("PUBLIC"), TGranteeKind::Public};
        QCOMPARE(p.Type(), GranteeUser);
        QCOMPARE(GranteeClause(p.Name, p.Type()), QStringLiteral("PUBLIC"));
        QVERIFY(TakesGrantOption(p));
        QVERIFY(TakesRoles(p));
        QVERIFY(!RevokesEverything(p));
        QCOMPARE(RevokeEverythingStatement(QStringLiteral("P_X"), GranteeProcedure),
                 QStringLiteral("REVOKE ALL ON ALL FROM PROCEDURE \"P_X\""));
    }

    // Roles, PUBLIC, the code by kind (procedures, functions, packages,
    // triggers, views), code whose object is gone, then names without an account.
    void extraGrantees()
    {
        const std::vector<TCodeGrantee> code{
            {"V_B", GranteeView, true},        {"P_RAPORT", GranteeProcedure, true},
            {"P_RAPORT", GranteeProcedure, false}, {"TR_LOG", GranteeTrigger, true},
            {"P_STARA", GranteeProcedure, false},  {"PK", GranteePackage, true},
            {"F1", GranteeFunction, true},     {"A_PROC", GranteeProcedure, true},
            {"V_A", GranteeView, true},        {"TR_STARY", GranteeTrigger, false},
        };
        const std::vector<TGrantee> rows =
            ExtraGrantees({"RDB$ADMIN", "ZRola", "KSIEGOWOSC", "Rola ż"}, {"ALICE", "ZOMBIE", "PUBLIC", "KSIEGOWOSC"},
                          {"ALICE", "KSIEGOWOSC"}, true, code, true);
        const std::vector<TGrantee> expected{
            {"KSIEGOWOSC", TGranteeKind::Role},     {"Rola ż", TGranteeKind::Role},
            {"ZRola", TGranteeKind::Role},          {"PUBLIC", TGranteeKind::Public},
            {"A_PROC", TGranteeKind::Procedure},    {"P_RAPORT", TGranteeKind::Procedure},
            {"F1", TGranteeKind::Function},         {"PK", TGranteeKind::Package},
            {"TR_LOG", TGranteeKind::Trigger},      {"V_A", TGranteeKind::View},
            {"V_B", TGranteeKind::View},            {"P_STARA", TGranteeKind::Procedure, true},
            {"TR_STARY", TGranteeKind::Trigger, true}, {"ZOMBIE", TGranteeKind::Leftover},
        };
        QCOMPARE(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i] == expected[i], qPrintable(QString::number(i) + ' ' + rows[i].Name));
        QCOMPARE(rows[0].Type(), GranteeRole);
        QCOMPARE(rows[11].Type(), GranteeProcedure);
        QCOMPARE(rows[13].Type(), GranteeUser);
        QVERIFY(ExtraGrantees({}, {}, {}).empty());
        // Where the login sees only some accounts, a name without one is unknown.
        QCOMPARE(ExtraGrantees({}, {"ZOMBIE"}, {}, false).at(0).Kind, TGranteeKind::Unknown);
    }

    void leftoverGrantees()
    {
        QCOMPARE(LeftoverGrantees({"SYSDBA", "ZOMBIE", "PUBLIC", "jan", "ZOMBIE", "ALICE"}, {"SYSDBA", "ALICE", "JAN"}),
                 (QStringList{"ZOMBIE", "jan"}));
        QCOMPARE(LeftoverGrantees({"SYSDBA"}, {"SYSDBA"}), QStringList());
    }

    // The list's rows: the accounts (a blank row when there are none), then
    // the database's, each found again by name and kind, with its hint and look.
    void theListsRows()
    {
        TGranteeList list;
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Grantee(1).Name, QString());
        list.SetExtra({{"P_RAPORT", TGranteeKind::Procedure}});
        QCOMPARE(list.Grantee(2).Name, QStringLiteral("P_RAPORT"));
        list.SetAccounts({Account("ALICE"), Account("NIEAKT", false), Account("P_RAPORT")});
        QCOMPARE(list.Count(), 3); // new accounts: the database's rows are read again
        list.SetExtra({{"KADRY", TGranteeKind::Role},
                       {"PUBLIC", TGranteeKind::Public},
                       {"P_RAPORT", TGranteeKind::Procedure},
                       {"ZOMBIE", TGranteeKind::Leftover},
                       {"P_STARA", TGranteeKind::Procedure, true}});
        QCOMPARE(list.Names(), (QStringList{"ALICE", "NIEAKT", "P_RAPORT", "KADRY", "PUBLIC", "P_RAPORT", "ZOMBIE",
                                            "P_STARA"}));
        QCOMPARE(list.AccountNames(), (QStringList{"ALICE", "NIEAKT", "P_RAPORT"}));
        // An account and a procedure of one name are two rows.
        QCOMPARE(list.Find({"P_RAPORT", TGranteeKind::Account}), 3);
        QCOMPARE(list.Find({"P_RAPORT", TGranteeKind::Procedure}), 6);
        QCOMPARE(list.Find({"P_STARA", TGranteeKind::Procedure}), 0);
        QCOMPARE(list.Find({"P_STARA", TGranteeKind::Procedure, true}), 8);
        QVERIFY(list.Account(6) == nullptr);
        QCOMPARE(list.Account(2)->UserName, QStringLiteral("NIEAKT"));
        QCOMPARE(list.Grantee(9).Name, QString());
        // The text each row shows, as the grid draws it: nothing outside the list.
        for (int row = 1; row <= list.Count(); ++row)
            QCOMPARE(list.Name(row), list.Names().at(row - 1));
        QVERIFY(list.Name(0).isEmpty() && list.Name(9).isEmpty() && TGranteeList().Name(1).isEmpty());
        const struct {
            int row;
            TGranteeList::TLook look;
            const char *hint;
        } rows[] = {
            {1, TGranteeList::TLook::Plain, ""},
            {2, TGranteeList::TLook::Inactive, "konto nieaktywne"},
            {4, TGranteeList::TLook::Role, "rola:"},
            {5, TGranteeList::TLook::Marked, "PUBLIC to wszyscy"},
            {6, TGranteeList::TLook::Code, "obiekt bazy"},
            {7, TGranteeList::TLook::Faded, "brak konta"},
            {8, TGranteeList::TLook::Faded, "obiektu już nie ma"},
        };
        for (const auto &r : rows) {
            QCOMPARE(int(list.Look(r.row)), int(r.look));
            const QString hint = list.Hint(r.row, false);
            QVERIFY2(*r.hint ? hint.startsWith(QString::fromUtf8(r.hint)) : hint.isEmpty(), qPrintable(hint));
        }
        QVERIFY(list.Hint(7, true).contains(QStringLiteral("nieaktywne")));
        // A grant left by a procedure that is gone: no REVOKE can name it.
        QVERIFY(RevokesEverything(list.Grantee(6)));
        QVERIFY(!RevokesEverything(list.Grantee(8)));
    }

    // A procedure holds its own records, of its own kind; it reaches what
    // PUBLIC holds, never a role's or an account's of the same name; it takes
    // no grant option, and its statements name it as a procedure.
    void aProcedureHoldsItsOwn()
    {
        TPrivilegeMatrix matrix;
        matrix.SetObjects({{"T", TObjectKind::Table}, {"K", TObjectKind::Table}, {"P2", TObjectKind::Procedure}});
        const std::vector<TPrivilegeRecord> records{
            Rec("K", "S", "PUBLIC", GranteeUser, TRecordSource::Public),
            Rec("K", "D", "KADRY", GranteeRole, TRecordSource::Role),
            Rec("K", "I", "P_R", GranteeUser, TRecordSource::Own), // an account of the same name
            Rec("P2", "X", "P_R", GranteeProcedure, TRecordSource::Own, "SYSDBA", "", ObjectProcedure),
            Rec("T", "S", "P_R", GranteeProcedure, TRecordSource::Own),
            Rec("T", "U", "P_R", GranteeProcedure, TRecordSource::Own, "BOB"),
            Rec("T", "R", "P_R", GranteeProcedure, TRecordSource::Own, "SYSDBA", "C1"),
        };
        TAccountAccess access;
        access.Load(matrix, "P_R", "SYSDBA", records, GranteeProcedure);
        QCOMPARE(access.Cell(1, 1).State, QStringLiteral("0"));
        QCOMPARE(access.Look(1, 5), TCellLook::HeldOnColumns);
        QCOMPARE(access.Look(2, 1), TCellLook::Inherited);
        QCOMPARE(access.Cell(2, 1).Through, QStringList{"PUBLIC"});
        QCOMPARE(access.Look(2, 2), TCellLook::None);
        QCOMPARE(access.Look(2, 4), TCellLook::None);
        QCOMPARE(access.Cell(3, ExecuteColumn).State, QStringLiteral("0"));
        QCOMPARE(access.OwnRecords().size(), size_t(4));
        // Asked for the grant option, the statement goes without it: Firebird refuses it to code.
        QCOMPARE(access.ToggleStatements(2, 2, true), QStringList{"GRANT INSERT ON \"K\" TO PROCEDURE \"P_R\""});
        QCOMPARE(access.RowStatements(2, TAccountAccess::TRowAct::GrantAllWithOption),
                 QStringList{"GRANT ALL ON \"K\" TO PROCEDURE \"P_R\""});
        QCOMPARE(access.ToggleStatements(1, 3, false),
                 QStringList{"REVOKE UPDATE ON \"T\" FROM PROCEDURE \"P_R\" GRANTED BY \"BOB\""});
        QCOMPARE(access.ToggleStatements(3, 0, false),
                 QStringList{"REVOKE EXECUTE ON PROCEDURE \"P2\" FROM PROCEDURE \"P_R\""});
        QCOMPARE(access.RowStatements(1, TAccountAccess::TRowAct::RevokeAll),
                 (QStringList{"REVOKE SELECT ON \"T\" FROM PROCEDURE \"P_R\"",
                              "REVOKE UPDATE ON \"T\" FROM PROCEDURE \"P_R\" GRANTED BY \"BOB\"",
                              "REVOKE REFERENCES ON \"T\" FROM PROCEDURE \"P_R\""}));
        QCOMPARE(GrantScript("P_R", "SYSDBA", matrix.Tables(), access.OwnRecords(), GranteeProcedure),
                 (QStringList{"GRANT SELECT ON \"T\" TO PROCEDURE \"P_R\";",
                              "GRANT UPDATE ON \"T\" TO PROCEDURE \"P_R\" GRANTED BY \"BOB\";",
                              "GRANT REFERENCES (\"C1\") ON \"T\" TO PROCEDURE \"P_R\";",
                              "GRANT EXECUTE ON PROCEDURE \"P2\" TO PROCEDURE \"P_R\";"}));
        // "Odbierz wszystko" by a login other than SYSDBA: record by record, as the procedure.
        QCOMPARE(RevokeRecordStatements(access.OwnRecords(), "P_R", "BOB"),
                 (QStringList{"REVOKE EXECUTE ON PROCEDURE \"P2\" FROM PROCEDURE \"P_R\" GRANTED BY \"SYSDBA\"",
                              "REVOKE SELECT ON \"T\" FROM PROCEDURE \"P_R\" GRANTED BY \"SYSDBA\"",
                              "REVOKE UPDATE ON \"T\" FROM PROCEDURE \"P_R\"",
                              "REVOKE REFERENCES (\"C1\") ON \"T\" FROM PROCEDURE \"P_R\" GRANTED BY \"SYSDBA\""}));
    }

    // PUBLIC's own records are its cells; the same records read again as
    // "through PUBLIC" are not a second way in.
    void publicHoldsItsOwn()
    {
        TPrivilegeMatrix matrix;
        matrix.SetTables({"T"});
        std::vector<TPrivilegeRecord> records{Rec("T", "S", "PUBLIC", GranteeUser, TRecordSource::Own),
                                              Rec("T", "S", "PUBLIC", GranteeUser, TRecordSource::Public)};
        records[0].GrantOption = records[1].GrantOption = "1";
        TAccountAccess access;
        access.Load(matrix, "PUBLIC", "SYSDBA", records, GranteeUser);
        QCOMPARE(access.Cell(1, 1).State, QStringLiteral("1"));
        QCOMPARE(access.Cell(1, 1).Through, QStringList());
        QCOMPARE(access.ToggleStatements(1, 2, true), QStringList{"GRANT INSERT ON \"T\" TO PUBLIC WITH GRANT OPTION"});
        QCOMPARE(access.ToggleStatements(1, 1, false), QStringList{"REVOKE SELECT ON \"T\" FROM PUBLIC"});
    }

    // The whole database's script and CSV keep every kind: accounts and
    // PUBLIC, roles, then code by its type; an account and a procedure of one
    // name each get their own statements.
    void theReportKeepsEveryKind()
    {
        const std::vector<TReportRecord> records{
            {"P_R", GranteeProcedure, "T", ObjectRelation, false, "S", "", "0", "BOB"},
            {"P_R", GranteeUser, "T", ObjectRelation, false, "I", "", "1", "SYSDBA"},
            {"TR", GranteeTrigger, "T", ObjectRelation, false, "U", "C", "0", "SYSDBA"},
            {"V", GranteeView, "P_R", ObjectProcedure, false, "X", "", "0", "SYSDBA"},
            {"PK", GranteePackage, "SQ", ObjectSequence, false, "G", "", "0", "SYSDBA"},
            {"F", GranteeFunction, "T", ObjectRelation, false, "R", "", "0", "SYSDBA"},
            {"PUBLIC", GranteeUser, "T", ObjectRelation, false, "D", "", "1", "SYSDBA"},
            {"KADRY", GranteeRole, "T", ObjectRelation, false, "S", "", "0", "SYSDBA"},
        };
        QCOMPARE(ReportScript(records, "SYSDBA"),
                 (QStringList{"GRANT DELETE ON \"T\" TO PUBLIC WITH GRANT OPTION;",
                              "GRANT INSERT ON \"T\" TO USER \"P_R\" WITH GRANT OPTION;",
                              "GRANT SELECT ON \"T\" TO ROLE \"KADRY\";",
                              "GRANT EXECUTE ON PROCEDURE \"P_R\" TO VIEW \"V\";",
                              "GRANT UPDATE (\"C\") ON \"T\" TO TRIGGER \"TR\";",
                              "GRANT SELECT ON \"T\" TO PROCEDURE \"P_R\" GRANTED BY \"BOB\";",
                              "GRANT REFERENCES ON \"T\" TO FUNCTION \"F\";",
                              "GRANT USAGE ON SEQUENCE \"SQ\" TO PACKAGE \"PK\";"}));
        QCOMPARE(CsvLine(records[0]), QStringLiteral("P_R,procedura,T,tabela,SELECT,,nie,BOB\r\n"));
        QCOMPARE(CsvLine(records[2]), QStringLiteral("TR,wyzwalacz,T,tabela,UPDATE,C,nie,SYSDBA\r\n"));
    }
};

QTEST_APPLESS_MAIN(GranteeListTest)
#include "tst_granteelist.moc"
