// SIGTERM and SIGINT sent to a real running program end it cleanly.
// The test starts this same binary as the program ("--program <stage> <db>"),
// brings it to a stage, sends the signal and watches it end.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <cstdio>

using namespace fbtest;

namespace {

const QString User = QStringLiteral("KS_USER");

void Ready()
{
    std::printf("READY\n");
    std::fflush(stdout);
}

// The program side: start-up as the real one, then reach `stage` and wait.
int RunProgram(int argc, char **argv, const QString &stage, const QString &db)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    EndOnSignals();
    CreateForms();
    if (stage == QLatin1String("login")) {
        // The login dialog is open, nothing attached yet.
        QTimer::singleShot(0, [] { QTimer::singleShot(300, Ready); });
    } else {
        // The privileges window open over the main window, a grant pending.
        QTimer::singleShot(0, [db] {
            Form1->Timer1->stop();
            Form1->IBSecurityService1.Params = SysdbaParams();
            Form1->IBSecurityService1.Attach();
            Form1->LoginUser = QStringLiteral("SYSDBA");
            Form1->LoadUserList();
            Form1->SG1->SetRow(static_cast<int>(GridColumn(Form1->SG1, 0).indexOf(User)) + 1);
            QTimer::singleShot(0, [db] {
                auto *f = Form_Uprawnienia;
                f->ChooseKnownDatabase(db);
                PressSpaceOn(1, 1);
                if (f->Session().ChangesPending())
                    Ready();
            });
            Form1->aUpraw->trigger();
        });
    }
    Form1->show();
    const int rc = app.exec();
    DestroyForms();
    return rc;
}

} // namespace

class SignalsTest : public QObject {
    Q_OBJECT
    // The child inherits it: the program it runs remembers databases.
    TPrivateSettings settings;
    QString dbPath;

private slots:
    void initTestCase()
    {
        dbPath = CreateDatabase(QStringLiteral("signals.fdb"), {QStringLiteral("create table T1 (id int)")});
        CreateUser(User, QStringLiteral("s"));
    }
    void cleanupTestCase() { DropUserIfExists(User); }

    void aSignalEndsTheProgramCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("stage");
        QTest::newRow("SIGTERM at the login dialog") << int(SIGTERM) << "login";
        QTest::newRow("SIGTERM with a grant pending") << int(SIGTERM) << "pending";
        QTest::newRow("SIGINT with a grant pending") << int(SIGINT) << "pending";
    }
    void aSignalEndsTheProgramCleanly()
    {
        QFETCH(int, signal);
        QFETCH(QString, stage);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--program"), stage, dbPath});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForReadyRead(30000) && program.readLine().startsWith("READY"), "the program never got ready");
        if (stage == QLatin1String("pending")) {
            Connection c(dbPath);
            QCOMPARE(c.Column(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = ") +
                              QString::number(program.processId())),
                     QStringList{QStringLiteral("1")});
        }
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY2(program.waitForFinished(2000), "still running two seconds after the signal");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Rolled back and detached: nothing of the program is left on the server.
        QCOMPARE(Privileges(dbPath, User), QStringList());
        Connection c(dbPath);
        QCOMPARE(c.Column(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = ") +
                          QString::number(program.processId())),
                 QStringList{QStringLiteral("0")});
        // What the program remembered went to the test's own settings, not the user's.
        if (stage == QLatin1String("pending"))
            QVERIFY(QFile::exists(settings.Folder() + QStringLiteral("/kandrell/kandrell.ini")));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--program") == 0) {
        int programArgc = 1;
        return RunProgram(programArgc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    SignalsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_signals.moc"
