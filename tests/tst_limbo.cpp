// Transactions a clean-up left in limbo, its program killed or its server
// restarted between the prepare and the commit: found through the service
// manager and ended by the rule their description names, at login and at
// every reading of the known databases; another program's is named and left
// alone; and nothing is prepared across a question. The oracle is isql-fb
// and gfix.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/AccountCleanup.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "ui/Controls.h"
#include "databases/LimboTransactions.h"
#include "databases/KnownDatabases.h"
#include "ui/Application.h"
#include "privileges/Unit_Uprawnienia.h"
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <csignal>

using namespace fbtest;

namespace {

const QString Victim = QStringLiteral("LB_VICTIM");

QString Gfix(const QStringList &arguments)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                               QStringLiteral("-password"), SysdbaPassword()});
    if (!gfix.waitForFinished(60000)) {
        gfix.kill();
        gfix.waitForFinished();
        return QStringLiteral("gfix did not end");
    }
    return QString::fromUtf8(gfix.readAllStandardOutput() + gfix.readAllStandardError());
}

QString GfixList(const QString &path)
{
    return Gfix({QStringLiteral("-list"), QStringLiteral("localhost:") + path});
}

// A database where the victim holds two records, granted by SYSDBA and by another grantor.
QString MakeDatabase(const QString &file)
{
    return CreateDatabase(file, {QStringLiteral("create table T (id int)"),
                                 QStringLiteral("grant select on T to user LB_VICTIM"),
                                 QStringLiteral("grant insert on T to user LB_VICTIM granted by LB_BOB")});
}

bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_LIMBO_CHILD");
}

// In the child: revokes the victim's records in the database the parent
// names and prepares the transaction as the clean-up does (or, for
// "other", as another program's two-phase commit would, its description
// naming the host, the file and the transaction alone), says
// "prepared <id>" and waits to be killed.
void PrepareAndWait()
{
    const QStringList args = qEnvironmentVariable("KANDRELL_LIMBO_CHILD").split('|');
    const QString path = args[0];
    const bool other = args.value(1) == QLatin1String("other");
    if (other) {
        TIBDatabase db;
        db.DatabaseName = QStringLiteral("localhost:") + path;
        db.SetParams(SysdbaParams());
        db.Open();
        TIBTransaction tr(&db);
        TIBQuery q(&db, &tr);
        q.SQL = QStringList{QStringLiteral("revoke all on all from user LB_VICTIM")};
        q.ExecSQL();
        const int64_t id = tr.Id();
        const QByteArray ours =
            TLimboTransactions::Describe(TLimboTransactions::Host(), path, id, TLimboRule::CommitWhenGone, Victim);
        tr.Prepare(ours.left(ours.indexOf(QByteArray("\0Kandrell: ", 11)) + 1));
        printf("prepared %lld\n", static_cast<long long>(id));
        fflush(stdout);
        for (;;)
            pause();
    } else {
        TAccountCleanup cleanup;
        if (!cleanup.Revoke({ReadAccountFootprint(path, SysdbaParams(), Victim)}, SysdbaParams(),
                            QStringLiteral("SYSDBA")) ||
            !cleanup.PrepareAll(TLimboRule::CommitWhenGone))
            qFatal("the child could not prepare");
        printf("prepared %lld\n", static_cast<long long>(cleanup.Results().at(0).TransactionId));
        fflush(stdout);
        for (;;)
            pause();
    }
}

// Starts the child on `path` and kills it (SIGKILL) once it has prepared;
// returns the transaction's number, or 0.
qint64 KilledAfterPrepare(const QString &path, const QString &kind)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KANDRELL_LIMBO_CHILD"), path + '|' + kind);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childPreparesAndWaits")});
    if (!child.waitForStarted(10000))
        return 0;
    qint64 id = 0;
    for (int i = 0; i < 300 && id == 0 && child.state() == QProcess::Running; ++i) {
        child.waitForReadyRead(100);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        for (const QString &line : out.split('\n'))
            if (line.startsWith(QLatin1String("prepared ")))
                id = line.mid(9).toLongLong();
    }
    if (child.state() == QProcess::Running && child.processId() > 0)
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    if (id == 0)
        qWarning("the child did not prepare: %s", child.readAllStandardError().right(2000).constData());
    return id;
}

} // namespace

class LimboTest : public QObject {
    Q_OBJECT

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
            DropUserIfExists(Victim);
    }

    // The child's part of the tests below.
    void childPreparesAndWaits()
    {
        if (!InChild())
            QSKIP("run by the tests below in a child");
        PrepareAndWait();
    }

    // The program killed between the prepare and the commit: the database
    // is stuck (gfix -list names the transaction, every reading of the
    // grants fails). The next login, or the next reading of the known
    // databases, finds the transaction and ends it by its rule, checked in
    // SEC$USERS: the account stays, so the revokes roll back; it is gone,
    // so they commit. Another program's transaction is named and left alone.
    void aKilledCleanupIsEndedByItsRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accountStays");
        QTest::addColumn<bool>("atLogin");
        QTest::addColumn<QString>("login");
        QTest::newRow("account stays, at login") << "ours" << true << true << "SYSDBA";
        QTest::newRow("account gone, at login") << "ours" << false << true << "SYSDBA";
        QTest::newRow("account gone, reading the databases") << "ours" << false << false << "SYSDBA";
        QTest::newRow("another program's, at login") << "other" << true << true << "SYSDBA";
        // The service lists limbo for an administrator other than SYSDBA only with its role.
        QTest::newRow("account stays, at another administrator's login") << "ours" << true << true << "LB_ADMIN";
    }
    void aKilledCleanupIsEndedByItsRule()
    {
        if (InChild())
            QSKIP("the parent's part");
        QFETCH(QString, kind);
        QFETCH(bool, accountStays);
        QFETCH(bool, atLogin);
        QFETCH(QString, login);
        CreateUser(Victim, QStringLiteral("v"));
        // A file of its own each time: the killed child's attachment may linger on the server.
        const QString path = MakeDatabase(QStringLiteral("limbo1-%1.fdb").arg(QTest::currentDataTag()).replace(' ', '-').remove(',').remove('\''));
        TKnownDatabases::Remember(path);
        const QStringList before = PrivilegeRecords(path, Victim);
        QCOMPARE(before.size(), 2);
        const qint64 id = KilledAfterPrepare(path, kind);
        QVERIFY(id > 0);
        // The fixture as the server holds it: in limbo, and the grants unreadable.
        QVERIFY2(GfixList(path).contains(QStringLiteral("Transaction %1 is in limbo").arg(id)), qPrintable(GfixList(path)));
        QVERIFY2(PrivilegeRecords(path, Victim).join(' ').contains(QStringLiteral("stuck in limbo")),
                 qPrintable(PrivilegeRecords(path, Victim).join(' ')));
        if (!accountStays)
            DropUserIfExists(Victim);
        Form1->LoadUserList();
        QString said;
        auto reported = AnswerBox(QStringLiteral("LimboReport"), QMessageBox::Ok, &said);
        if (atLogin && login != QLatin1String("SYSDBA")) {
            CreateUser(login, QStringLiteral("a"));
            Connection admin(path);
            admin.Exec(QStringLiteral("alter user %1 grant admin role").arg(login));
            admin.Exec(QStringLiteral("grant RDB$ADMIN to %1").arg(login));
            ShowDetached();
            LoginThroughDialog(login, QStringLiteral("a"));
        } else if (atLogin) {
            ShowDetached();
            LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        } else {
            QVERIFY(SelectAccount(QStringLiteral("SYSDBA")) > 0);
            auto shown = WhenModal([](QWidget *w) {
                if (w->objectName() != QLatin1String("Form_DostepKonta"))
                    return false;
                QTimer::singleShot(0, w, [w] { static_cast<QDialog *>(w)->reject(); });
                return true;
            });
            Form1->aDostepKonta->trigger();
            *shown = true;
        }
        QVERIFY(WaitFor(reported, 30000));
        const QString listed = GfixList(path);
        if (kind == QLatin1String("other")) {
            QVERIFY2(said.contains(path + QStringLiteral(": transakcja %1 w zawieszeniu (nie Kandrella): zostawiona").arg(id)),
                     qPrintable(said));
            QVERIFY2(listed.contains(QStringLiteral("Transaction %1 is in limbo").arg(id)), qPrintable(listed));
            // Ended here as its own program would; gfix -rollback would ask, and its service commits.
            Connection other(path);
            TIBTransaction limbo(&other.db);
            limbo.Reconnect(id);
            limbo.Rollback();
            QCOMPARE(PrivilegeRecords(path, Victim), before);
            return;
        }
        const QString expected =
            path + QStringLiteral(": transakcja %1 w zawieszeniu (Kandrell, usunięcie konta LB_VICTIM): ").arg(id) +
            (accountStays ? QStringLiteral("konto jest, odebranie wycofano (uprawnienia zostają)")
                          : QStringLiteral("konta nie ma, odebranie zatwierdzono"));
        QVERIFY2(said.contains(expected), qPrintable(said));
        QVERIFY2(!listed.contains(QStringLiteral("in limbo")), qPrintable(listed));
        QCOMPARE(PrivilegeRecords(path, Victim), accountStays ? before : QStringList());
        if (login != QLatin1String("SYSDBA")) {
            ShowDetached();
            LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
            DropUserIfExists(login);
        }
    }

    // The privileges window opens a database whose grants are stuck behind
    // a killed clean-up's prepared transaction: it ends Kandrell's own by its
    // rule (the account stays, so the revokes roll back), says so, and
    // shows the grants read again. Another program's is left alone, and the
    // window says the database holds that transaction in limbo and how to
    // end it, instead of an empty matrix under a bare server message.
    void thePrivilegesWindowEndsTheLimboItMeets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Kandrell's") << "ours";
        QTest::newRow("another program's") << "other";
    }
    void thePrivilegesWindowEndsTheLimboItMeets()
    {
        if (InChild())
            QSKIP("the parent's part");
        QFETCH(QString, kind);
        CreateUser(Victim, QStringLiteral("v"));
        const QString path = MakeDatabase(QStringLiteral("limbo-window-%1.fdb").arg(kind));
        const QStringList before = PrivilegeRecords(path, Victim);
        QCOMPARE(before.size(), 2);
        const qint64 id = KilledAfterPrepare(path, kind);
        QVERIFY(id > 0);
        QVERIFY2(GfixList(path).contains(QStringLiteral("Transaction %1 is in limbo").arg(id)), qPrintable(GfixList(path)));
        Form1->LoadUserList();
        QString said;
        auto reported = AnswerBox(QStringLiteral("LimboReport"), QMessageBox::Ok, &said);
        QStringList errors;
        InPrivilegesWindow(Victim, [&] {
            ErrorBoxes boxes;
            ChooseDatabase(path);
            errors = boxes.Texts;
            if (kind == QLatin1String("ours")) {
                QCOMPARE(errors, QStringList());
                QVERIFY(Form_Uprawnienia->Session().IBDatabase1.Connected());
                QCOMPARE(Form_Uprawnienia->Selected().Name, Victim);
                // Both records back: SELECT and INSERT.
                QVERIFY2(MatrixRows().contains(QStringLiteral("T:00---")), qPrintable(MatrixRows().join(' ')));
            }
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
        });
        const QString listed = GfixList(path);
        if (kind == QLatin1String("ours")) {
            QVERIFY(*reported);
            QVERIFY2(said.contains(path + QStringLiteral(": transakcja %1 w zawieszeniu (Kandrell, usunięcie konta "
                                                         "LB_VICTIM): konto jest, odebranie wycofano")
                                              .arg(id)),
                     qPrintable(said));
            QVERIFY2(!listed.contains(QStringLiteral("in limbo")), qPrintable(listed));
            QCOMPARE(PrivilegeRecords(path, Victim), before);
            return;
        }
        QVERIFY(*reported);
        QVERIFY2(said.contains(QStringLiteral("transakcja %1 w zawieszeniu (nie Kandrella)").arg(id)), qPrintable(said));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("baza ma transakcję %1 w zawieszeniu").arg(id)) &&
                     errors[0].contains(QStringLiteral("gfix -commit %1 lub gfix -rollback %1").arg(id)),
                 qPrintable(errors[0]));
        QVERIFY2(listed.contains(QStringLiteral("Transaction %1 is in limbo").arg(id)), qPrintable(listed));
        Connection other(path);
        TIBTransaction limbo(&other.db);
        limbo.Reconnect(id);
        limbo.Rollback();
        QCOMPARE(PrivilegeRecords(path, Victim), before);
    }

    // The server restarted between the prepare and the commit: the commit
    // fails, the transaction is in limbo, and as soon as the server answers
    // again it is ended by its rule; the result says so, not that the grants stayed.
    void aServerRestartedBetweenPrepareAndCommit()
    {
        ErrorBoxes boxes; // the main window's own attachment goes with the server
        if (InChild())
            QSKIP("the parent's part");
        CreateUser(Victim, QStringLiteral("v"));
        const QString path = MakeDatabase(QStringLiteral("limbo2.fdb"));
        TAccountCleanup cleanup;
        QVERIFY(cleanup.Revoke({ReadAccountFootprint(path, SysdbaParams(), Victim)}, SysdbaParams(),
                               QStringLiteral("SYSDBA")));
        QVERIFY(cleanup.PrepareAll(TLimboRule::CommitWhenGone));
        const int64_t id = cleanup.Results().at(0).TransactionId;
        DropUserIfExists(Victim); // the account's change, done
        StopServer();
        StartServerAgain();
        cleanup.CommitAll();
        const QString report = cleanup.Report(true).join('\n');
        QVERIFY2(report.contains(path + QStringLiteral(": połączenie zerwane po przygotowaniu odebrania")) &&
                     report.contains(QStringLiteral("transakcja %1 w zawieszeniu (Kandrell, usunięcie konta "
                                                    "LB_VICTIM): konta nie ma, odebranie zatwierdzono")
                                         .arg(id)),
                 qPrintable(report));
        const QString listed = GfixList(path);
        QVERIFY2(!listed.contains(QStringLiteral("in limbo")), qPrintable(listed));
        QCOMPARE(PrivilegeRecords(path, Victim), QStringList());
        ShowDetached();
        ShowLoggedIn();
    }

    // While the second question ("Nie wszędzie odebrano…") is open, nothing
    // is prepared: another reader of the grants is not held, and gfix
    // finds nothing in limbo. After "Usuń mimo to" the clean-up ends.
    void nothingIsPreparedAcrossAQuestion()
    {
        if (InChild())
            QSKIP("the parent's part");
        CreateUser(Victim, QStringLiteral("v"));
        const QString g1 = MakeDatabase(QStringLiteral("limbo3.fdb"));
        const QString g2 = MakeDatabase(QStringLiteral("limbo4.fdb"));
        Gfix({QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("localhost:") + g2});
        for (const QString &path : {g2, g1})
            TKnownDatabases::Remember(path);
        Form1->LoadUserList();
        ActivateMainWindow();
        QVERIFY(SelectAccount(Victim) > 0);
        QString meanwhileRead, meanwhileListed, report;
        auto first = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), nullptr, {},
                                QStringLiteral("Na pewno"));
        auto second = AnswerWith(QStringLiteral("Usuń mimo to"), nullptr, [&] {
            meanwhileRead = IsqlColumn(g1, QStringLiteral("count(*)"), QStringLiteral("from RDB$USER_PRIVILEGES"))
                                .join(' ');
            meanwhileListed = GfixList(g1);
        }, QStringLiteral("Nie wszędzie odebrano"));
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(first, 30000));
        QVERIFY(WaitFor(second, 120000));
        QVERIFY(WaitFor(reported, 60000));
        Gfix({QStringLiteral("-mode"), QStringLiteral("read_write"), QStringLiteral("localhost:") + g2});
        TKnownDatabases::Forget(g1);
        TKnownDatabases::Forget(g2);
        bool counted = false;
        meanwhileRead.toInt(&counted);
        QVERIFY2(counted, qPrintable(meanwhileRead));
        QVERIFY2(!meanwhileListed.contains(QStringLiteral("limbo")) && !meanwhileListed.contains(QStringLiteral("did not end")),
                 qPrintable(meanwhileListed));
        QVERIFY2(report.contains(g1 + QStringLiteral(": odebrano wszystko")), qPrintable(report));
        QCOMPARE(PrivilegeRecords(g1, Victim), QStringList());
        QCOMPARE(PrivilegeRecords(g2, Victim).size(), 2);
        QVERIFY(!ListUserNames().contains(Victim));
        const QString listed = GfixList(g1);
        QVERIFY2(!listed.contains(QStringLiteral("limbo")), qPrintable(listed));
    }

    // The description as gfix and the service manager read it, and the
    // program's own part read back; anything else is not Kandrell's.
    // What a prepared transaction's state in RDB$TRANSACTIONS says, as
    // measured: no row once it committed, 3 once rolled back, 1 in limbo.
    void aPreparedTransactionsStateIsRead()
    {
        if (InChild())
            QSKIP("the parent's part");
        QCOMPARE(TLimboTransactions::PreparedStateText(0), QStringLiteral("zatwierdzona (odebrano)"));
        QCOMPARE(TLimboTransactions::PreparedStateText(2), QStringLiteral("zatwierdzona (odebrano)"));
        QCOMPARE(TLimboTransactions::PreparedStateText(3), QStringLiteral("wycofana (uprawnienia zostają)"));
        QCOMPARE(TLimboTransactions::PreparedStateText(1), QStringLiteral("w zawieszeniu"));
        // On the server: prepared and committed, it leaves no row.
        const QString path = MakeDatabase(QStringLiteral("limbo-state.fdb"));
        Connection c(path);
        TIBTransaction tr(&c.db);
        tr.StartTransaction();
        const int64_t id = tr.Id();
        tr.Prepare(QByteArray("kandrell test"));
        tr.Commit();
        QCOMPARE(IsqlColumn(path, QStringLiteral("RDB$TRANSACTION_STATE"),
                            QStringLiteral("from RDB$TRANSACTIONS where RDB$TRANSACTION_ID = %1").arg(id)),
                 QStringList());
        // Prepared and rolled back, it keeps its row with state 3.
        TIBTransaction back(&c.db);
        back.StartTransaction();
        const int64_t backId = back.Id();
        back.Prepare(QByteArray("kandrell test"));
        back.Rollback();
        QCOMPARE(IsqlColumn(path, QStringLiteral("RDB$TRANSACTION_STATE"),
                            QStringLiteral("from RDB$TRANSACTIONS where RDB$TRANSACTION_ID = %1").arg(backId)),
                 QStringList{QStringLiteral("3")});
    }

    void theDescriptionReadsBack()
    {
        if (InChild())
            QSKIP("the parent's part");
        for (TLimboRule rule : {TLimboRule::CommitWhenGone, TLimboRule::CommitWhenPresent}) {
            const QByteArray d = TLimboTransactions::Describe(QStringLiteral("host"), QStringLiteral("/d/ż.fdb"), 300,
                                                              rule, QStringLiteral("Jan \"x\"\nż"));
            QCOMPARE(d.left(7), QByteArray("\x01\x01\x04host\x02", 7));
            TLimboNote note;
            QVERIFY(TLimboTransactions::Read(QString::fromUtf8(d), &note));
            QCOMPARE(note.Account, QStringLiteral("Jan \"x\"\nż"));
            QVERIFY(note.Rule == rule);
        }
        TLimboNote note;
        QVERIFY(!TLimboTransactions::Read(QStringLiteral("Kandrell: coś"), &note));
        QVERIFY(TLimboTransactions::Describe(QStringLiteral("h"), QString(256, 'a'), 3, TLimboRule::CommitWhenGone,
                                             QStringLiteral("A"))
                    .isEmpty());
    }
};

KANDRELL_GUI_TEST_MAIN(LimboTest)
#include "tst_limbo.moc"
