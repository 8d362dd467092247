// The statements that change accounts, from their rules alone: names quoted
// exactly, tags checked and changed one by one, flags, and only what changed.
#include "accounts/AccountReader.h"
#include "accounts/AccountStatements.h"
#include "server/Errors.h"
#include <QtTest>

namespace {

// The account before a change. The data method and the test each build their own copy, so both
// must get the same values, or rows would show differences they did not make.
TAccount Tagged()
{
    TAccount a;
    a.UserName = QStringLiteral("T_TAGS");
    a.FirstName = QStringLiteral("Anna");
    a.Plugin = QStringLiteral("Srp");
    // The order counts: the TAGS list of CREATE USER follows it, and tests below take Tags[1] as
    // PIETRO.
    a.Tags = {{QStringLiteral("DZIAL"), QStringLiteral("kadry")}, {QStringLiteral("PIETRO"), QStringLiteral("2")}};
    return a;
}

} // namespace

Q_DECLARE_METATYPE(TAccount)

class AccountRulesTest : public QObject {
    Q_OBJECT

private slots:
    void quoting()
    {
        // Quoted even though the name is plain, because the server would read a bare jan as JAN,
        // another account.
        QCOMPARE(QuotedName(QStringLiteral("jan")), QStringLiteral("\"jan\""));
        QCOMPARE(QuotedName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        QCOMPARE(SqlString(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    }

    // The sql column is the exact statement; empty means that nothing differs and there is nothing
    // to run. A null password means that the password stays.
    void alterRunsOnlyWhatChanged_data()
    {
        QTest::addColumn<TAccount>("after");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sql");
        const TAccount before = Tagged();
        QTest::newRow("nothing") << before << QString() << QString();
        TAccount a = before;
        a.FirstName = QStringLiteral("Janek");
        QTest::newRow("first name only") << a << QString()
                                         << QStringLiteral("ALTER USER \"T_TAGS\" SET FIRSTNAME 'Janek' USING PLUGIN Srp");
        // Starting again from the original keeps the previous row's change out of this one.
        a = before;
        a.FirstName.clear();
        // A cleared field is a change like any other and is written as '', not left out; otherwise
        // the old name would stay on the server.
        QTest::newRow("first name emptied") << a << QString()
                                            << QStringLiteral("ALTER USER \"T_TAGS\" SET FIRSTNAME '' USING PLUGIN Srp");
        QTest::newRow("password only") << before << QStringLiteral("o'k")
                                       << QStringLiteral("ALTER USER \"T_TAGS\" SET PASSWORD 'o''k' USING PLUGIN Srp");
        a = before;
        a.Active = false;
        QTest::newRow("deactivated") << a << QString()
                                     << QStringLiteral("ALTER USER \"T_TAGS\" SET INACTIVE USING PLUGIN Srp");
        a = before;
        a.Admin = true;
        a.LastName = QStringLiteral("Nowak");
        // The order of clauses is fixed: names first, then the admin role, then the plugin.
        QTest::newRow("admin and a name")
            << a << QString()
            << QStringLiteral("ALTER USER \"T_TAGS\" SET LASTNAME 'Nowak' GRANT ADMIN ROLE USING PLUGIN Srp");
        a = before;
        a.Tags = {{QStringLiteral("DZIAL"), QStringLiteral("handel")}, {QStringLiteral("x y"), QStringLiteral("1")}};
        // One row for three cases: DZIAL has a new value, "x y" is new, and PIETRO is absent,
        // hence the DROP after the tags that are set. SET stands bare because no field besides the
        // tags changed.
        QTest::newRow("tags changed, added, dropped")
            << a << QString()
            << QStringLiteral("ALTER USER \"T_TAGS\" SET USING PLUGIN Srp TAGS (\"DZIAL\" = 'handel', \"x y\" = '1', "
                              "DROP \"PIETRO\")");
        a = before;
        // Tags are matched by key and not by position, so the same two in another order give no
        // statement.
        a.Tags = {before.Tags[1], before.Tags[0]};
        QTest::newRow("tags reordered") << a << QString() << QString();
    }
    void alterRunsOnlyWhatChanged()
    {
        QFETCH(TAccount, after);
        QFETCH(QString, password);
        QFETCH(QString, sql);
        QCOMPARE(AlterUserStatement(Tagged(), after, password), sql);
    }

    void exactNamesAndFlags()
    {
        // No plugin is set here, and so USING PLUGIN is absent from the statements for jan.
        TAccount jan;
        jan.UserName = QStringLiteral("jan");
        TAccount active = jan, inactive = jan;
        inactive.Active = false;
        QCOMPARE(AlterUserStatement(active, inactive, QString()), QStringLiteral("ALTER USER \"jan\" SET INACTIVE"));
        QCOMPARE(AlterUserStatement(inactive, active, QString()), QStringLiteral("ALTER USER \"jan\" SET ACTIVE"));
        TAccount admin = jan;
        admin.Admin = true;
        // The admin role is compared both ways: taking the flag off has to produce a REVOKE, not
        // silence.
        QCOMPARE(AlterUserStatement(admin, jan, QString()), QStringLiteral("ALTER USER \"jan\" SET REVOKE ADMIN ROLE"));
        QCOMPARE(DropUserStatement(jan), QStringLiteral("DROP USER \"jan\""));
        QCOMPARE(DropUserStatement(Tagged()), QStringLiteral("DROP USER \"T_TAGS\" USING PLUGIN Srp"));

        TAccount created = Tagged();
        created.Active = false;
        created.Admin = true;
        // Unlike ALTER, CREATE has no SET, writes the account's filled fields rather than
        // differences, and mentions INACTIVE because the flag is off.
        QCOMPARE(CreateUserStatement(created, QStringLiteral("tajne")),
                 QStringLiteral("CREATE USER \"T_TAGS\" PASSWORD 'tajne' FIRSTNAME 'Anna' INACTIVE GRANT ADMIN ROLE "
                                "USING PLUGIN Srp TAGS (\"DZIAL\" = 'kadry', \"PIETRO\" = '2')"));
        // The plugin name goes into the statement without quotes, unlike the user name, so text
        // that could end the statement and begin another must be refused with EIBError.
        created.Plugin = QStringLiteral("Srp; DROP USER X");
        QVERIFY_THROWS_EXCEPTION(EIBError, CreateUserStatement(created, QStringLiteral("x")));
    }

    void tagRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // a part of the message, or empty
        QTest::newRow("plain") << "DZIAL" << "kadry" << "";
        QTest::newRow("blank and lower case kept") << "x y" << "" << "";
        QTest::newRow("empty key") << "" << "v" << "nie może być pusty";
        QTest::newRow("blank key") << "  " << "v" << "nie może być pusty";
        // The limit for a key lies between this row and the next: 31 bytes pass, 32 do not.
        QTest::newRow("31 bytes") << QString(31, 'K') << "v" << "";
        QTest::newRow("32 bytes") << QString(32, 'K') << "v" << "Name longer than database column size";
        // The letter U+0142 takes two bytes in UTF-8, so 16 of them make 32 bytes: the key is
        // measured in bytes, not in letters.
        QTest::newRow("16 Polish letters are 32 bytes") << QString(16, QChar(0x0142)) << "v" << "za długi";
        QTest::newRow("control character") << "A\tB" << "v" << "sterujący";
        QTest::newRow("255 characters") << "K" << QString(255, 'v') << "";
        QTest::newRow("256 characters") << "K" << QString(256, 'v') << "za długa";
        QTest::newRow("equals sign in key") << "k=z" << "v" << "znaku „=”";
        QTest::newRow("quote in key") << "k\"q" << "v" << "cudzysłowu";
        QTest::newRow("line break in value would add a tag") << "NOTE" << "it's\nuid=0" << "sterujący";
    }
    void tagRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        const QString got = TagProblem({key, value});
        if (problem.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(problem), qPrintable(got));
    }

    void aKeyGivenTwiceIsRefusedBeforeAnyStatement()
    {
        const std::vector<TAccountTag> tags{{QStringLiteral("A"), QStringLiteral("1")},
                                            {QStringLiteral("A"), QStringLiteral("2")}};
        QVERIFY(TagsProblem(tags).contains(QStringLiteral("dwa razy")));
        TAccount after = Tagged();
        after.Tags = tags;
        // AlterUserStatement checks the tags itself, so a caller that skipped TagsProblem still
        // gets an exception instead of a statement.
        QVERIFY_THROWS_EXCEPTION(EIBError, AlterUserStatement(Tagged(), after, QString()));
        // The server takes "a" and "A" for one key ("Duplicated user attribute A").
        QVERIFY(TagsProblem({{QStringLiteral("a"), QString()}, {QStringLiteral("A"), QString()}}).contains(QStringLiteral("dwa razy")));
        // Changing a key's case sets it again and drops nothing.
        TAccount lower = Tagged();
        // The old DZIAL counts as still present under its new spelling. A DROP for it would hit
        // the key being set, since both spellings are one key to the server.
        lower.Tags = {{QStringLiteral("dzial"), QStringLiteral("kadry")}, Tagged().Tags[1]};
        const QString sql = AlterUserStatement(Tagged(), lower, QString());
        QVERIFY2(sql.contains(QStringLiteral("\"dzial\" = 'kadry'")) && !sql.contains(QStringLiteral("DROP")), qPrintable(sql));
    }

    // The server shows a login every account or only its own row: a list of
    // the login alone says nothing of the others, unless the login is SYSDBA.
    void seesEveryAccount_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("every");
        QTest::newRow("only its own row") << "PR_U" << QStringList{"PR_U"} << false;
        // Case does not make the row somebody else's: PR_U is still the account of the login typed
        // as pr_u.
        QTest::newRow("own row, login typed in lower case") << "pr_u" << QStringList{"PR_U"} << false;
        QTest::newRow("nothing at all") << "PR_U" << QStringList() << false;
        QTest::newRow("another account too") << "PR_U" << QStringList{"PR_U", "SYSDBA"} << true;
        QTest::newRow("others without its own") << "PR_U" << QStringList{"SYSDBA", "T_INACT"} << true;
        // One foreign row usually proves that others are visible, but SYSDBA's does not; compare
        // the row above, where T_INACT settles it.
        QTest::newRow("SYSDBA's row seen by another login") << "PR_U" << QStringList{"SYSDBA"} << false;
        QTest::newRow("SYSDBA alone on the server") << "SYSDBA" << QStringList{"SYSDBA"} << true;
        QTest::newRow("an ordinary account named \"sysdba\" alone") << "sysdba" << QStringList{"sysdba"} << false;
        // Neither the quotes nor the case of the typed login make "low" another account.
        QTest::newRow("a quoted login's own row") << "\"LOW\"" << QStringList{"low"} << false;
        // Two rows of one name are still one name, so the number of rows proves nothing.
        QTest::newRow("own row in each of two user managers") << "DUP" << QStringList{"DUP", "DUP"} << false;
        QTest::newRow("SYSDBA in each of two user managers") << "SYSDBA" << QStringList{"SYSDBA", "SYSDBA"} << true;
    }
    void seesEveryAccount()
    {
        QFETCH(QString, login);
        QFETCH(QStringList, names);
        QFETCH(bool, every);
        QCOMPARE(SeesEveryAccount(login, names), every);
    }
};

QTEST_GUILESS_MAIN(AccountRulesTest)
#include "tst_accountrules.moc"
