// Mappings: who a login becomes, in one database (RDB$AUTH_MAPPING) or on
// the whole server (SEC$GLOBAL_AUTH_MAPPING). Every claim is checked by
// logging in with isql-fb as the mapped login. Global mappings reach every
// database of the shared server: each test's are named KM6_G…, dropped
// before and after every test function, and none maps from any user.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/AccountCleanup.h"
#include "accounts/FootprintReader.h"
#include "accounts/Unit_DostepKonta.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/MappingRules.h"
#include "privileges/PrivilegeSession.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Mapowania.h"
#include "privileges/Unit_NoweMapowanie.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>

using namespace fbtest;

// Registers the vector type with Qt's meta-type system, because a QTest data table keeps each cell
// by its meta type and whoALoginBecomes passes a whole list of mappings as one cell. It has to
// stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::vector<TMapping>)

namespace {

// The names are in upper case so that the unquoted names in the SQL below, which the server folds
// to upper case, equal these strings when results are compared. The accounts share one password
// because AsLogin sends this one for whichever user it is given.
const QString Z = QStringLiteral("KM6_Z"), Y = QStringLiteral("KM6_Y"), A = QStringLiteral("KM6_A"),
              Joe = QStringLiteral("KM6_JOE"), Password = QStringLiteral("p");

// What isql-fb prints for `sql` run as `user`: "CURRENT_USER|CURRENT_ROLE"
// first, then one line per further statement: its first value, or the
// server's refusal ("no permission…").
QStringList AsLogin(const QString &path, const QString &user, const QStringList &statements)
{
    // Login and password travel in the environment, not in the arguments. Starting from the system
    // environment keeps PATH and the rest, so isql-fb can still be found.
    QProcess isql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), Password);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    isql.setProcessEnvironment(environment);
    // Refusals come on the error channel and answers on the standard one. Merged, they reach the
    // loop below as one stream.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The "localhost:" prefix makes isql-fb connect through the server, so a real password login
    // takes place and the mappings are applied to it. "-ch UTF8" matches the toUtf8 and fromUtf8
    // conversions below, and "-q" leaves out the banner.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("localhost:") + path});
    // The failure is returned in the same shape as a result, so the caller's comparison fails and
    // prints the reason.
    if (!isql.waitForStarted())
        return {QStringLiteral("isql-fb did not start")};
    // The '#' marks the lines that carry an answer, which tells them from blank lines and
    // messages. A login without a role prints NONE, so KM6_Z in the fixture database gives
    // "#KM6_Y|NONE".
    QString script = QStringLiteral("set heading off;\nselect '#' || trim(current_user) || '|' || trim(current_role) "
                                    "from rdb$database;\n");
    // Each statement is wrapped as a scalar subquery, so it must be a select of one column that
    // gives at most one row, without a semicolon of its own. "select count(*) from KLIENCI" prints
    // "#1" when the table holds one row. A null result makes the whole concatenation null and so
    // adds no line.
    for (const QString &s : statements)
        script += QStringLiteral("select '#' || (") + s + QStringLiteral(") from rdb$database;\n");
    isql.write(script.toUtf8());
    // End of input is what makes isql-fb finish after the last statement; with the channel left
    // open it would sit waiting for more until the timeout on the next line.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    QStringList lines;
    for (const QString &line : QString::fromUtf8(isql.readAll()).split('\n')) {
        // isql-fb pads its columns with blanks, so the line is trimmed before its first characters
        // are tested.
        const QString l = line.trimmed();
        // Besides the marked answers, three server messages are kept, recognised by how the line
        // begins: a missing privilege, mappings that clash, and a refused login. Other lines, such
        // as the "Statement failed" heading above an error, are dropped, so a refused statement
        // takes up one entry in the list, just as an answered one does.
        if (l.startsWith('#'))
            lines << l.mid(1);
        else if (l.startsWith(QStringLiteral("no permission")) || l.startsWith(QStringLiteral("Multiple maps")) ||
                 l.startsWith(QStringLiteral("Your user name and password")))
            lines << l;
    }
    return lines;
}

// Runs no statement beyond the opening query, so the first line is "user|role", for example
// "KM6_A|RDB$ADMIN". If the login is refused, the first line is the refusal itself, and a
// comparison shows it in place of a name.
QString WhoIs(const QString &path, const QString &user)
{
    const QStringList lines = AsLogin(path, user, {});
    return lines.isEmpty() ? QStringLiteral("(nothing)") : lines.first();
}

// Every column of every mapping, through isql-fb.
QStringList LocalMappings(const QString &path)
{
    QStringList rows;
    // A null column appears as the text "<null>" in the joined row, as the expected values further
    // down show, so an unset column and an empty one stay distinct.
    for (const QStringList &r :
         IsqlRows(path,
                  {"RDB$MAP_NAME", "RDB$MAP_USING", "RDB$MAP_PLUGIN", "RDB$MAP_DB", "RDB$MAP_FROM_TYPE", "RDB$MAP_FROM",
                   "RDB$MAP_TO_TYPE", "RDB$MAP_TO", "RDB$SYSTEM_FLAG", "RDB$DESCRIPTION"},
                  QStringLiteral("from RDB$AUTH_MAPPING order by 1")))
        rows << r.join('|');
    // Sorted again here, by character code, so that the order the tests expect does not depend on
    // a collation of the server.
    rows.sort();
    return rows;
}
QStringList GlobalMappings(const QString &path)
{
    QStringList rows;
    // The prefix filter leaves out global mappings that others keep on the shared server. The
    // tests can therefore read an empty list as "none of ours" and compare the whole list with the
    // one row they made.
    for (const QStringList &r : IsqlRows(path,
                                         {"SEC$MAP_NAME", "SEC$MAP_USING", "SEC$MAP_PLUGIN", "SEC$MAP_DB",
                                          "SEC$MAP_FROM_TYPE", "SEC$MAP_FROM", "SEC$MAP_TO_TYPE", "SEC$MAP_TO"},
                                         QStringLiteral("from SEC$GLOBAL_AUTH_MAPPING where SEC$MAP_NAME starting "
                                                        "with 'KM6_' order by 1")))
        rows << r.join('|');
    return rows;
}

// Takes one statement without its semicolon and commits it, since the logins checked next use
// other attachments and see just what is committed. A failed QVERIFY2 leaves this function alone:
// the test is marked as failed, but its caller runs on.
void Sql(const QString &path, const QString &statement)
{
    int code = 0;
    const QByteArray out = RunIsqlScript(path, (statement + QStringLiteral(";\ncommit;\n")).toUtf8(), &code);
    QVERIFY2(code == 0, out.constData());
}

// Drops every global mapping of these tests, whatever a failed test left.
void DropTestGlobalMappings()
{
    // Global mappings can be listed and dropped from whichever database one is attached to. The
    // accounts database is used because this also runs in initTestCase, before a test has created
    // a database of its own.
    const QString path = AccountsDatabase();
    // The names are collected in full before the first drop, and each is quoted, so a name with
    // unusual characters is dropped under its exact spelling.
    for (const QString &name : IsqlColumn(path, QStringLiteral("SEC$MAP_NAME"),
                                          QStringLiteral("from SEC$GLOBAL_AUTH_MAPPING where SEC$MAP_NAME starting "
                                                         "with 'KM6_'")))
        Sql(path, QStringLiteral("drop global mapping ") + Quoted(name));
}

// Builds a mapping in memory, with no server involved, holding the values the server stores for
// "using plugin Srp from user". toType is 0 for a user and 1 for a role, and "*" as the source
// stands for every login. The values are given by position, so they must follow the order of
// TMapping's fields.
TMapping Local(const QString &name, const QString &from, int toType, const QString &to)
{
    return {name, false, QStringLiteral("P"), QStringLiteral("SRP"), QString(), QStringLiteral("USER"), from, toType, to};
}
TMapping Global(const QString &name, const QString &from, int toType, const QString &to)
{
    // Differs from Local in the flag alone, so a case that pairs the two tests their scope and
    // nothing else.
    TMapping m = Local(name, from, toType, to);
    m.Global = true;
    return m;
}

// Starts at row 1 because row 0 holds the headings, so the size of the result is the number of
// data rows. The " | " between cells is relied on by callers that filter by the first cell.
QStringList Rows(TAdvStringGrid *grid)
{
    QStringList rows;
    for (int row = 1; row < grid->RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid->ColCount(); ++col)
            cells << grid->Cells(col, row);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

// Each test that needs the server first calls MakeFixture, then compares what a real login gets
// with what the application says about it. whoALoginBecomes and statementsAndWords work on
// mappings built in memory. The fixture accounts and global mappings belong to the whole server
// and not to one database, so two runs against the same server would disturb each other.
class MappingsTest : public QObject {
    Q_OBJECT
    QString db;

    // KM6_Z is mapped to KM6_Y and KM6_A to RDB$ADMIN in one database;
    // KM6_Y may read KLIENCI, KM6_Z may only insert into it (a grant that
    // never applies), nobody but administrators reads TAJNE.
    void MakeFixture()
    {
        // An account left by an interrupted run could have another password or other attributes,
        // so it is dropped and made anew rather than reused.
        for (const QString &name : {Z, Y, A, Joe}) {
            DropUserIfExists(name);
            CreateUser(name, Password);
        }
        // The statements depend on their order: tables come before the rows and grants that need
        // them. Each table gets exactly one row, so a successful count answers 1 and cannot be
        // mistaken for a look into an empty table.
        db = CreateDatabase(
            QStringLiteral("mappings.fdb"),
            {QStringLiteral("create table KLIENCI (id int)"), QStringLiteral("create table TAJNE (id int)"),
             QStringLiteral("insert into KLIENCI values (1)"), QStringLiteral("insert into TAJNE values (2)"),
             QStringLiteral("grant select on KLIENCI to user KM6_Y"),
             QStringLiteral("grant insert on KLIENCI to user KM6_Z"),
             QStringLiteral("create mapping KM6_M_ZY using plugin Srp from user KM6_Z to user KM6_Y"),
             QStringLiteral("create mapping KM6_M_A using plugin Srp from user KM6_A to role RDB$ADMIN")});
        // The application has to know this database for its account windows to look into it; the
        // rows expected for db in the access window and in the delete question depend on that.
        TKnownDatabases::Remember(db);
        // The accounts were made behind the application's back, so its list is loaded again before
        // a test selects one of them.
        Form1->LoadUserList();
    }

private slots:
    void initTestCase()
    {
        // Leftovers go before the application starts, so nothing it reads at login includes them.
        DropTestGlobalMappings();
        StartAndLogIn();
        Form1->FootprintDelayMs = 0;
    }
    // Qt Test calls init and cleanup around each data row too, so both rows of the deleting test
    // start without global mappings. cleanup also runs when a failed check has left the test
    // early, which a drop at the end of the test body would miss.
    void init() { DropTestGlobalMappings(); }
    void cleanup() { DropTestGlobalMappings(); }
    void cleanupTestCase()
    {
        DropTestGlobalMappings();
        // Besides the fixture's four accounts this removes those made by single tests, which stay
        // behind if such a test stops before its own drop.
        for (const QString &name : {Z, Y, A, Joe, QStringLiteral("KM6_NEW"), QStringLiteral("KM6_DEL"),
                                    QStringLiteral("KM6_Z2")})
            DropUserIfExists(name);
    }

    // Who a login becomes, as measured: the database's mappings decide
    // before the global ones; two that give different names refuse the
    // login; another plugin's or a group's mapping never meets a password login.
    void whoALoginBecomes_data()
    {
        QTest::addColumn<std::vector<TMapping>>("mappings");
        QTest::addColumn<QString>("login");
        // An empty half means "unchanged": "|" is a login that stays itself with no role from a
        // mapping, "Y|" one that becomes user Y, and "|RDB$ADMIN" one that keeps its name and
        // gains the role.
        QTest::addColumn<QString>("expected"); // user|role, or "refused"
        const std::vector<TMapping> none;
        QTest::newRow("none") << none << "JOE" << "|";
        QTest::newRow("local to user") << std::vector<TMapping>{Local("M", "Z", 0, "Y")} << "Z" << "Y|";
        QTest::newRow("other login") << std::vector<TMapping>{Local("M", "Z", 0, "Y")} << "Y" << "|";
        QTest::newRow("global to SYSDBA") << std::vector<TMapping>{Global("G", "JOE", 0, "SYSDBA")} << "JOE" << "SYSDBA|";
        // The global mapping stands first in the list on purpose: Y can win just because the local
        // mapping outranks it, not because it was met first. The local one wins although it names
        // no login and the global one names JOE exactly.
        QTest::newRow("local before global")
            << std::vector<TMapping>{Global("G", "JOE", 0, "SYSDBA"), Local("M", "*", 0, "Y")} << "JOE" << "Y|";
        QTest::newRow("any user") << std::vector<TMapping>{Local("M", "*", 0, "Y")} << "SYSDBA" << "Y|";
        // Login A meets both mappings, one giving Y and the other Z. The exact name takes no
        // precedence over "*" within one database, so the result is a refusal and not Z.
        QTest::newRow("specific and any clash")
            << std::vector<TMapping>{Local("M1", "*", 0, "Y"), Local("M2", "A", 0, "Z")} << "A" << "refused";
        // Two mappings that match are no clash in themselves: both give Y, so the login goes
        // through as Y.
        QTest::newRow("the same name twice")
            << std::vector<TMapping>{Local("M1", "Z", 0, "Y"), Local("M2", "Z", 0, "Y")} << "Z" << "Y|";
        QTest::newRow("to RDB$ADMIN") << std::vector<TMapping>{Local("M", "A", 1, "RDB$ADMIN")} << "A" << "|RDB$ADMIN";
        // User and role are settled separately. The local mapping gives role R and says nothing of
        // the user, so the global one may still supply user B, and the result is "B|R".
        QTest::newRow("user and role")
            << std::vector<TMapping>{Local("M", "A", 1, "R"), Global("G", "A", 0, "B")} << "A" << "B|R";
        // An empty target of type user keeps the login's own name, so the mapping matches but
        // changes nothing.
        QTest::newRow("onto itself") << std::vector<TMapping>{Local("M", "A", 0, "")} << "A" << "|";
        // Apart from the plugin this is a mapping that would turn A into Y, so an unchanged A
        // shows that the plugin was compared.
        TMapping sspi = Local("M", "A", 0, "Y");
        sspi.Plugin = QStringLiteral("Win_Sspi");
        QTest::newRow("another plugin") << std::vector<TMapping>{sspi} << "A" << "|";
        // The source "*" would match login A if the source type were ignored, so this case tests
        // the type alone.
        TMapping group = Local("M", "*", 0, "Y");
        group.FromType = QStringLiteral("Group");
        QTest::newRow("a group") << std::vector<TMapping>{group} << "A" << "|";
        // An empty plugin matches a password login, in contrast to the Win_Sspi case above, where
        // a different plugin is named.
        TMapping anyPlugin = Local("M", "A", 0, "Y");
        anyPlugin.Plugin.clear();
        QTest::newRow("any plugin") << std::vector<TMapping>{anyPlugin} << "A" << "Y|";
    }
    void whoALoginBecomes()
    {
        QFETCH(std::vector<TMapping>, mappings);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        const MappingRules::TMappingResult r = MappingRules::Resolve(mappings, login);
        // Refused is looked at first, because a refused login has no resulting user or role to
        // compare.
        QCOMPARE(r.Refused ? QStringLiteral("refused") : r.User + '|' + r.Role, expected);
    }

    // The words and statements: quoted names, the administrator's marks,
    // which mappings name an account.
    void statementsAndWords()
    {
        using namespace MappingRules;
        // A quote inside a name is doubled: m "x" becomes "m ""x""". Without that, the name would
        // end at the inner quote and the rest would be read as SQL.
        QCOMPARE(DropStatement(Global("m \"x\"", "A", 0, "B")), QStringLiteral("DROP GLOBAL MAPPING \"m \"\"x\"\"\""));
        QCOMPARE(DropStatement(Local("M", "A", 0, "B")), QStringLiteral("DROP MAPPING \"M\""));
        // An empty source is written as FROM ANY USER. Srp is left unquoted, so the server stores
        // it as SRP, the spelling seen in the table rows below.
        QCOMPARE(CreateStatement("M", false, QString(), MappingToUser, "B"),
                 QStringLiteral("CREATE MAPPING \"M\" USING PLUGIN Srp FROM ANY USER TO USER \"B\""));
        // The source is quoted, so the lower-case "jan" stays as typed; unquoted, the server would
        // take it for JAN, a different name.
        QCOMPARE(CreateStatement("G", true, "jan", MappingToRole, "RDB$ADMIN"),
                 QStringLiteral("CREATE GLOBAL MAPPING \"G\" USING PLUGIN Srp FROM USER \"jan\" TO ROLE \"RDB$ADMIN\""));
        // A name of blanks alone is refused like an empty one, and a target is required, although
        // an empty source in the same call is valid and means any user.
        QVERIFY_THROWS_EXCEPTION(Exception, CreateStatement(" ", false, "A", MappingToUser, "B"));
        QVERIFY_THROWS_EXCEPTION(Exception, CreateStatement("M", false, "A", MappingToUser, ""));
        // An administrator comes from user SYSDBA or from role RDB$ADMIN. The name and the kind of
        // target count together, so a role that happens to be called SYSDBA does not qualify.
        QVERIFY(MakesAdministrator(Global("G", "A", 0, "SYSDBA")));
        QVERIFY(MakesAdministrator(Local("M", "A", 1, "RDB$ADMIN")));
        QVERIFY(!MakesAdministrator(Local("M", "A", 1, "SYSDBA")));
        // A mapping names an account when the account is its source or its target. "*" covers A
        // but does not name it, so a mapping from any user is not counted for each account it
        // affects.
        QVERIFY(Names(Local("M", "A", 0, "B"), "A") && Names(Local("M", "A", 0, "B"), "B"));
        QVERIFY(!Names(Local("M", "*", 0, "B"), "A"));
        QCOMPARE(Route(Local("M", "*", 0, "B")), QStringLiteral("każdy login → użytkownik B (wtyczka SRP)"));
        // Two facts must appear in the wording: a mapping from any user takes in SYSDBA too, and a
        // mapping to an ordinary role does not give the login that role's privileges.
        QVERIFY(Effect(Local("M", "*", 0, "B")).startsWith(QStringLiteral("każdy login, także SYSDBA, w tej bazie")));
        QVERIFY(Effect(Local("M", "A", 1, "R")).contains(QStringLiteral("nie daje mu uprawnień tej roli")));
        // G has A as its source and L has A as its target, so both are kept, while X covers A just
        // through "*" and is left out. G was passed first, yet the result reads "LG": local
        // mappings come before global ones.
        const std::vector<TMapping> naming =
            Naming({Global("G", "A", 0, "B"), Local("L", "C", 0, "A"), Local("X", "*", 0, "B")}, "A");
        QCOMPARE(naming.size(), size_t(2));
        QCOMPARE(naming[0].Name + naming[1].Name, QStringLiteral("LG"));
    }

    // Both kinds read as the server holds them (every column, through
    // isql-fb), by SYSDBA and by an ordinary login alike; and what each
    // does, measured as the mapped login.
    void bothKindsAsTheServerHoldsThem()
    {
        MakeFixture();
        Sql(db, QStringLiteral("create global mapping KM6_G_JOE using plugin Srp from user KM6_JOE to user SYSDBA"));
        // The column after the source name is the target type, 1 for the role and 0 for the user.
        // The first <null> is the source database, which the create statements did not limit.
        QCOMPARE(LocalMappings(db), (QStringList{"KM6_M_A|P|SRP|<null>|USER|KM6_A|1|RDB$ADMIN|0|<null>",
                                                 "KM6_M_ZY|P|SRP|<null>|USER|KM6_Z|0|KM6_Y|0|<null>"}));
        QCOMPARE(GlobalMappings(db), QStringList{"KM6_G_JOE|P|SRP|<null>|USER|KM6_JOE|0|SYSDBA"});
        // KM6_Y is the ordinary login here because no mapping has it as a source in this test: it
        // stays itself and so reads without administrator rights.
        for (const QString &login : {QStringLiteral("SYSDBA"), Y}) {
            TPrivilegeSession session;
            session.IBDatabase1.DatabaseName = QStringLiteral("localhost:") + db;
            session.IBDatabase1.SetParams(login == Y ? QStringList{"user_name=KM6_Y", "password=p"} : SysdbaParams());
            session.Open();
            const TMappingReading reading = session.ReadMappings();
            // Checked before the list, so a failed reading of the global mappings is reported with
            // its own message and not merely as a missing row.
            QCOMPARE(reading.GlobalError, QString());
            QStringList read;
            // The server may hold global mappings that are not ours, so the reading is narrowed to
            // the test's prefix before it is compared.
            for (const TMapping &m : reading.Mappings)
                if (m.Name.startsWith(QStringLiteral("KM6_")))
                    read << QStringList{m.Name, m.Global ? "G" : "L", m.Using, m.Plugin, m.FromType, m.From,
                                        QString::number(m.ToType), m.To}
                                .join('|');
            // The order is part of the check: the database's mappings first, by name, then the
            // global one, although "KM6_G_JOE" would sort ahead of "KM6_M_A".
            QCOMPARE(read, (QStringList{"KM6_M_A|L|P|SRP|USER|KM6_A|1|RDB$ADMIN",
                                        "KM6_M_ZY|L|P|SRP|USER|KM6_Z|0|KM6_Y",
                                        "KM6_G_JOE|G|P|SRP|USER|KM6_JOE|0|SYSDBA"}));
        }
        // What each does, logged in as the mapped login.
        QCOMPARE(AsLogin(db, Z, {"select count(*) from KLIENCI", "select count(*) from TAJNE"}),
                 (QStringList{"KM6_Y|NONE", "1", "no permission for SELECT access to TABLE TAJNE"}));
        // KM6_A keeps its name and gains the role, and the role is what lets it read TAJNE, on
        // which the fixture grants nothing. On the next line KM6_JOE reads the same table by
        // becoming SYSDBA.
        QCOMPARE(AsLogin(db, A, {"select count(*) from TAJNE"}), (QStringList{"KM6_A|RDB$ADMIN", "1"}));
        QCOMPARE(AsLogin(db, Joe, {"select count(*) from TAJNE"}), (QStringList{"SYSDBA|NONE", "1"}));
        // The control case: KM6_Y is the target of a mapping but not the source of one, so it logs
        // in as itself.
        QCOMPARE(WhoIs(db, Y), QStringLiteral("KM6_Y|NONE"));
    }

    // Firebird's own QA case of a mapped login: KM6_Z holds INSERT and no
    // SELECT on KLIENCI, but logs in as KM6_Y, so it may read and may not
    // insert. "Kto ma dostęp…" says so: KM6_Z's own row is struck out and
    // says its grant does not work, a row "KM6_Z → KM6_Y" has KM6_Y's
    // SELECT; the administrators by mapping are named.
    void theAuditSaysWhatReallyHolds()
    {
        MakeFixture();
        Sql(db, QStringLiteral("create global mapping KM6_G_JOE using plugin Srp from user KM6_JOE to user SYSDBA"));
        // The server, first.
        QCOMPARE(AsLogin(db, Z, {"select count(*) from KLIENCI"}), (QStringList{"KM6_Y|NONE", "1"}));
        int code = 0;
        // AsLogin wraps each statement in a select, which an insert cannot be, so this one gets
        // its own isql-fb process.
        QProcess isql;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_USER"), Z);
        environment.insert(QStringLiteral("ISC_PASSWORD"), Password);
        isql.setProcessEnvironment(environment);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("localhost:") + db});
        QVERIFY(isql.waitForStarted());
        // The rollback keeps the table at one row even if the server accepted the insert, so a
        // failure here does not alter later counts.
        isql.write("insert into KLIENCI values (5);\nrollback;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        Q_UNUSED(code);
        // The refusal is for INSERT, the very privilege granted to KM6_Z by name: the server
        // judged the login as KM6_Y, which holds SELECT alone.
        QVERIFY2(isql.readAll().contains("no permission for INSERT access to TABLE KLIENCI"), "KM6_Z inserted");

        InPrivilegesWindow(Y, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(db);
            BackInPrivilegesWindow();
            const int klienci = MatrixRow(QStringLiteral("KLIENCI"));
            QVERIFY(klienci > 0);
            // The click makes KLIENCI the current table, and F4 further down opens the access
            // window for the current one.
            ClickMatrixCell(1, klienci);
            QString info, ownRow, mappedRow, mappedSelect, mappedInsert;
            QStringList names;
            bool struck = false;
            // Has to be set up before the key is pressed, because the window is modal and the key
            // press may not return until it closes. The callback answers false for a window of
            // another type, so waiting goes on. It merely collects values, and the checks follow
            // after the window is gone.
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                info = view->lblInfo->text();
                names = GridColumn(view->SGD, 0);
                // GridColumn leaves out the heading, so index 0 is grid row 1. A name that is not
                // found gives -1 and so row 0, which the tests for "> 0" below treat as absent.
                const int own = static_cast<int>(names.indexOf(Z)) + 1;
                const int mapped = static_cast<int>(names.indexOf(Z + QStringLiteral(" → ") + Y)) + 1;
                if (own > 0) {
                    ownRow = Accessible(view->SGD, 0, own);
                    QColor colour;
                    QFont font;
                    // Strike-out is not part of the cell's text, so the handler that styles the
                    // cell is asked directly, with a fresh font to write into.
                    view->SGD->OnGetCellStyle(0, own, colour, font);
                    struck = font.strikeOut();
                }
                if (mapped > 0) {
                    mappedRow = Accessible(view->SGD, 0, mapped);
                    mappedSelect = view->SGD->Cells(1, mapped);
                    mappedInsert = view->SGD->Cells(2, mapped);
                    // A mapped row changes nothing when toggled.
                    view->SGD->setFocus();
                    view->SGD->SetRow(mapped);
                    view->SGD->SetCol(1);
                    QTest::keyClick(view->SGD, Qt::Key_Space);
                }
                // Closing the window ends its modal loop, so control can get back to the test
                // body.
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QVERIFY2(names.contains(Z + QStringLiteral(" → ") + Y), qPrintable(names.join('/')));
            QVERIFY2(ownRow.contains(QStringLiteral("te uprawnienia nie działają: login KM6_Z loguje się tu jako "
                                                    "KM6_Y (mapowanie KM6_M_ZY)")),
                     qPrintable(ownRow));
            QVERIFY(struck);
            QVERIFY2(mappedRow.contains(QStringLiteral("login KM6_Z loguje się tu jako KM6_Y (mapowanie KM6_M_ZY) i ma "
                                                       "jego uprawnienia")),
                     qPrintable(mappedRow));
            // Column 1 is SELECT, which KM6_Y holds, and column 2 is INSERT, which it does not.
            // KM6_Z's own INSERT grant must not show up in the mapped row, so that cell is empty.
            QCOMPARE(mappedSelect, QStringLiteral("0"));
            QCOMPARE(mappedInsert, QString());
            QVERIFY2(info.contains(QStringLiteral("Przez mapowanie administratorami są: KM6_A (mapowanie KM6_M_A → "
                                                  "rola RDB$ADMIN), KM6_JOE (mapowanie globalne KM6_G_JOE → SYSDBA)")),
                     qPrintable(info));
            // The space pressed on the mapped row left no statement waiting. That row shows
            // KM6_Y's rights and has no grant of its own to change.
            QCOMPARE(f->Session().PendingStatements(), QStringList());
        });
    }

    // A mapping from any user, in a database of its own: every login there,
    // SYSDBA included, is the mapped account (measured), and the audit says
    // it of everyone, in one row.
    void aMappingFromAnyUserIsEveryone()
    {
        MakeFixture();
        // The mapping comes last in the list: once it is committed, new attachments to this
        // database are KM6_Y, which could neither create the table nor grant on it. Put into db
        // instead, it would also turn the fixture's other logins into KM6_Y.
        const QString any = CreateDatabase(QStringLiteral("mappings-any.fdb"),
                                           {QStringLiteral("create table T (id int)"),
                                            QStringLiteral("grant select on T to user KM6_Y"),
                                            QStringLiteral("create mapping KM6_M_ANY using plugin Srp from any user "
                                                           "to user KM6_Y")});
        QCOMPARE(WhoIs(any, Z), QStringLiteral("KM6_Y|NONE"));
        QCOMPARE(IsqlColumn(any, QStringLiteral("current_user"), QStringLiteral("from rdb$database")), QStringList{Y});
        TPrivilegeSession session;
        session.IBDatabase1.DatabaseName = QStringLiteral("localhost:") + any;
        session.IBDatabase1.SetParams(SysdbaParams());
        // The session is subject to the mapping as well: it is given SYSDBA's parameters but works
        // as KM6_Y in this database, so the reading below gets by without administrator rights.
        session.Open();
        TMatrixObject table;
        for (const TMatrixObject &o : session.ReadObjects())
            if (o.Name == QLatin1String("T"))
                table = o;
        // If the loop found no table T, the name is still empty and the test stops here rather
        // than auditing an empty object.
        QCOMPARE(table.Name, QStringLiteral("T"));
        // Four accounts are passed in, yet one mapped row is expected: the mapping is told once
        // for everyone and not repeated for each login.
        const TObjectAudit audit = session.ReadAudit(table, QStringLiteral("SYSDBA"), {QStringLiteral("SYSDBA"), Y, Z, A});
        QStringList mapped;
        for (int i = 0; i < static_cast<int>(audit.Rows().size()); ++i)
            if (audit.Rows()[static_cast<size_t>(i)].Kind == TAuditRow::TKind::Mapped)
                mapped << audit.GranteeText(i);
        QCOMPARE(mapped, QStringList{QStringLiteral("każdy login, także SYSDBA, loguje się tu jako KM6_Y (mapowanie "
                                                    "KM6_M_ANY) i ma jego uprawnienia")});
        QVERIFY2(audit.MappingNotes().join(' ').contains(QStringLiteral("Każdy login, także SYSDBA, jest tu mapowany")),
                 qPrintable(audit.MappingNotes().join(' ')));
        // SYSDBA's own row: its records give it nothing here.
        const auto sysdba = std::find_if(audit.Rows().begin(), audit.Rows().end(), [](const TAuditRow &r) {
            // The kind is compared as well as the name, so that the row of SYSDBA's own records is
            // found and not one describing a mapping.
            return r.Kind == TAuditRow::TKind::Grantee && r.Grantee.Name == QLatin1String("SYSDBA");
        });
        // Must come before the next line, which would otherwise read through the end iterator.
        QVERIFY(sysdba != audit.Rows().end());
        QCOMPARE(sysdba->MappedTo, Y);
    }

    // "Dostęp konta…": per database, whom the login becomes and who becomes
    // it; a global mapping once, above the databases.
    void oneAccountsAccessNamesItsMappings()
    {
        MakeFixture();
        Sql(db, QStringLiteral("create global mapping KM6_G_Y using plugin Srp from user KM6_Y to user KM6_A"));
        QCOMPARE(GlobalMappings(db), QStringList{"KM6_G_Y|P|SRP|<null>|USER|KM6_Y|0|KM6_A"});
        // A second database without mappings of its own shows the global one acting alone, and
        // gives the window two databases in which it could wrongly repeat that mapping.
        const QString second = CreateDatabase(QStringLiteral("mappings-2.fdb"), {QStringLiteral("create table T (id int)")});
        TKnownDatabases::Remember(second);
        ActivateMainWindow();
        QVERIFY(SelectAccount(Y) > 0);
        QStringList rows;
        QString info;
        auto viewed = WhenModal([&](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            rows = Rows(view->SGK);
            info = view->lblInfo->text();
            QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
            return true;
        });
        QTest::keyClick(Form1->SG1, Qt::Key_F11);
        // The longer limit allows for the window's contents being read from more than one
        // database.
        QVERIFY(WaitFor(viewed, 30000));
        // Rows puts " | " after the first cell, so the path followed by " |" picks the rows that
        // belong to db and not those that merely mention it.
        const QString mine = rows.filter(db + QStringLiteral(" |")).join(' ');
        QVERIFY2(mine.contains(QStringLiteral("mapowania: mapowanie KM6_M_ZY: KM6_Z loguje się jako KM6_Y")),
                 qPrintable(mine));
        QVERIFY2(info.contains(QStringLiteral("Mapowania globalne (w każdej bazie serwera): mapowanie globalne "
                                              "KM6_G_Y: loguje się jako użytkownik KM6_A")),
                 qPrintable(info));
        // The grid holds the rows of the databases, so the global mapping must not occur there at
        // all; the text above the grid has already been checked for it.
        QCOMPARE(rows.join(' ').count(QStringLiteral("KM6_G_Y")), 0);
        // And the login it maps, from its side; measured.
        TFootprintReading z = TFootprintReader::Read(Form1, {db}, SysdbaParams(), Z, 0);
        // The same mapping read from the other end. For KM6_Y the text says that KM6_Z logs in as
        // it, while for KM6_Z it says whom the login becomes.
        QCOMPARE(z.Lines().join(' ').contains(QStringLiteral("mapowanie KM6_M_ZY: loguje się jako użytkownik KM6_Y")),
                 true);
        QCOMPARE(WhoIs(second, Y), QStringLiteral("KM6_A|NONE"));
        // Mappings are not chained: KM6_Z becomes KM6_Y through the database's mapping and stays
        // KM6_Y, although the global mapping turns a login of KM6_Y into KM6_A.
        QCOMPARE(WhoIs(db, Z), QStringLiteral("KM6_Y|NONE"));
    }

    // Deleting a name that mappings name: the question says the mappings
    // stay and map the next account of the name. "Usuń konto i odbierz
    // uprawnienia" drops them with the revokes (the database's and the
    // global one), "Usuń tylko konto" leaves them, and a later account of
    // the name is mapped at once (measured).
    void deletingANameThatMappingsName_data()
    {
        // The caption of the button to press, matched as text, so it must equal what the question
        // box shows.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("with the revokes") << "Usuń konto i odbierz uprawnienia" << true;
        QTest::newRow("account only") << "Usuń tylko konto" << false;
    }
    void deletingANameThatMappingsName()
    {
        QFETCH(QString, answer);
        QFETCH(bool, dropped);
        MakeFixture();
        const QString del = QStringLiteral("KM6_DEL"), z2 = QStringLiteral("KM6_Z2");
        DropUserIfExists(del);
        CreateUser(del, Password);
        DropUserIfExists(z2);
        CreateUser(z2, Password);
        Sql(db, QStringLiteral("create mapping KM6_M_TODEL using plugin Srp from user KM6_Z2 to user KM6_DEL"));
        // With the statement above, KM6_DEL is the target of a local mapping and the source of a
        // global one, so both directions and both scopes are covered. The check that follows gives
        // KM6_DEL and not KM6_Y, since one login is mapped once.
        Sql(db, QStringLiteral("create global mapping KM6_G_DEL using plugin Srp from user KM6_DEL to user KM6_Y"));
        QCOMPARE(WhoIs(db, z2), QStringLiteral("KM6_DEL|NONE"));
        Form1->LoadUserList();
        ActivateMainWindow();
        QVERIFY(SelectAccount(del) > 0);
        QString question, report;
        // Both answers are prepared before the click, because the click may not return while the
        // question is open. The report is awaited later just for the answer that also revokes.
        auto asked = AnswerWith(answer, &question);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY2(question.contains(QStringLiteral("Mapowania tej nazwy (")) &&
                     question.contains(QStringLiteral("nie znikają z kontem: mapują każde konto o tej nazwie")),
                 qPrintable(question));
        // The question also lists what the account holds, where the same mappings appear. Cutting
        // the text at the warning makes sure the names are found in the warning itself.
        const QString warned = question.mid(question.indexOf(QStringLiteral("Mapowania tej nazwy (")));
        QVERIFY2(warned.contains(QStringLiteral("mapowanie KM6_M_TODEL")) &&
                     warned.contains(QStringLiteral("mapowanie globalne KM6_G_DEL")),
                 qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("cały serwer: mapowanie globalne KM6_G_DEL: loguje się jako "
                                                  "użytkownik KM6_Y")),
                 qPrintable(question));
        if (dropped)
            QVERIFY(WaitFor(reported, 30000));
        // Asks the server and not the application's grid, and keeps asking for up to ten seconds,
        // as the account need not be gone the moment the question closes.
        QVERIFY(QTest::qWaitFor([&] { return !ListUserNames().contains(del); }, 10000));
        const QStringList local = LocalMappings(db).filter(QStringLiteral("KM6_M_TODEL"));
        // One comparison serves both rows: after the revokes the filtered list must be empty, and
        // after deleting the account alone it must not be.
        QCOMPARE(local.isEmpty(), dropped);
        QCOMPARE(GlobalMappings(db).isEmpty(), dropped);
        if (dropped) {
            // The count of exactly one matters for the global mapping: it belongs to no single
            // database and must not be reported once for each.
            QVERIFY2(report.contains(QStringLiteral("usunięto: mapowanie KM6_M_TODEL")) &&
                         report.count(QStringLiteral("mapowanie globalne KM6_G_DEL")) == 1,
                     qPrintable(report));
            // With its mapping gone, KM6_Z2 logs in under its own name again.
            QCOMPARE(WhoIs(db, z2), QStringLiteral("KM6_Z2|NONE"));
        } else {
            // The mapping of a deleted name still works; a new account of the name is mapped at once.
            QCOMPARE(WhoIs(db, z2), QStringLiteral("KM6_DEL|NONE"));
            CreateUser(del, Password);
            // Nothing was mapped anew: KM6_G_DEL had outlived the old account, and the server goes
            // by the name, so the new KM6_DEL becomes KM6_Y at its first login.
            QCOMPARE(WhoIs(db, del), QStringLiteral("KM6_Y|NONE"));
            DropUserIfExists(del);
        }
        *reported = true;
        // The other mappings of the database are not touched.
        QCOMPARE(LocalMappings(db).filter(QStringLiteral("KM6_M_ZY")).size(), 1);
    }

    // The mappings are not dropped with the revokes, which stay prepared
    // while the server changes the account: a prepared transaction that
    // dropped one made every login to its database wait, and the server
    // applies a global mapping's change as it is prepared. Prepared, the
    // logins work and are mapped; rolled back, as when the server refuses
    // the delete, nothing changed.
    void aRefusedDeleteKeepsTheMappings()
    {
        MakeFixture();
        Sql(db, QStringLiteral("create global mapping KM6_G_Y using plugin Srp from user KM6_Y to user KM6_A"));
        // The reader is given db alone, hence the single footprint checked next. Besides the
        // mappings that name it, KM6_Y holds the SELECT grant from the fixture, so there is
        // something to revoke.
        const TFootprintReading reading = TFootprintReader::Read(Form1, {db}, SysdbaParams(), Y, 0);
        QCOMPARE(reading.Footprints.size(), size_t(1));
        QVERIFY(reading.HoldsAnything());
        {
            TAccountCleanup cleanup;
            QVERIFY(cleanup.Revoke(reading.Footprints, SysdbaParams(), QStringLiteral("SYSDBA")));
            // This is the first half of a two-phase commit: the revokes are neither committed nor
            // rolled back while the checks below run, which is the state the server would be in
            // while the account is being changed.
            QVERIFY(cleanup.PrepareAll(TLimboRule::CommitWhenGone));
            QCOMPARE(cleanup.Results().size(), size_t(1));
            QCOMPARE(cleanup.Results()[0].Error, QString());
            // Mappings go only after the account's change: while prepared,
            // every login to the database still works and is mapped.
            QCOMPARE(cleanup.Results()[0].Dropped, QStringList());
            QCOMPARE(GlobalMappings(db), QStringList{"KM6_G_Y|P|SRP|<null>|USER|KM6_Y|0|KM6_A"});
            // Opens a new attachment in the middle of the prepared state. If the prepared
            // transaction blocked logins, isql-fb would get no answer within its minute and the
            // result would not be this name.
            QCOMPARE(WhoIs(db, Y), QStringLiteral("KM6_A|NONE"));
            cleanup.RollbackAll();
        }
        // Read again after the block has ended and the cleanup object is gone, so this is what the
        // rollback really left behind.
        QCOMPARE(GlobalMappings(db), QStringList{"KM6_G_Y|P|SRP|<null>|USER|KM6_Y|0|KM6_A"});
        QCOMPARE(LocalMappings(db).filter(QStringLiteral("KM6_M_ZY")).size(), 1);
        QCOMPARE(WhoIs(db, Y), QStringLiteral("KM6_A|NONE"));
        QCOMPARE(WhoIs(db, Z), QStringLiteral("KM6_Y|NONE"));
    }

    // Dodaj warns of a mapping that names the new account: the global
    // mapping from KM6_NEW makes the new account log in as KM6_Y (measured).
    void addingANameThatAMappingNames()
    {
        MakeFixture();
        const QString fresh = QStringLiteral("KM6_NEW");
        DropUserIfExists(fresh);
        Form1->LoadUserList();
        // A mapping may name an account that does not exist yet, and that is the situation tested
        // here: the mapping waits for the name.
        Sql(db, QStringLiteral("create global mapping KM6_G_NEW using plugin Srp from user KM6_NEW to user KM6_Y"));
        // Typed in lower case, while the mapping and the later check use KM6_NEW, so the warning
        // must be looked up under the name the account will really get.
        auto done = WhenEditorAdds(QStringLiteral("km6_new"));
        QString warning;
        // The click below starts both the editor and the warning, so the answer to each is
        // prepared before it.
        auto asked = AnswerWith(QStringLiteral("Dodaj mimo to"), &warning);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY2(warning.startsWith(QStringLiteral("Konto o tej nazwie dostanie od razu: ")), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("mapowanie globalne KM6_G_NEW: loguje się jako użytkownik KM6_Y")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("Mapowania tej nazwy (mapowanie globalne KM6_G_NEW)")), qPrintable(warning));
        QVERIFY(ListUserNames().contains(fresh));
        // The editor gave it the password "x".
        QProcess isql;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_USER"), fresh);
        environment.insert(QStringLiteral("ISC_PASSWORD"), QStringLiteral("x"));
        isql.setProcessEnvironment(environment);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("localhost:") + db});
        QVERIFY(isql.waitForStarted());
        isql.write("set heading off;\nselect '#' || current_user from rdb$database;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        // "#KM6_Y" cannot be found in "#KM6_NEW", so an unmapped login fails this check.
        QVERIFY2(isql.readAll().contains("#KM6_Y"), "the new account was not mapped");
        DropUserIfExists(fresh);
    }

    // The mappings window (Ctrl+M in the privileges window): both kinds as
    // the server holds them, each dropped at once after a question (seen
    // from another attachment, the login no longer mapped), and a new one
    // made from its form, which the server then applies.
    void theMappingsWindowDropsAndMakes()
    {
        MakeFixture();
        Sql(db, QStringLiteral("create global mapping KM6_G_JOE using plugin Srp from user KM6_JOE to user KM6_Y"));
        InPrivilegesWindow(Y, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(db);
            BackInPrivilegesWindow();
            QStringList before, afterDrop, afterGlobalDrop, afterCreate, afterAny;
            QString dropQuestion, anyQuestion;
            // Declared out here because it is filled in when the window appears and waited for
            // after the window's callback has returned. It stays null if the window never came.
            std::shared_ptr<bool> body;
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Mapowania *>(w);
                if (!view)
                    return false;
                body = WhenDialog(view, [&, view] {
                before = Rows(view->SGM).filter(QStringLiteral("KM6_"));
                // Looks the row up afresh on each call, since a drop shifts the rows below it and
                // an earlier number would point at another mapping.
                auto rowOf = [view](const QString &name) {
                    return static_cast<int>(GridColumn(view->SGM, 0).indexOf(name)) + 1;
                };
                // The database's mapping: No first changes nothing, then Yes.
                view->SGM->SetRow(rowOf(QStringLiteral("KM6_M_ZY")));
                auto no = AnswerBox(QStringLiteral("Question"), QMessageBox::No);
                QTest::mouseClick(view->btnUsun, Qt::LeftButton);
                QVERIFY(WaitFor(no));
                QVERIFY(rowOf(QStringLiteral("KM6_M_ZY")) > 0);
                // The row is selected again rather than trusting the selection to have survived
                // the refused question.
                view->SGM->SetRow(rowOf(QStringLiteral("KM6_M_ZY")));
                auto yes = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes, &dropQuestion);
                QTest::mouseClick(view->btnUsun, Qt::LeftButton);
                QVERIFY(WaitFor(yes));
                afterDrop = Rows(view->SGM).filter(QStringLiteral("KM6_"));
                // The global one, with the Delete key.
                view->SGM->setFocus();
                // Focus alone does not choose the row; Delete acts on the current one, which has
                // to be the global mapping by then.
                view->SGM->SetRow(rowOf(QStringLiteral("KM6_G_JOE")));
                auto yes2 = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes);
                QTest::keyClick(view->SGM, Qt::Key_Delete);
                QVERIFY(WaitFor(yes2));
                afterGlobalDrop = Rows(view->SGM).filter(QStringLiteral("KM6_"));
                // A new global one from its form.
                auto made = WhenModal([](QWidget *d) {
                    auto *form = qobject_cast<TForm_NoweMapowanie *>(d);
                    if (!form)
                        return false;
                    TypeInto(form->edtNazwa, QStringLiteral("KM6_G_NOWE"));
                    QTest::mouseClick(form->cbxGlobalne, Qt::LeftButton);
                    TypeInto(form->edtZ, Z);
                    // Index 0 makes the target a user. The server shows it at the end of the test
                    // as target type 0 in the row of KM6_G_NOWE.
                    form->cbxNaCo->setCurrentIndex(0);
                    TypeInto(form->edtNa, A);
                    form->accept();
                    return true;
                });
                QTest::mouseClick(view->btnNowe, Qt::LeftButton);
                QVERIFY(WaitFor(made));
                afterCreate = Rows(view->SGM).filter(QStringLiteral("KM6_"));
                // From any user: the warning says every login, SYSDBA too,
                // would become the target, and No makes nothing.
                auto anyForm = WhenModal([](QWidget *d) {
                    // The global box is left alone here, so what is asked for is a mapping of this
                    // one database.
                    auto *form = qobject_cast<TForm_NoweMapowanie *>(d);
                    if (!form)
                        return false;
                    TypeInto(form->edtNazwa, QStringLiteral("KM6_M_ANY"));
                    QTest::mouseClick(form->cbxKazdy, Qt::LeftButton);
                    form->cbxNaCo->setCurrentIndex(0);
                    TypeInto(form->edtNa, A);
                    form->accept();
                    return true;
                });
                // The question follows the form, so both are prepared before the click and waited
                // for in the order in which they appear.
                auto refused = AnswerBox(QStringLiteral("Question"), QMessageBox::No, &anyQuestion);
                QTest::mouseClick(view->btnNowe, Qt::LeftButton);
                QVERIFY(WaitFor(anyForm));
                QVERIFY(WaitFor(refused));
                afterAny = Rows(view->SGM).filter(QStringLiteral("KM6_"));
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                });
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_M, Qt::ControlModifier);
            QVERIFY(WaitFor(viewed, 30000));
            // The null test comes first: without it, a window that never opened would mean waiting
            // on an empty pointer.
            QVERIFY(body && WaitFor(body, 30000));
            // The sizes follow the steps: two fixture mappings and the global one make 3, dropping
            // KM6_M_ZY leaves 2, dropping KM6_G_JOE leaves 1, and KM6_G_NOWE brings it back to 2.
            // The refused mapping from any user must leave that last list exactly as it was.
            QCOMPARE(before.size(), 3);
            QVERIFY2(before.join('\n').contains(QStringLiteral("KM6_G_JOE | globalne | KM6_JOE → użytkownik KM6_Y "
                                                               "(wtyczka SRP)")),
                     qPrintable(before.join('\n')));
            QVERIFY2(before.join('\n').contains(QStringLiteral("KM6_M_A | ta baza | KM6_A → rola RDB$ADMIN (wtyczka SRP) | "
                                                               "login KM6_A w tej bazie dostaje rolę RDB$ADMIN")),
                     qPrintable(before.join('\n')));
            QVERIFY2(dropQuestion.startsWith(QStringLiteral("Usunąć mapowanie KM6_M_ZY (KM6_Z → użytkownik KM6_Y")),
                     qPrintable(dropQuestion));
            QCOMPARE(afterDrop.size(), 2);
            QCOMPARE(afterGlobalDrop.size(), 1);
            QCOMPARE(afterCreate.size(), 2);
            QCOMPARE(afterAny, afterCreate);
            QVERIFY2(anyQuestion.contains(QStringLiteral("także SYSDBA")), qPrintable(anyQuestion));
            // Nothing waits for "Zatwierdź": the server holds it all now.
            QCOMPARE(f->Session().PendingStatements(), QStringList());
        });
        // isql-fb uses an attachment of its own, so these rows are what was committed. KM6_M_ANY
        // is missing, which confirms on the server that No created nothing.
        QCOMPARE(LocalMappings(db), QStringList{"KM6_M_A|P|SRP|<null>|USER|KM6_A|1|RDB$ADMIN|0|<null>"});
        QCOMPARE(GlobalMappings(db), QStringList{"KM6_G_NOWE|P|SRP|<null>|USER|KM6_Z|0|KM6_A"});
        // KM6_JOE is itself again as soon as the global mapping is dropped, with no step in
        // between to confirm it.
        QCOMPARE(WhoIs(db, Joe), QStringLiteral("KM6_JOE|NONE"));
        // KM6_Z: the database's mapping is gone, so the new global one applies.
        QCOMPARE(WhoIs(db, Z), QStringLiteral("KM6_A|NONE"));
    }
};

// Supplies the program's main function for this test class. The .moc file is included after it
// because the Q_OBJECT class is defined in a .cpp file, and its generated code needs to see the
// full definition.
KANDRELL_GUI_TEST_MAIN(MappingsTest)
#include "tst_mappings.moc"
