// An account's whole life across the databases Kandrell knows: the known
// databases (settings and the server's databases.conf), one account's access
// in all of them, deleting an account with everything it holds revoked, the
// warning when a new account's name still holds records, and revoking all of
// a leftover name. The oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_DostepKonta.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <algorithm>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <grp.h>
#include <unistd.h>
#include <QPushButton>
#include <QToolButton>

using namespace fbtest;

namespace {

const QString Ada = QStringLiteral("KL_ADA");

// Runs `sql` as `user`, committed.
void ExecAs(const QString &path, const QString &user, const QString &password, const QString &sql)
{
    TIBDatabase db;
    db.DatabaseName = QStringLiteral("localhost:") + path;
    db.SetParams({QStringLiteral("user_name=") + user, QStringLiteral("password=") + password});
    db.Open();
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SQL = QStringList{sql};
    q.ExecSQL();
    tr.Commit();
}

// The second question of a clean-up, asked when some database keeps the name's records.
const QString Again = QStringLiteral("Nie wszędzie odebrano");

// Sets a database read-only or read-write through the private server, as an administrator would.
void SetReadOnly(const QString &path, bool readOnly)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), readOnly ? QStringLiteral("read_only") : QStringLiteral("read_write"),
                                        QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                        SysdbaPassword(), QStringLiteral("localhost:") + path});
    QVERIFY(gfix.waitForFinished(30000));
    QVERIFY2(gfix.exitCode() == 0, gfix.readAllStandardError().constData());
}

// Whether the server holds an account of this name, read through isql-fb.
bool AccountExists(const QString &path, const QString &name)
{
    return IsqlColumn(path, QStringLiteral("SEC$USER_NAME"),
                      QStringLiteral("from SEC$USERS where SEC$USER_NAME = ") + SqlText(name)) == QStringList{name};
}

bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_CHILD_DATABASES");
}

} // namespace

class AccountLifeTest : public QObject {
    Q_OBJECT
    QString one, two, missing;
    QStringList oneBefore, twoBefore;

    // KL_ADA in two databases: privileges from two grantors, a column grant,
    // a role with the admin option, RDB$ADMIN, a metadata privilege and
    // EXECUTE; it owns a table and gave a grant to another account. A third
    // known path no longer exists.
    void MakeFixture()
    {
        CreateUser(Ada, QStringLiteral("a"));
        one = CreateDatabase(QStringLiteral("life1.fdb"),
                             {QStringLiteral("create table T (id int, c int)"), QStringLiteral("create table U (id int)"),
                              QStringLiteral("create procedure P as begin end"), QStringLiteral("create role KL_ROLA"),
                              QStringLiteral("grant select on T to user KL_ADA"),
                              QStringLiteral("grant insert on T to user KL_ADA granted by KL_BOB"),
                              QStringLiteral("grant update (c) on T to user KL_ADA"),
                              QStringLiteral("grant KL_ROLA to user KL_ADA with admin option"),
                              QStringLiteral("grant RDB$ADMIN to user KL_ADA"),
                              QStringLiteral("grant create table to user KL_ADA"),
                              QStringLiteral("grant execute on procedure P to user KL_ADA")});
        ExecAs(one, Ada, QStringLiteral("a"), QStringLiteral("create table JT (id int)"));
        ExecAs(one, Ada, QStringLiteral("a"), QStringLiteral("grant select on JT to user KL_INNY"));
        two = CreateDatabase(QStringLiteral("life2.fdb"),
                             {QStringLiteral("create table T (id int)"), QStringLiteral("create role KL_R2"),
                              QStringLiteral("grant select on T to user KL_ADA granted by KL_BOB"),
                              QStringLiteral("grant KL_R2 to user KL_ADA")});
        missing = DatabaseDir() + QStringLiteral("/nie-ma-takiej.fdb");
        for (const QString &path : {missing, two, one})
            TKnownDatabases::Remember(path);
        oneBefore = PrivilegeRecords(one, Ada);
        twoBefore = PrivilegeRecords(two, Ada);
        Form1->LoadUserList();
    }

private slots:
    void initTestCase()
    {
        if (InChild())
            return;
        StartAndLogIn();
        Form1->FootprintDelayMs = 0;
    }
    void cleanupTestCase()
    {
        if (!InChild())
            DropUserIfExists(Ada);
    }

    // As a desktop user who is not root: the settings are the user's own,
    // an unreadable databases.conf is a note and no failure, and the account
    // is read in databases whose files the user cannot even see.
    void asADesktopUserWhoIsNotRoot()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("KANDRELL_CHILD_DATABASES"), QStringList{one, two, missing}.join('\n'));
        // The child is no longer dumpable once it changed its user, and the
        // leak checker's tracer cannot stop its client threads: it would crash
        // after every test passed. The parent's own run checks for leaks.
        extra.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QByteArray output;
        QVERIFY2(RunThisTestWithoutRoot({QStringLiteral("childWithoutRoot")}, extra,
                                        "PASS   : AccountLifeTest::childWithoutRoot", &output),
                 output.constData());
    }
    void childWithoutRoot()
    {
        if (!InChild())
            QSKIP("run by asADesktopUserWhoIsNotRoot");
        const QStringList databases = qEnvironmentVariable("KANDRELL_CHILD_DATABASES").split('\n');
        QVERIFY(geteuid() != 0 || getuid() != 0);
        for (const QString &path : databases)
            TKnownDatabases::Remember(path);
        QCOMPARE(TKnownDatabases::Recent(), QStringList({databases[2], databases[1], databases[0]}));
        // Read through the server, which opens the files itself. First: the client library reads its
        // configuration once, from the folder FIREBIRD names at its first use.
        const TAccountFootprint f = ReadAccountFootprint(databases[0], SysdbaParams(), Ada);
        QVERIFY2(f.Opened, qPrintable(f.Error));
        QVERIFY(f.Lines().join(' ').contains(QStringLiteral("role: KL_ROLA (z opcją administratora), RDB$ADMIN")));
        QVERIFY(!ReadAccountFootprint(databases[2], SysdbaParams(), Ada).Opened);
        // The folder FIREBIRD names holds a databases.conf the user cannot read.
        QTemporaryDir config;
        const QString conf = config.path() + QStringLiteral("/databases.conf");
        {
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kl_alias = /srv/x.fdb\n");
        }
        QFile::setPermissions(conf, {});
        const QByteArray folder = qgetenv("FIREBIRD");
        qputenv("FIREBIRD", config.path().toLocal8Bit());
        TKnownDatabases known;
        known.Load();
        qputenv("FIREBIRD", folder);
        QCOMPARE(known.Targets(), (QStringList{databases[2], databases[1], databases[0]}));
        QCOMPARE(known.Notes().size(), 1);
        QVERIFY2(known.Notes()[0].startsWith(QStringLiteral("Nie można odczytać")), qPrintable(known.Notes()[0]));
    }

    // The settings keep the databases opened, newest first, and forget one on
    // request; databases.conf gives its aliases, leaves out the security
    // database and says which line it skipped.
    void theKnownDatabases()
    {
        if (InChild())
            QSKIP("the parent's part");
        for (const QString &old : TKnownDatabases::Recent())
            TKnownDatabases::Forget(old);
        TKnownDatabases::Remember(QStringLiteral("/a.fdb"));
        TKnownDatabases::Remember(QStringLiteral("/b.fdb"));
        TKnownDatabases::Remember(QStringLiteral("/a.fdb"));
        QCOMPARE(TKnownDatabases::Recent(), (QStringList{"/a.fdb", "/b.fdb"}));
        QVERIFY(QFile::exists(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kandrell/kandrell.ini")));
        TKnownDatabases::Forget(QStringLiteral("/a.fdb"));
        QCOMPARE(TKnownDatabases::Recent(), QStringList{"/b.fdb"});

        QStringList notes;
        const auto aliases = TDatabasesConf().Parse(
            QStringLiteral("# comment\n"
                           "security.db = $(dir_secDb)/security3.fdb\n{\n  RemoteAccess = false\n}\n"
                           "kadry = /srv/kadry.fdb   # the staff\n"
                           "this line is broken\n"
                           "magazyn = /srv/magazyn.fdb {\n  DefaultDbCachePages = 50\n}\n"),
            QStringLiteral("/etc/fb/databases.conf"), &notes);
        QStringList got;
        for (const TDatabaseAlias &a : aliases)
            got << a.Alias + '=' + a.Path;
        QCOMPARE(got, (QStringList{"kadry=/srv/kadry.fdb", "magazyn=/srv/magazyn.fdb"}));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QStringLiteral("wiersz 7")), qPrintable(notes[0]));

        // The server's own file, where the client library finds it: an alias
        // opens through the drop-down of "Wybór DB" in one choice.
        const QString path = CreateDatabase(QStringLiteral("alias.fdb"), {QStringLiteral("create table ALIAST (id int)")});
        const QString conf = QString::fromLocal8Bit(qgetenv("FIREBIRD")) + QStringLiteral("/databases.conf");
        {
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("kl_alias = %1\nzepsuty wiersz\n").arg(path).toUtf8());
        }
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [&] {
            auto *f = Form_Uprawnienia;
            QStringList entries;
            f->popmenuBazy->popup(f->AdvGlowButton1->mapToGlobal(QPoint(0, f->AdvGlowButton1->height())));
            QVERIFY(QTest::qWaitFor([f] { return f->popmenuBazy->isVisible(); }));
            QAction *alias = nullptr;
            for (QAction *a : f->popmenuBazy->actions()) {
                entries << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" [off]"));
                if (a->text().startsWith(QStringLiteral("kl_alias = ")))
                    alias = a;
            }
            QVERIFY2(entries.first() == QStringLiteral("/b.fdb"), qPrintable(entries.join('|')));
            QVERIFY2(alias, qPrintable(entries.join('|')));
            QVERIFY2(entries.join('|').contains(QStringLiteral("wiersz 2") ) &&
                         entries.join('|').contains(QStringLiteral("[off]")),
                     qPrintable(entries.join('|')));
            QTest::mouseClick(f->popmenuBazy, Qt::LeftButton, {}, f->popmenuBazy->actionGeometry(alias).center());
            QVERIFY(QTest::qWaitFor([f] { return f->Session().IBDatabase1.Connected(); }));
            QCOMPARE(f->DatabaseFile(), QStringLiteral("kl_alias"));
            QVERIFY(MatrixRow(QStringLiteral("ALIAST")) > 0);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QFile::remove(conf);
        // Opened, it is remembered, newest first.
        QCOMPARE(TKnownDatabases::Recent().first(), QStringLiteral("kl_alias"));
        TKnownDatabases::Forget(QStringLiteral("kl_alias"));
        TKnownDatabases::Forget(QStringLiteral("/b.fdb"));
    }

    // databases.conf as the server reads it: quotes, comments, blocks,
    // includes (relative, by pattern, and one that includes itself), the
    // client's macros, and a file that is too large or binary, refused whole.
    void databasesConfAsTheServerReadsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<QStringList>("notes"); // a part of each note, in order
        const QString big(int(TDatabasesConf::MaxBytes) + 1, 'x');
        QTest::newRow("# inside quotes") << "a = \"/srv/x #1.fdb\"   # the comment" << QStringList{"a=/srv/x #1.fdb"}
                                         << QStringList();
        QTest::newRow("# after a plain value") << "b = /srv/b.fdb# c" << QStringList{"b=/srv/b.fdb"} << QStringList();
        QTest::newRow("quoted with a block") << "\"c d\" = \"/srv/c d.fdb\" {\n  x = \"}\"\n}\ne = /e.fdb"
                                             << QStringList{"c d=/srv/c d.fdb", "e=/e.fdb"} << QStringList();
        QTest::newRow("a quote left open") << "q = \"/q.fdb" << QStringList() << QStringList{"wiersz 1: serwer odrzuca"};
        QTest::newRow("macros the client knows") << "r = $(root)/r.fdb\ns = $(DIR_SAMPLEDB)/s.fdb\nt = $(this)/t.fdb"
                                                 << QStringList{"r=/fb/r.fdb", "s=/fb/examples/s.fdb", "t=/etc/fb/t.fdb"}
                                                 << QStringList();
        QTest::newRow("an unknown macro") << "u = $(nope)/u.fdb" << QStringList() << QStringList{"makro $(nope)"};
        QTest::newRow("the security database") << "security.db = $(dir_secDb)/security3.fdb" << QStringList()
                                               << QStringList();
        QTest::newRow("include, relative and by pattern")
            << "include extra.conf\ninclude \"$(this)/conf.d/*.conf\"\nz = /z.fdb"
            << QStringList{"f=/f.fdb", "g=/g.fdb", "h=/h.fdb", "z=/z.fdb"} << QStringList();
        QTest::newRow("include of a missing file") << "include none.conf" << QStringList()
                                                   << QStringList{"Nie można odczytać /etc/fb/none.conf"};
        QTest::newRow("a file that includes itself") << "include self.conf" << QStringList()
                                                     << QStringList{"self.conf, wiersz 2: serwer odrzuca"};
        QTest::newRow("binary, included") << "include binary.conf\nk = /k.fdb" << QStringList{"k=/k.fdb"}
                                          << QStringList{"binary.conf: pominięty: zawiera dane binarne"};
        QTest::newRow("too large, included") << "include big.conf" << QStringList()
                                             << QStringList{"big.conf: pominięty: większy niż 1024 KiB"};
    }
    void databasesConfAsTheServerReadsIt()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, aliases);
        QFETCH(QStringList, notes);
        const QHash<QString, QByteArray> files{
            {"/etc/fb/extra.conf", "f = /f.fdb\n"},
            {"/etc/fb/conf.d/1.conf", "g = /g.fdb\n"},
            {"/etc/fb/conf.d/2.conf", "h = /h.fdb\n"},
            {"/etc/fb/self.conf", "s1 = /s1.fdb\ninclude self.conf\n"},
            {"/etc/fb/binary.conf", QByteArray("x = /x.fdb\n\0\x01\xff binary", 22)},
            {"/etc/fb/big.conf", QByteArray(int(TDatabasesConf::MaxBytes) + 1, '#')}};
        const TDatabasesConf conf(
            {{"root", "/fb"}, {"dir_sampledb", "/fb/examples"}, {"dir_secdb", "/fb/sec"}},
            [&files](const QString &path, QString *error) -> std::optional<QByteArray> {
                if (!files.contains(path)) {
                    *error = QStringLiteral("nie ma takiego pliku");
                    return std::nullopt;
                }
                return files.value(path);
            },
            [](const QString &pattern) {
                return pattern == QLatin1String("/etc/fb/conf.d/*.conf")
                           ? QStringList{"/etc/fb/conf.d/1.conf", "/etc/fb/conf.d/2.conf"}
                           : QStringList();
            });
        QStringList said;
        QStringList got;
        for (const TDatabaseAlias &a : conf.Parse(text, QStringLiteral("/etc/fb/databases.conf"), &said))
            got << a.Alias + '=' + a.Path;
        QCOMPARE(got, aliases);
        QCOMPARE(said.size(), notes.size());
        for (int i = 0; i < notes.size(); ++i)
            QVERIFY2(said[i].contains(notes[i]), qPrintable(said[i]));
    }

    // The same rules on the server's own file: a quoted path with a # in its
    // folder name, and an included file whose path comes from $(root). The
    // server opens both aliases, and names the very files Kandrell read.
    void databasesConfAgreesWithTheServer()
    {
        if (InChild())
            QSKIP("the parent's part");
        const QString root = QString::fromLocal8Bit(qgetenv("KANDRELL_FB_ROOT"));
        const QString hashed = DatabaseDir() + QStringLiteral("/kl #1");
        QDir().mkpath(hashed);
        QFile::setPermissions(hashed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther);
        const QString quoted = CreateDatabaseAt(hashed + QStringLiteral("/q.fdb"), {QStringLiteral("create table QT (id int)")});
        const QString macro = CreateDatabase(QStringLiteral("life-macro.fdb"), {QStringLiteral("create table MT (id int)")});
        QVERIFY(macro.startsWith(root + '/'));
        const QString folder = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
        const QString conf = folder + QStringLiteral("/databases.conf"), extra = folder + QStringLiteral("/kl-extra.conf");
        {
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("kl_quoted = \"%1\"  # a comment\ninclude kl-extra.conf\n").arg(quoted).toUtf8());
            QFile more(extra);
            QVERIFY(more.open(QIODevice::WriteOnly));
            more.write(QStringLiteral("kl_macro = $(root)%1\n").arg(macro.mid(root.size())).toUtf8());
        }
        TKnownDatabases known;
        known.Load();
        // The server reads the same files: each alias opens the file named.
        const TAccountFootprint q = ReadAccountFootprint(QStringLiteral("kl_quoted"), SysdbaParams(), Ada);
        const TAccountFootprint m = ReadAccountFootprint(QStringLiteral("kl_macro"), SysdbaParams(), Ada);
        QFile::remove(conf);
        QFile::remove(extra);
        QStringList got;
        for (const TKnownDatabase &e : known.Entries())
            if (e.Source == TKnownDatabase::TSource::Alias)
                got << e.Label();
        QCOMPARE(got, (QStringList{QStringLiteral("kl_quoted = ") + quoted, QStringLiteral("kl_macro = ") + macro}));
        QCOMPARE(known.Notes(), QStringList());
        QVERIFY2(q.Opened && m.Opened, qPrintable(q.Error + " / " + m.Error));
        QCOMPARE(q.ServerName, quoted);
        QCOMPARE(m.ServerName, macro);
    }

    // "Dostęp konta…" from the account's context menu: every known database,
    // what the account holds in each, the missing one with the server's
    // message; a double click opens the privileges window there.
    void oneAccountsAccessAcrossTheDatabases()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        QStringList rows;
        auto viewed = WhenModal([&](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            for (int row = 1; row < view->SGK->RowCount(); ++row)
                rows << view->SGK->Cells(0, row) + " | " + view->SGK->Cells(1, row) + " | " + view->SGK->Cells(2, row);
            // Opens the privileges window on the first database, KL_ADA selected.
            auto opened = WhenDialog(Form_Uprawnienia, [this] {
                QVERIFY(QTest::qWaitFor([] { return Form_Uprawnienia->Session().IBDatabase1.Connected(); }));
                QCOMPARE(Form_Uprawnienia->DatabaseFile(), one);
                QCOMPARE(Form_Uprawnienia->Selected().Name, Ada);
                QVERIFY2(MatrixRows().contains(QStringLiteral("T:000--")), qPrintable(MatrixRows().join(" ")));
                QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
                Form_Uprawnienia->close();
            });
            QTest::mouseDClick(view->SGK->viewport(), Qt::LeftButton, {}, view->SGK->CellRect(0, 1).center());
            return true;
        });
        const QRect cell = Form1->SG1->CellRect(0, Form1->SG1->Row());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), Form1->SG1->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(Form1->SG1->viewport(), &menu);
        QVERIFY(QTest::qWaitFor([] { return Form1->popmenuSG1->isVisible(); }));
        QTest::mouseClick(Form1->popmenuSG1, Qt::LeftButton, {},
                          Form1->popmenuSG1->actionGeometry(Form1->aDostepKonta).center());
        QVERIFY(WaitFor(viewed, 30000));
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[0].startsWith(one + QStringLiteral(" | otwarto | ")), qPrintable(rows[0]));
        for (const char *part : {"T: SELECT, INSERT (2); kolumny: UPDATE (C) (1)", "P: EXECUTE (1)",
                                 "role: KL_ROLA (z opcją administratora), RDB$ADMIN", "metadanych: CREATE TABLE",
                                 "właściciel: tabela JT", "nadał innym: 1 (KL_INNY)"})
            QVERIFY2(rows[0].contains(QString::fromUtf8(part)), qPrintable(rows[0] + " / " + part));
        QVERIFY2(rows[1].contains(QStringLiteral("role: KL_R2")), qPrintable(rows[1]));
        QVERIFY2(rows[2].startsWith(missing + QStringLiteral(" | nie otwarto | ")) && rows[2].size() > missing.size() + 20,
                 qPrintable(rows[2]));
    }

    // "Anuluj" in the progress while the databases are read: the view shows
    // what was read so far, and says the reading was cut short.
    void aCancelledReadingKeepsWhatWasRead()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        bool cancelled = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!progress || !progress->isVisible() || cancelled ||
                progress->objectName() != QLatin1String("FootprintProgress") || progress->value() < 1)
                return;
            cancelled = true;
            progress->cancel();
        });
        poll.start();
        int rows = -1;
        QString info;
        auto viewed = WhenModal([&](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            rows = static_cast<int>(view->Reading().Footprints.size());
            info = view->lblInfo->text();
            QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
            return true;
        });
        Form1->aDostepKonta->trigger();
        QVERIFY(WaitFor(viewed, 30000));
        poll.stop();
        QVERIFY(cancelled);
        QVERIFY2(rows >= 1 && rows < 3, qPrintable(QString::number(rows)));
        QVERIFY2(info.contains(QStringLiteral("przerwano")), qPrintable(info));
    }

    // Deleted with its clean-up: no record of the name in any database, the
    // account gone, the missing database named. What it owns keeps its name
    // as owner; what it gave others goes with its grant option, as the
    // server does it, and the question says so.
    void deletingCleansUpEveryDatabase()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        QString question, report;
        auto asked = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), &question);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY(WaitFor(reported, 30000));
        QVERIFY2(question.startsWith(QStringLiteral("Na pewno usunąć użytkownika: KL_ADA")), qPrintable(question));
        QVERIFY2(question.contains(missing) && question.contains(QStringLiteral("właścicielem zostaje nazwa KL_ADA")),
                 qPrintable(question));
        QVERIFY(!ListUserNames().contains(Ada));
        QCOMPARE(PrivilegeRecords(one, Ada), QStringList());
        QCOMPARE(PrivilegeRecords(two, Ada), QStringList());
        QCOMPARE(IsqlColumn(one, QStringLiteral("RDB$OWNER_NAME"), QStringLiteral("from RDB$RELATIONS where RDB$RELATION_NAME = 'JT'")),
                 QStringList{Ada});
        QVERIFY2(question.contains(QStringLiteral("zabiera też to, co konto nadało innym")), qPrintable(question));
        QCOMPARE(PrivilegeRecords(one, QStringLiteral("KL_INNY")), QStringList());
        QVERIFY2(report.contains(one + QStringLiteral(": odebrano wszystko")), qPrintable(report));
        QVERIFY2(report.contains(missing + QStringLiteral(": nie otwarto")), qPrintable(report));
    }

    // An account that created a whole database: the server gave it some 600
    // records without a grantor on the system's own objects, which no
    // statement takes away; only its own few are counted and revoked. Every
    // text says that the name owns the database and what a later account of
    // the name gets, and stays short; the result claims nothing untrue.
    void theOwnerOfADatabase()
    {
        if (InChild())
            QSKIP("the parent's part");
        const QString owner = QStringLiteral("KL_OWNX");
        DropUserIfExists(owner);
        // Only a server admin may create a database; the account is an ordinary one once it has.
        Connection(AccountsDatabase()).Exec(QStringLiteral("create user KL_OWNX password 'o' grant admin role"));
        const QString owned = CreateDatabase(QStringLiteral("life-owned.fdb"),
                                             {QStringLiteral("create table ST (id int)"),
                                              QStringLiteral("grant select on ST to user KL_OWNX")},
                                             owner, QStringLiteral("o"), QStringLiteral("RDB$ADMIN"));
        Connection(AccountsDatabase()).Exec(QStringLiteral("alter user KL_OWNX revoke admin role"));
        ExecAs(owned, owner, QStringLiteral("o"), QStringLiteral("create table OT (id int)"));
        for (const QString &old : TKnownDatabases::Recent())
            TKnownDatabases::Forget(old);
        TKnownDatabases::Remember(owned);
        Form1->LoadUserList();

        // The server's side, through isql-fb: the owner, and its records.
        QCOMPARE(IsqlColumn(owned, QStringLiteral("MON$OWNER"), QStringLiteral("from MON$DATABASE")), QStringList{owner});
        const QStringList all = PrivilegeRecords(owned, owner);
        QStringList granted;
        for (const QString &r : all)
            if (r.section('|', 4, 4) != QLatin1String("<null>"))
                granted << r.section('|', 0, 1) + '|' + r.section('|', 4, 4);
        QVERIFY2(all.size() > 600, qPrintable(QString::number(all.size())));
        const QStringList own{"OT|D|KL_OWNX", "OT|I|KL_OWNX", "OT|R|KL_OWNX", "OT|S|KL_OWNX", "OT|U|KL_OWNX",
                              "ST|S|SYSDBA"};
        for (const QString &r : own)
            QVERIFY2(granted.contains(r), qPrintable(granted.join(' ')));
        // Counted: those six, not the system's.
        const TAccountFootprint footprint = ReadAccountFootprint(owned, SysdbaParams(), owner);
        QStringList counted;
        for (const TPrivilegeRecord &r : footprint.Held)
            counted << r.Table + '|' + r.Code + '|' + r.Grantor;
        counted.sort();
        QCOMPARE(counted, own);

        // "Dostęp konta…"
        ActivateMainWindow();
        QVERIFY(SelectAccount(owner) > 0);
        QString row;
        auto viewed = WhenModal([&](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            row = view->SGK->Cells(0, 1) + " | " + view->SGK->Cells(2, 1);
            QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
            return true;
        });
        Form1->aDostepKonta->trigger();
        QVERIFY(WaitFor(viewed, 30000));
        QVERIFY2(row.startsWith(owned + QStringLiteral(" | właściciel bazy danych; ")) &&
                     row.contains(QStringLiteral("OT: ")) && row.contains(QStringLiteral("ST: SELECT (1)")) &&
                     row.contains(QStringLiteral("właściciel: tabela OT")) && row.size() < 400,
                 qPrintable(row));

        // The delete: the question and the result.
        QVERIFY(SelectAccount(owner) > 0);
        QString question, again, report;
        auto asked = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), &question);
        // Nothing of the name is left for a second question to name.
        auto second = AnswerWith(QStringLiteral("Anuluj"), &again, {}, Again);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        *second = true;
        QVERIFY2(again.isEmpty(), qPrintable(again.left(1000)));
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY(WaitFor(reported, 30000));
        const QString later = QStringLiteral("nazwa KL_OWNX zostaje właścicielem tej bazy danych: konto o tej nazwie "
                                             "założone później może w niej wszystko");
        QVERIFY2(question.contains(owned + QStringLiteral(": właściciel bazy danych")) &&
                     question.contains(owned + QStringLiteral(": ") + later) && question.size() < 1500,
                 qPrintable(question));
        QVERIFY2(report.contains(owned + QStringLiteral(": odebrano wszystko; ") + later) &&
                     !report.contains(QStringLiteral("SYSDBA")) && report.size() < 800,
                 qPrintable(report));

        // As the server has it now: the account gone, every record with a
        // grantor gone, the system's kept, and the name still the owner.
        QVERIFY(!AccountExists(owned, owner));
        const QStringList after = PrivilegeRecords(owned, owner);
        QVERIFY2(std::none_of(after.begin(), after.end(),
                              [](const QString &r) { return r.section('|', 4, 4) != QLatin1String("<null>"); }),
                 qPrintable(after.join(' ')));
        QCOMPARE(after.size(), all.size() - granted.size());
        QCOMPARE(IsqlColumn(owned, QStringLiteral("MON$OWNER"), QStringLiteral("from MON$DATABASE")), QStringList{owner});
        // What the question said: an ordinary account of the name, made
        // later, changes a table it holds no record on.
        CreateUser(owner, QStringLiteral("p"));
        ExecAs(owned, owner, QStringLiteral("p"), QStringLiteral("insert into ST values (1)"));
        QCOMPARE(IsqlColumn(owned, QStringLiteral("'n' || ID"), QStringLiteral("from ST")), QStringList{"n1"});
        DropUserIfExists(owner);
        TKnownDatabases::Forget(owned);
        Form1->LoadUserList();
    }

    // A name the service manager cannot delete (lower case, made by SQL) is
    // refused before any database is read: no reading, no question.
    void aLowerCaseNameIsRefusedBeforeAnyReading()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        const QString lower = QStringLiteral("kl_male");
        ExecAs(one, QStringLiteral("SYSDBA"), SysdbaPassword(), QStringLiteral("create or alter user \"kl_male\" password 'x'"));
        ExecAs(one, QStringLiteral("SYSDBA"), SysdbaPassword(), QStringLiteral("grant select on T to user \"kl_male\""));
        Form1->LoadUserList();
        ActivateMainWindow();
        QVERIFY(SelectAccount(lower) > 0);
        QVERIFY(Form1->aUsun->isEnabled());
        QStringList seen;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || seen.contains(w->objectName()))
                return;
            seen << w->objectName();
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String("Question"))
                QTimer::singleShot(0, box, [box] { box->reject(); });
        });
        poll.start();
        ErrorBoxes boxes;
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 20000));
        poll.stop();
        QVERIFY2(boxes.Texts[0].contains(QStringLiteral("U1.aUE.129")) &&
                     boxes.Texts[0].contains(QStringLiteral("małymi literami")),
                 qPrintable(boxes.Texts[0]));
        QVERIFY2(!seen.contains(QStringLiteral("FootprintProgress")) && !seen.contains(QStringLiteral("Question")),
                 qPrintable(seen.join(' ')));
        QVERIFY(ListUserNames().contains(lower));
        QCOMPARE(Privileges(one, lower), QStringList{QStringLiteral("T:S0")});
        ExecAs(one, QStringLiteral("SYSDBA"), SysdbaPassword(), QStringLiteral("drop user \"kl_male\""));
        Form1->LoadUserList();
    }

    // Another attachment holds one of the account's records in an uncommitted
    // REVOKE: the clean-up waits only the privileges window's lock timeout,
    // then asks again naming that database, and Anuluj leaves all as it was.
    void anotherAttachmentsLockDoesNotFreezeTheCleanup()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        std::atomic<bool> holding{false}, release{false};
        std::thread other([&] {
            TIBDatabase db;
            db.DatabaseName = QStringLiteral("localhost:") + one;
            db.SetParams(SysdbaParams());
            db.Open();
            TIBTransaction tr(&db);
            TIBQuery q(&db, &tr);
            q.SQL = QStringList{QStringLiteral("revoke select on T from user KL_ADA")};
            q.ExecSQL();
            holding = true;
            // Let go at the latest after 40 s, so a clean-up that waits for it fails here, not forever.
            for (int i = 0; i < 400 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            tr.Rollback();
        });
        QVERIFY(QTest::qWaitFor([&] { return holding.load(); }, 10000));
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        QString again;
        QElapsedTimer clock;
        qint64 askedAfter = -1;
        auto first = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), nullptr, [&] { clock.start(); },
                                QStringLiteral("Na pewno"));
        auto second = AnswerWith(QStringLiteral("Anuluj"), &again, [&] { askedAfter = clock.elapsed(); }, Again);
        // A clean-up that waited for the other attachment ends in a result, answered so the test fails, not hangs.
        QString report;
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        const bool askedAgain = WaitFor(second, 60000);
        release = true;
        other.join();
        *reported = true;
        QVERIFY(WaitFor(first));
        QVERIFY2(askedAgain && askedAfter < 30000, qPrintable(QString::number(askedAfter) + ' ' + report));
        QVERIFY2(again.contains(one + QStringLiteral(": inne połączenie trzyma niezatwierdzoną zmianę")), qPrintable(again));
        QVERIFY(AccountExists(one, Ada));
        QCOMPARE(PrivilegeRecords(one, Ada), oneBefore);
        QCOMPARE(PrivilegeRecords(two, Ada), twoBefore);
    }

    // One file known four times (its path, a symbolic link and a hard link
    // to it, and an alias of databases.conf) is cleaned once: no attachment
    // waits for another.
    void aDatabaseKnownTwiceIsCleanedOnce()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        const QString link = DatabaseDir() + QStringLiteral("/life1-link.fdb");
        const QString hard = DatabaseDir() + QStringLiteral("/life1-hard.fdb");
        QFile::remove(link);
        QFile::remove(hard);
        QVERIFY(QFile::link(one, link));
        QCOMPARE(::link(QFile::encodeName(one).constData(), QFile::encodeName(hard).constData()), 0);
        const QString conf = QString::fromLocal8Bit(qgetenv("FIREBIRD")) + QStringLiteral("/databases.conf");
        {
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("kl_dup = \"%1\"\n").arg(one).toUtf8());
        }
        TKnownDatabases::Remember(link);
        TKnownDatabases::Remember(hard);
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        QString question, report, again;
        auto first = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), &question, {}, QStringLiteral("Na pewno"));
        auto second = AnswerWith(QStringLiteral("Anuluj"), &again, {}, Again);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(first, 30000));
        const bool done = WaitFor(reported, 30000);
        QFile::remove(conf);
        QFile::remove(link);
        QFile::remove(hard);
        TKnownDatabases::Forget(link);
        TKnownDatabases::Forget(hard);
        *second = true;
        QVERIFY2(done && again.isEmpty(), qPrintable(report + again));
        // Named once, by whichever of its names was known first.
        const QStringList names{one, link, hard};
        QStringList named;
        for (const QString &name : names)
            if (question.contains(name + QStringLiteral(": ")))
                named << name;
        QVERIFY2(named.size() == 1 && !question.contains(QStringLiteral("kl_dup")), qPrintable(question));
        QVERIFY2(report.count(named[0] + QStringLiteral(": ")) == 1 &&
                     report.contains(named[0] + QStringLiteral(": odebrano wszystko")) &&
                     !report.contains(QStringLiteral("kl_dup")),
                 qPrintable(report));
        for (const QString &name : names)
            if (name != named[0])
                QVERIFY2(!report.contains(name + QStringLiteral(": ")), qPrintable(report));
        QVERIFY(!AccountExists(two, Ada));
        QCOMPARE(PrivilegeRecords(one, Ada), QStringList());
        QCOMPARE(PrivilegeRecords(two, Ada), QStringList());
    }

    // A database whose databases.conf entry names an account base of its own
    // (SecurityDatabase = kl_sec2): its KL_SHARED is another person than the
    // server's. Deleting the server's KL_SHARED with its privileges leaves
    // that database out of the question and the clean-up, and says so.
    void anotherAccountBaseIsLeftOut()
    {
        if (InChild())
            QSKIP("the parent's part");
        const QString shared = QStringLiteral("KL_SHARED");
        const QString root = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
        const QString sec2 = DatabaseDir() + QStringLiteral("/kl_sec2.fdb"), other = DatabaseDir() + QStringLiteral("/kl_other.fdb");
        QFile::remove(sec2);
        QFile::remove(other);
        const QString conf = root + QStringLiteral("/databases.conf");
        {
            QFile file(conf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("kl_sec2 = %1\n{\n    SecurityDatabase = kl_sec2\n}\nkl_other = %2\n{\n    "
                                      "SecurityDatabase = kl_sec2\n}\n")
                           .arg(sec2, other)
                           .toUtf8());
        }
        // Made by the embedded engine, as the server's administrator would.
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock-kl"));
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        QVERIFY(isql.waitForStarted());
        isql.write(QStringLiteral("create database 'kl_sec2';\ncreate user SYSDBA password '%1';\ncreate user KL_SHARED "
                                  "password 'inny';\ncommit;\ncreate table T2 (id int);\ncommit;\ngrant select on T2 to "
                                  "user KL_SHARED;\ncommit;\nexit;\n")
                       .arg(SysdbaPassword())
                       .toUtf8());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        QVERIFY(isql.waitForStarted());
        isql.write(QStringLiteral("create database 'kl_other';\ncreate table T (id int);\ncommit;\ngrant select on T to "
                                  "user KL_SHARED;\ncommit;\nexit;\n")
                       .toUtf8());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        const QStringList otherBefore = PrivilegeRecords(QStringLiteral("kl_other"), shared);
        QVERIFY2(otherBefore.size() == 1, qPrintable(otherBefore.join(' ') + isql.readAll()));
        // The security database itself (MON$SEC_DATABASE = Self) holds its own KL_SHARED's grant.
        const QStringList secBefore = PrivilegeRecords(QStringLiteral("kl_sec2"), shared);
        QVERIFY2(secBefore.size() == 1, qPrintable(secBefore.join(' ')));
        CreateUser(shared, QStringLiteral("s"));
        const QString own = CreateDatabase(QStringLiteral("kl_own.fdb"), {QStringLiteral("create table T (id int)"),
                                                                          QStringLiteral("grant select on T to user KL_SHARED")});
        TKnownDatabases::Remember(own);
        Form1->LoadUserList();
        ActivateMainWindow();
        QVERIFY(SelectAccount(shared) > 0);
        QString question, report;
        auto first = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), &question, {}, QStringLiteral("Na pewno"));
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(first, 30000));
        const bool done = WaitFor(reported, 30000);
        const QStringList otherAfter = PrivilegeRecords(QStringLiteral("kl_other"), shared);
        const QStringList secAfter = PrivilegeRecords(QStringLiteral("kl_sec2"), shared);
        QFile::remove(conf);
        TKnownDatabases::Forget(own);
        QVERIFY(done);
        QVERIFY2(question.contains(QStringLiteral("kl_other: własna baza kont")) &&
                     !question.contains(QStringLiteral("kl_other: uprawnienia")),
                 qPrintable(question));
        QVERIFY2(!report.contains(QStringLiteral("kl_other")) && report.contains(own + QStringLiteral(": odebrano wszystko")),
                 qPrintable(report));
        QCOMPARE(otherAfter, otherBefore);
        QVERIFY2(question.contains(QStringLiteral("kl_sec2: własna baza kont")) && !report.contains(QStringLiteral("kl_sec2")),
                 qPrintable(question + report));
        QCOMPARE(secAfter, secBefore);
        QCOMPARE(PrivilegeRecords(own, shared), QStringList());
    }

    // A database made read-only cannot be cleaned: before the account is
    // deleted (or added) the clean-up asks again, naming it with the server's
    // words. Anuluj changes nothing anywhere; going on leaves that database
    // its records and says so.
    void aDatabaseThatCannotBeCleanedIsAskedAbout_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("answer");
        QTest::newRow("delete, then Anuluj") << false << "Anuluj";
        QTest::newRow("delete all the same") << false << "Usuń mimo to";
        QTest::newRow("add, then Anuluj") << true << "Anuluj";
    }
    void aDatabaseThatCannotBeCleanedIsAskedAbout()
    {
        if (InChild())
            QSKIP("the parent's part");
        QFETCH(bool, adding);
        QFETCH(QString, answer);
        MakeFixture();
        if (adding) {
            DropUserIfExists(Ada);
            Form1->LoadUserList();
        }
        SetReadOnly(two, true);
        QString again, report;
        auto first = AnswerWith(adding ? QStringLiteral("Najpierw odbierz wszystko")
                                       : QStringLiteral("Usuń konto i odbierz uprawnienia"),
                                nullptr);
        auto second = AnswerWith(answer, &again, {}, Again);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        auto added = adding ? WhenEditorAdds(QStringLiteral("kl_ada")) : std::make_shared<bool>(true);
        ActivateMainWindow();
        if (!adding)
            QVERIFY(SelectAccount(Ada) > 0);
        QTest::mouseClick(adding ? Form1->AdvGlowButton3 : Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(added));
        QVERIFY(WaitFor(first, 30000));
        const bool askedAgain = WaitFor(second, 30000);
        const bool goOn = answer != QLatin1String("Anuluj");
        if (goOn)
            QVERIFY(WaitFor(reported, 30000));
        *reported = true;
        SetReadOnly(two, false);
        QVERIFY2(askedAgain, qPrintable(QStringLiteral("not asked; the result: ") + report));
        QVERIFY2(again.contains(two + QStringLiteral(": ")) && again.contains(QStringLiteral("read-only")) &&
                     !again.contains(one + QStringLiteral(": ")),
                 qPrintable(again));
        // Checked against the server: the account as it was, or deleted.
        QCOMPARE(AccountExists(one, Ada), adding ? false : !goOn);
        QCOMPARE(PrivilegeRecords(one, Ada), goOn ? QStringList() : oneBefore);
        QCOMPARE(PrivilegeRecords(two, Ada), twoBefore);
        if (goOn)
            QVERIFY2(report.contains(two + QStringLiteral(": nie otwarto albo nie odebrano")), qPrintable(report));
    }

    // The account removed by another program between the question and the
    // delete: the server refuses, and every record stays where it was.
    void aRefusedDeleteChangesNothing()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        ActivateMainWindow();
        QVERIFY(SelectAccount(Ada) > 0);
        ErrorBoxes boxes;
        auto asked = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), nullptr,
                                [] { DropUserIfExists(Ada); });
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 20000));
        QVERIFY2(boxes.Texts[0].contains(QStringLiteral("U1.aUE.129")), qPrintable(boxes.Texts[0]));
        QCOMPARE(PrivilegeRecords(one, Ada), oneBefore);
        QCOMPARE(PrivilegeRecords(two, Ada), twoBefore);
        QVERIFY(Form1->IBSecurityService1.Active());
    }

    // A new account whose name still holds records: warned before it is
    // made; each answer does what it says.
    void addingANameThatHoldsRecords_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("cleaned");
        QTest::newRow("cancel") << "Anuluj" << false << false;
        QTest::newRow("add anyway") << "Dodaj mimo to" << true << false;
        QTest::newRow("revoke first") << "Najpierw odbierz wszystko" << true << true;
    }
    void addingANameThatHoldsRecords()
    {
        if (InChild())
            QSKIP("the parent's part");
        QFETCH(QString, answer);
        QFETCH(bool, created);
        QFETCH(bool, cleaned);
        MakeFixture();
        DropUserIfExists(Ada);
        Form1->LoadUserList();
        auto done = WhenEditorAdds(QStringLiteral("kl_ada"));
        QString warning;
        auto asked = AnswerWith(answer, &warning);
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY2(warning.startsWith(QStringLiteral("Konto o tej nazwie dostanie od razu: ")), qPrintable(warning));
        QVERIFY2(warning.contains(one) && warning.contains(two), qPrintable(warning));
        if (cleaned)
            QVERIFY(WaitFor(reported, 30000));
        QCOMPARE(ListUserNames().contains(Ada), created);
        QCOMPARE(PrivilegeRecords(one, Ada), cleaned ? QStringList() : oneBefore);
        QCOMPARE(PrivilegeRecords(two, Ada), cleaned ? QStringList() : twoBefore);
        *reported = true;
    }

    // A name left without an account, in the privileges window: everything it
    // holds revoked at once, pending and undoable like any change.
    void aLeftoverNameLosesEverythingInOneStep()
    {
        if (InChild())
            QSKIP("the parent's part");
        MakeFixture();
        DropUserIfExists(Ada);
        Form1->LoadUserList();
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(one);
            const int row = static_cast<int>(GridColumn(f->SG1, 0).indexOf(Ada)) + 1;
            QVERIFY(row > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->Selected().Name, Ada);
            QVERIFY(f->aOdbierzWszystko->isEnabled());
            RunFromPopup(f->aOdbierzWszystko);
            QCOMPARE(f->Session().PendingStatements(), QStringList{"REVOKE ALL ON ALL FROM USER \"KL_ADA\""});
            QTest::mouseClick(f->AdvGlowButton7, Qt::LeftButton); // Cofnij
            QCOMPARE(f->Session().PendingStatements(), QStringList());
            const int again = static_cast<int>(GridColumn(f->SG1, 0).indexOf(Ada)) + 1;
            QVERIFY(again > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, again).center());
            QCOMPARE(f->Selected().Name, Ada);
            RunFromPopup(f->aOdbierzWszystko);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // Holding nothing now, the name has no row left.
            QVERIFY(!GridColumn(f->SG1, 0).contains(Ada));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(one, Ada), QStringList());
        QCOMPARE(PrivilegeRecords(two, Ada), twoBefore);
    }
};

KANDRELL_GUI_TEST_MAIN(AccountLifeTest)
#include "tst_accountlife.moc"
