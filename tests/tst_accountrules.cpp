// The statements that change accounts, from their rules alone: names quoted
// exactly, tags checked and changed one by one, flags, and only what changed.
#include "accounts/AccountReader.h"
#include "accounts/AccountStatements.h"
#include "accounts/EditRules.h"
#include "accounts/TagRules.h"
#include "server/Errors.h"
#include <QtTest>

namespace {

TAccount Tagged()
{
    TAccount a;
    a.UserName = QStringLiteral("T_TAGS");
    a.FirstName = QStringLiteral("Anna");
    a.Plugin = QStringLiteral("Srp");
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
        QCOMPARE(QuotedName(QStringLiteral("jan")), QStringLiteral("\"jan\""));
        QCOMPARE(QuotedName(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        QCOMPARE(SqlString(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    }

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
        a = before;
        a.FirstName.clear();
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
        QTest::newRow("admin and a name")
            << a << QString()
            << QStringLiteral("ALTER USER \"T_TAGS\" SET LASTNAME 'Nowak' GRANT ADMIN ROLE USING PLUGIN Srp");
        a = before;
        a.Tags = {{QStringLiteral("DZIAL"), QStringLiteral("handel")}, {QStringLiteral("x y"), QStringLiteral("1")}};
        QTest::newRow("tags changed, added, dropped")
            << a << QString()
            << QStringLiteral("ALTER USER \"T_TAGS\" SET USING PLUGIN Srp TAGS (\"DZIAL\" = 'handel', \"x y\" = '1', "
                              "DROP \"PIETRO\")");
        a = before;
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
        TAccount jan;
        jan.UserName = QStringLiteral("jan");
        TAccount active = jan, inactive = jan;
        inactive.Active = false;
        QCOMPARE(AlterUserStatement(active, inactive, QString()), QStringLiteral("ALTER USER \"jan\" SET INACTIVE"));
        QCOMPARE(AlterUserStatement(inactive, active, QString()), QStringLiteral("ALTER USER \"jan\" SET ACTIVE"));
        TAccount admin = jan;
        admin.Admin = true;
        QCOMPARE(AlterUserStatement(admin, jan, QString()), QStringLiteral("ALTER USER \"jan\" SET REVOKE ADMIN ROLE"));
        QCOMPARE(DropUserStatement(jan), QStringLiteral("DROP USER \"jan\""));
        QCOMPARE(DropUserStatement(Tagged()), QStringLiteral("DROP USER \"T_TAGS\" USING PLUGIN Srp"));

        TAccount created = Tagged();
        created.Active = false;
        created.Admin = true;
        QCOMPARE(CreateUserStatement(created, QStringLiteral("tajne")),
                 QStringLiteral("CREATE USER \"T_TAGS\" PASSWORD 'tajne' FIRSTNAME 'Anna' INACTIVE GRANT ADMIN ROLE "
                                "USING PLUGIN Srp TAGS (\"DZIAL\" = 'kadry', \"PIETRO\" = '2')"));
        created.Plugin = QStringLiteral("Srp; DROP USER X");
        QVERIFY_THROWS_EXCEPTION(EIBError, CreateUserStatement(created, QStringLiteral("x")));
    }

    // Each limit as measured on the server: what it refuses, and what it
    // stores but cannot read back (after which no account is read at all).
    void tagRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem"); // a part of the message, or empty
        const QString zet = QString(QChar(0x017C));   // ż, 2 bytes
        const QString euro = QString(QChar(0x20AC));  // €, 3 bytes
        QTest::newRow("plain") << "POKOJ" << "12" << "";
        QTest::newRow("inner blank and lower case kept") << "x y" << "a b" << "";
        QTest::newRow("empty key") << "" << "v" << "nie może być pusty";
        QTest::newRow("blank key") << "  " << "v" << "nie może być pusty";
        QTest::newRow("key with a leading blank") << " K" << "v" << "spacją";
        QTest::newRow("key with a trailing blank") << "K " << "v" << "spacją";
        QTest::newRow("31 bytes") << QString(31, 'K') << "v" << "";
        QTest::newRow("15 Polish letters and one ASCII: 31 bytes") << zet.repeated(15) + "a" << "v" << "";
        QTest::newRow("32 bytes") << QString(32, 'K') << "v" << "Name longer than database column size";
        QTest::newRow("16 Polish letters are 32 bytes") << QString(16, QChar(0x0142)) << "v" << "za długi";
        QTest::newRow("control character") << "A\tB" << "v" << "sterujący";
        QTest::newRow("equals sign in key") << "k=z" << "v" << "znaku „=”";
        QTest::newRow("quote in key") << "k\"q" << "v" << "cudzysłowu";
        QTest::newRow("empty value is not stored") << "K" << "" << "pusta";
        QTest::newRow("blank value is not stored") << "K" << "   " << "spacją";
        QTest::newRow("leading blank dropped") << "K" << " v" << "spacją";
        QTest::newRow("trailing blank dropped") << "K" << "v " << "spacją";
        QTest::newRow("quoted word at the end breaks every listing") << "NOTE" << "hasło \"tymczasowe\"" << "cudzysłowu";
        QTest::newRow("quotes around lost") << "K" << "\"pilne\"" << "cudzysłowu";
        QTest::newRow("quote inside") << "K" << "a\"b" << "cudzysłowu";
        QTest::newRow("255 ASCII bytes read back") << "K" << QString(255, 'v') << "";
        QTest::newRow("256 ASCII bytes") << "K" << QString(256, 'v') << "za długa";
        QTest::newRow("127 ż and a: 255 bytes read back") << "K" << zet.repeated(127) + "a" << "";
        QTest::newRow("128 ż: 128 characters, 256 bytes") << "K" << zet.repeated(128) << "za długa";
        QTest::newRow("130 ą") << "K" << QString(130, QChar(0x0105)) << "za długa";
        QTest::newRow("90 €: 90 characters, 270 bytes") << "K" << euro.repeated(90) << "za długa";
        QTest::newRow("85 €: 255 bytes") << "K" << euro.repeated(85) << "";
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
        // A statement is never built around a tag the rule refuses.
        TAccount after = Tagged();
        after.Tags.push_back({key, value});
        if (problem.isEmpty())
            QVERIFY(!AlterUserStatement(Tagged(), after, QString()).isEmpty());
        else
            QVERIFY_THROWS_EXCEPTION(EIBError, AlterUserStatement(Tagged(), after, QString()));
    }

    // The server folds ASCII letters in keys and nothing else.
    void keysAreFoldedAsTheServerFoldsThem_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("same key") << "A" << "A" << true;
        QTest::newRow("ASCII case") << "ab" << "AB" << true;
        QTest::newRow("mixed case") << "Dzial" << "dZIAL" << true;
        QTest::newRow("Polish letter case") << "ą" << "Ą" << false;
        QTest::newRow("Polish letter, ASCII case around it") << "pokój" << "POKóJ" << true;
        QTest::newRow("Polish letter case inside") << "pokój" << "POKÓJ" << false;
    }
    void keysAreFoldedAsTheServerFoldsThem()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(SameTagKey(first, second), same);
        const QString problem = TagsProblem({{first, QStringLiteral("1")}, {second, QStringLiteral("2")}});
        QCOMPARE(problem.contains(QStringLiteral("dwa razy")), same);
    }

    void aKeyGivenTwiceIsRefusedBeforeAnyStatement()
    {
        const std::vector<TAccountTag> tags{{QStringLiteral("A"), QStringLiteral("1")},
                                            {QStringLiteral("A"), QStringLiteral("2")}};
        QVERIFY(TagsProblem(tags).contains(QStringLiteral("dwa razy")));
        TAccount after = Tagged();
        after.Tags = tags;
        QVERIFY_THROWS_EXCEPTION(EIBError, AlterUserStatement(Tagged(), after, QString()));
        // Changing a key's case sets it again and drops nothing.
        TAccount lower = Tagged();
        lower.Tags = {{QStringLiteral("dzial"), QStringLiteral("kadry")}, Tagged().Tags[1]};
        const QString sql = AlterUserStatement(Tagged(), lower, QString());
        QVERIFY2(sql.contains(QStringLiteral("\"dzial\" = 'kadry'")) && !sql.contains(QStringLiteral("DROP")), qPrintable(sql));
    }

    // Keys "ą" and "Ą" are two keys on the server: dropping one drops it alone.
    void polishKeysDifferingInCaseAreTwo()
    {
        TAccount before = Tagged();
        before.Tags = {{QStringLiteral("ą"), QStringLiteral("1")}, {QStringLiteral("Ą"), QStringLiteral("2")}};
        TAccount after = before;
        after.FirstName = QStringLiteral("Ala");
        QCOMPARE(AlterUserStatement(before, after, QString()),
                 QStringLiteral("ALTER USER \"T_TAGS\" SET FIRSTNAME 'Ala' USING PLUGIN Srp"));
        after.Tags.pop_back();
        QCOMPARE(AlterUserStatement(before, after, QString()),
                 QStringLiteral("ALTER USER \"T_TAGS\" SET FIRSTNAME 'Ala' USING PLUGIN Srp TAGS (DROP \"Ą\")"));
    }

    // Tags the server read back are not judged again: another tool's tag
    // keeps the account editable, while a new or changed one is judged.
    void storedTagsAreNotJudgedAgain()
    {
        const std::vector<TAccountTag> stored{{QStringLiteral("stary klucz "), QStringLiteral("x")}};
        QVERIFY(TagsProblem(stored, stored).isEmpty());
        QVERIFY(!TagsProblem(stored).isEmpty());
        std::vector<TAccountTag> changed = stored;
        changed[0].Value = QStringLiteral("y");
        QVERIFY(!TagsProblem(changed, stored).isEmpty());
        changed = stored;
        changed.push_back({QStringLiteral("STARY KLUCZ "), QStringLiteral("z")});
        QVERIFY(TagsProblem(changed, stored).contains(QStringLiteral("spacją")));
    }

    void idTagsInAnyCase()
    {
        for (const char *key : {"uid", "UID", "Uid"})
            QVERIFY2(IsIdTag(QString::fromLatin1(key), "uid"), key);
        QVERIFY(IsIdTag(QStringLiteral("GID"), "gid"));
        QVERIFY(!IsIdTag(QStringLiteral("uid "), "uid"));
        QVERIFY(!IsIdTag(QStringLiteral("gid"), "uid"));
    }

    // The server's words for a tag it cannot read, as measured, and what the
    // report says of them.
    void unreadableTagReport_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("line");     // empty: none named
        QTest::addColumn<QStringList>("says"); // empty: no report
        QTest::newRow("service manager, account found")
            << "Passed text: illegal line <NOTE=hasło \"tymczasowe>" << "KF_BAD" << "NOTE=hasło \"tymczasowe"
            << QStringList{"„NOTE=hasło \"tymczasowe”", "konta KF_BAD", "usunięcie konta KF_BAD"};
        QTest::newRow("SQL, account not found")
            << "find/display record error\nPassed text: illegal line <K=a \"b>" << "" << "K=a \"b"
            << QStringList{"„K=a \"b”", "jednego z kont", "konta, które go ma"};
        QTest::newRow("a line holding >") << "Passed text: illegal line <K=x>y \"z>" << "" << "K=x>y \"z"
                                          << QStringList{"„K=x>y \"z”"};
        QTest::newRow("a value too long: malformed")
            << "find/display record error\nMalformed string" << "" << ""
            << QStringList{"dłuższej niż 255 bajtów", "jednego z kont", "DROP USER"};
        QTest::newRow("a value too long: truncation")
            << "find/display record error\narithmetic exception, numeric overflow, or string truncation\nstring "
               "right truncation\nexpected length 255, actual 256"
            << "" << "" << QStringList{"dłuższej niż 255 bajtów"};
        QTest::newRow("another failure") << "connection shutdown" << "" << "" << QStringList();
        QTest::newRow("truncation elsewhere") << "string right truncation" << "" << "" << QStringList();
    }
    void unreadableTagReport()
    {
        QFETCH(QString, message);
        QFETCH(QString, account);
        QFETCH(QString, line);
        QFETCH(QStringList, says);
        QCOMPARE(UnreadableTagLine(message), line);
        QCOMPARE(IsUnreadableTagError(message), !says.isEmpty());
        const QString report = UnreadableAccountsReport(message, account);
        QCOMPARE(report.isEmpty(), says.isEmpty());
        for (const QString &part : says)
            QVERIFY2(report.contains(part), qPrintable(report + " / " + part));
        if (!report.isEmpty())
            QVERIFY2(report.contains(QStringLiteral("jedyną naprawą")) && report.endsWith(message), qPrintable(report));
    }

    // The login dialog drops blanks and control characters at either end.
    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none: the old one stays") << "" << false;
        QTest::newRow("plain") << "tajne" << false;
        QTest::newRow("inner blank") << "ta jne" << false;
        QTest::newRow("leading blank") << " tajne" << true;
        QTest::newRow("trailing blank") << "tajne " << true;
        QTest::newRow("blank only") << " " << true;
        QTest::newRow("trailing tab") << "tajne\t" << true;
        QTest::newRow("Polish letters") << "żółć" << false;
    }
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, refused);
        QCOMPARE(!PasswordProblem(password).isEmpty(), refused);
    }

    void newAccountName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("kept"); // empty: refused
        QTest::newRow("SQL: plain, upper-cased") << "jan2" << true << "JAN2";
        QTest::newRow("SQL: Polish letters left as they are") << "łukasz" << true << "łUKASZ";
        QTest::newRow("SQL: quoted, exact") << "\"jan2\"" << true << "jan2";
        QTest::newRow("SQL: quoted, inner quote doubled") << "\"a\"\"b\"" << true << "a\"b";
        QTest::newRow("SQL: quoted, inner quote single") << "\"a\"b\"" << true << "";
        QTest::newRow("SQL: quote at one end") << "\"jan2" << true << "";
        QTest::newRow("SQL: quote inside") << "ja\"n" << true << "";
        QTest::newRow("SQL: empty quotes") << "\"\"" << true << "";
        QTest::newRow("SQL: quoted with a blank") << "\"a b\"" << true << "";
        QTest::newRow("SQL: quoted PUBLIC") << "\"PUBLIC\"" << true << "";
        QTest::newRow("service: plain") << "jan2" << false << "JAN2";
        QTest::newRow("service: quoted") << "\"jan2\"" << false << "";
    }
    void newAccountName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, exact);
        QFETCH(QString, kept);
        QString problem;
        QCOMPARE(NewAccountName(typed, exact, &problem), kept);
        QCOMPARE(problem.isEmpty(), !kept.isEmpty());
    }

    void lockedFlags_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("admin");
        QTest::newRow("SYSDBA by SYSDBA") << "SYSDBA" << "SYSDBA" << true << true;
        QTest::newRow("SYSDBA by another admin") << "SYSDBA" << "KF_ADMIN" << true << false;
        QTest::newRow("own account") << "KF_ADMIN" << "KF_ADMIN" << true << true;
        QTest::newRow("another account") << "KF_PLAIN" << "KF_ADMIN" << false << false;
        QTest::newRow("lower-case namesake of the login") << "kf_admin" << "KF_ADMIN" << false << false;
        QTest::newRow("ordinary account named sysdba") << "sysdba" << "SYSDBA" << false << false;
    }
    void lockedFlags()
    {
        QFETCH(QString, account);
        QFETCH(QString, login);
        QFETCH(bool, active);
        QFETCH(bool, admin);
        const TLockedFlags locked = LockedFlags(account, login);
        QCOMPARE(locked.Active, active);
        QCOMPARE(locked.Admin, admin);
        QCOMPARE(locked.Why.isEmpty(), !active && !admin);
    }

    // The server shows a login every account or only its own row: a list of
    // the login alone says nothing of the others, unless the login is SYSDBA.
    void seesEveryAccount_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("every");
        QTest::newRow("only its own row") << "PR_U" << QStringList{"PR_U"} << false;
        QTest::newRow("own row, login typed in lower case") << "pr_u" << QStringList{"PR_U"} << false;
        QTest::newRow("nothing at all") << "PR_U" << QStringList() << false;
        QTest::newRow("another account too") << "PR_U" << QStringList{"PR_U", "SYSDBA"} << true;
        QTest::newRow("others without its own") << "PR_U" << QStringList{"SYSDBA", "T_INACT"} << true;
        QTest::newRow("SYSDBA's row seen by another login") << "PR_U" << QStringList{"SYSDBA"} << false;
        QTest::newRow("SYSDBA alone on the server") << "SYSDBA" << QStringList{"SYSDBA"} << true;
        QTest::newRow("an ordinary account named \"sysdba\" alone") << "sysdba" << QStringList{"sysdba"} << false;
        QTest::newRow("a quoted login's own row") << "\"LOW\"" << QStringList{"low"} << false;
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
