// Where the accounts come from, judged by what each reading holds: a server
// administrator who is not SYSDBA, the security database itself, the login's
// own new password, and an account database that stops answering; checked
// with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/FootprintReader.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

using namespace fbtest;

namespace {

const QString AdminPassword = QStringLiteral("adm-1");

QString SourcesDatabase()
{
    return DatabaseDir() + QStringLiteral("/ks_sources.fdb");
}

// A server administrator made as the editor makes one (SEC$ADMIN), who holds
// RDB$ADMIN in the known database; an account granted to by two grantors.
void MakeFixture()
{
    for (const char *name : {"KS_ADM", "KS_U", "KS_BOB", "KS_GONE", "KS_PW", "KS_NEW"})
        DropUserIfExists(QString::fromLatin1(name));
    CreateDatabaseAt(SourcesDatabase(),
                     {QStringLiteral("create table KS_T (ID int, A int)"),
                      QStringLiteral("create user KS_ADM password '%1' grant admin role").arg(AdminPassword),
                      QStringLiteral("create user KS_U password 'u' firstname 'Ula'"),
                      QStringLiteral("create user KS_BOB password 'b'"),
                      QStringLiteral("create user KS_GONE password 'g'"),
                      QStringLiteral("create user KS_PW password 'stare'"),
                      QStringLiteral("grant RDB$ADMIN to KS_ADM"),
                      QStringLiteral("grant select on KS_T to KS_BOB with grant option"),
                      QStringLiteral("grant select on KS_T to KS_GONE granted by KS_BOB"),
                      QStringLiteral("grant update (A) on KS_T to KS_GONE")});
    TKnownDatabases::Remember(SourcesDatabase());
}

QString SecurityDatabase()
{
    return QString::fromLocal8Bit(qgetenv("FIREBIRD")) + QStringLiteral("/security3.fdb");
}

// "NAME|FIRST|ACTIVE|ADMIN" of one account, read by isql-fb from SEC$USERS.
QString SecUser(const QString &name)
{
    const auto rows = IsqlRows(AccountsDatabase(),
                               {QStringLiteral("SEC$USER_NAME"), QStringLiteral("SEC$FIRST_NAME"),
                                QStringLiteral("SEC$ACTIVE"), QStringLiteral("SEC$ADMIN")},
                               QStringLiteral("from SEC$USERS where SEC$USER_NAME = ") + SqlText(name));
    return rows.size() == 1 ? rows[0].join('|') : QStringLiteral("%1 rows").arg(rows.size());
}

void LogInAs(const QString &user, const QString &password)
{
    ShowDetached();
    LoginThroughDialog(user, password);
    QVERIFY(Form1->IBSecurityService1.Active());
    ActivateMainWindow();
}

void Gfix(const QStringList &args)
{
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                   QStringLiteral("-password"), SysdbaPassword()} +
                                           args + QStringList{QStringLiteral("localhost:") + SourcesDatabase()});
    QVERIFY(gfix.waitForFinished(60000));
    QVERIFY2(gfix.exitCode() == 0, gfix.readAllStandardError().constData());
}

// Opens the editor on `name`, lets `body` change it, and presses OK.
void EditAccount(const QString &name, std::function<void(TForm_EdycjaUsera *)> body)
{
    ActivateMainWindow();
    QVERIFY2(SelectAccount(name) > 0, qPrintable(name));
    auto done = WhenDialog(Form_EdycjaUsera, [body] {
        body(Form_EdycjaUsera);
        QVERIFY(Form_EdycjaUsera->btnOK->isEnabled());
        QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
    });
    QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Return));
    QVERIFY(WaitFor(done));
}

void Retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    TypeInto(edit, text);
}

} // namespace

class AccountSourcesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Logged out, nothing holds the database the fixture makes anew.
        ShowDetached();
        MakeFixture();
    }

    // A server administrator who is not SYSDBA sees every account through the
    // service manager (it asks for RDB$ADMIN), and through the known database
    // where it holds that role.
    void anAdministratorSeesEveryAccount()
    {
        TKnownDatabases::Forget(SourcesDatabase());
        LogInAs(QStringLiteral("KS_ADM"), AdminPassword);
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QStringList grid = GridColumn(Form1->SG1, 0);
        grid.sort();
        QCOMPARE(grid, ListedUserNames());
        QVERIFY(Form1->Accounts->PartialReading().isEmpty());

        TKnownDatabases::Remember(SourcesDatabase());
        LogInAs(QStringLiteral("KS_ADM"), AdminPassword);
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + SourcesDatabase());
        QCOMPARE(Form1->PanelText(4), QStringLiteral("Baza kont: localhost:") + SourcesDatabase());
        // Its edit goes through SQL with the role: the server keeps it.
        EditAccount(QStringLiteral("KS_U"), [](TForm_EdycjaUsera *f) { Retype(f->AdvEdit2, QStringLiteral("Urszula")); });
        QCOMPARE(SecUser(QStringLiteral("KS_U")), QStringLiteral("KS_U|Urszula|TRUE|FALSE"));
    }

    // The administrator's admin flag taken away meanwhile: the next reading
    // shows its own row alone, and nothing calls that the server's accounts.
    void aDemotedAdministratorsListIsPartial()
    {
        LogInAs(QStringLiteral("KS_ADM"), AdminPassword);
        QCOMPARE(Form1->PanelText(4), QStringLiteral("Baza kont: localhost:") + SourcesDatabase());
        Connection(AccountsDatabase()).Exec(QStringLiteral("alter user KS_ADM revoke admin role"));
        QCOMPARE(SecUser(QStringLiteral("KS_ADM")), QStringLiteral("KS_ADM|<null>|TRUE|FALSE"));
        Form1->LoadUserList();
        Form1->UpdateStatusBar();
        QCOMPARE(GridColumn(Form1->SG1, 0), QStringList{QStringLiteral("KS_ADM")});
        QVERIFY2(!Form1->PanelText(4).startsWith(QStringLiteral("Baza kont:")) &&
                     Form1->PanelText(4).contains(QStringLiteral("nie pokazuje wszystkich kont")),
                 qPrintable(Form1->PanelText(4)));
        // The privileges window does not call the accounts it cannot see left over.
        InPrivilegesWindow(QStringLiteral("KS_ADM"), [] {
            ChooseDatabase(SourcesDatabase());
            QVERIFY(Form_Uprawnienia->lblBezKontNieaktywnych->isVisible());
            QVERIFY2(Form_Uprawnienia->lblBezKontNieaktywnych->text().startsWith(
                         QStringLiteral("Nie widać stąd wszystkich kont")),
                     qPrintable(Form_Uprawnienia->lblBezKontNieaktywnych->text()));
        });
    }

    // The security database itself serves as the account database (it
    // reports MON$SEC_DATABASE = Self), for SYSDBA as for an administrator.
    void theSecurityDatabaseServes_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("SYSDBA") << "SYSDBA" << SysdbaPassword();
        QTest::newRow("server administrator") << "KS_ADM" << AdminPassword;
    }
    void theSecurityDatabaseServes()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        TKnownDatabases::Forget(SourcesDatabase());
        LogInAs(login, password);
        auto chosen = WhenModal([](QWidget *w) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog)
                return false;
            dialog->setTextValue(SecurityDatabase());
            dialog->accept();
            return true;
        });
        ErrorBoxes errors;
        Form1->aBazaKont->trigger();
        QVERIFY(WaitFor(chosen));
        QCOMPARE(errors.Texts, QStringList());
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + SecurityDatabase());
        QStringList grid = GridColumn(Form1->SG1, 0);
        grid.sort();
        QStringList all = IsqlColumn(AccountsDatabase(), QStringLiteral("SEC$USER_NAME"), QStringLiteral("from SEC$USERS"));
        all.sort();
        QCOMPARE(grid, all);
    }

    // A server administrator's clean-up takes every grantor's records: its
    // attachments carry the role, with which REVOKE … GRANTED BY works.
    void anAdministratorsCleanupTakesEveryRecord()
    {
        QCOMPARE(Privileges(SourcesDatabase(), QStringLiteral("KS_GONE")).size(), 2);
        LogInAs(QStringLiteral("KS_ADM"), AdminPassword);
        QVERIFY(SelectAccount(QStringLiteral("KS_GONE")) > 0);
        QString question, unfinished, report;
        auto answered = AnswerWith(QStringLiteral("Usuń konto i odbierz uprawnienia"), &question, {},
                                   QStringLiteral("Na pewno usunąć"));
        // Records left behind would be asked about: Anuluj leaves everything.
        auto left = AnswerWith(QStringLiteral("Anuluj"), &unfinished, {}, QStringLiteral("Nie wszędzie"));
        auto reported = AnswerBox(QStringLiteral("CleanupReport"), QMessageBox::Ok, &report);
        Form1->aUsun->trigger();
        QVERIFY(WaitFor(answered));
        QVERIFY2(!*left, qPrintable(unfinished));
        QVERIFY(WaitFor(reported));
        QVERIFY2(report.contains(QStringLiteral("odebrano wszystko")) && !report.contains(QStringLiteral("zostało")),
                 qPrintable(report));
        QCOMPARE(PrivilegeRecords(SourcesDatabase(), QStringLiteral("KS_GONE")), QStringList());
        QCOMPARE(SecUser(QStringLiteral("KS_GONE")), QStringLiteral("0 rows"));
    }

    // The login changes its own password: every later attachment uses it.
    void theLoginsNewPasswordServesLaterAttachments()
    {
        LogInAs(QStringLiteral("KS_PW"), QStringLiteral("stare"));
        EditAccount(QStringLiteral("KS_PW"), [](TForm_EdycjaUsera *f) {
            TypeInto(f->AdvEdit5, QStringLiteral("nowe"));
            TypeInto(f->AdvEdit6, QStringLiteral("nowe"));
        });
        QVERIFY(CanLogIn(QStringLiteral("KS_PW"), QStringLiteral("nowe")));
        QVERIFY(!CanLogIn(QStringLiteral("KS_PW"), QStringLiteral("stare")));
        // The footprint, the clean-up and the privileges window attach with these.
        const TFootprintReading reading =
            TFootprintReader::Read(Form1, {SourcesDatabase()}, Form1->LoginParams(), QStringLiteral("KS_PW"), 0);
        QCOMPARE(reading.Unopened(), QStringList());
        InPrivilegesWindow(QStringLiteral("KS_PW"), [] {
            ErrorBoxes errors;
            ChooseDatabase(SourcesDatabase());
            QCOMPARE(errors.Texts, QStringList());
            QVERIFY(Form_Uprawnienia->Session().IBDatabase1.Connected());
        });
    }

    // A cut attachment is made again; an account database that stays away
    // leaves the service manager serving, said in the status bar, and the
    // editor comes back with what was typed.
    void aLostAccountDatabase()
    {
        LogInAs(QStringLiteral("SYSDBA"), SysdbaPassword());
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + SourcesDatabase());
        CutOtherAttachments(SourcesDatabase());
        {
            ErrorBoxes errors;
            EditAccount(QStringLiteral("KS_U"), [](TForm_EdycjaUsera *f) { Retype(f->AdvEdit2, QStringLiteral("Ola")); });
            QCOMPARE(errors.Texts, QStringList());
        }
        QCOMPARE(SecUser(QStringLiteral("KS_U")), QStringLiteral("KS_U|Ola|TRUE|FALSE"));
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + SourcesDatabase());

        // Shut down, the database cuts its attachments and takes no new one.
        Gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")});
        bool reopened = false;
        ErrorBoxes errors;
        auto again = WhenModal([&](QWidget *w) {
            if (w != Form_EdycjaUsera || errors.Texts.isEmpty())
                return false;
            reopened = Form_EdycjaUsera->AdvEdit2->text() == QLatin1String("Ela") &&
                       Form_EdycjaUsera->btnOK->isEnabled();
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
            return true;
        });
        EditAccount(QStringLiteral("KS_U"), [](TForm_EdycjaUsera *f) { Retype(f->AdvEdit2, QStringLiteral("Ela")); });
        QVERIFY(WaitFor(again));
        Gfix({QStringLiteral("-online")});
        QVERIFY(reopened);
        QCOMPARE(errors.Texts.size(), 1);
        QVERIFY2(errors.Texts[0].contains(QStringLiteral("U1.aEE.1")), qPrintable(errors.Texts[0]));
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QVERIFY2(Form1->PanelText(4).contains(QStringLiteral("zerwane")), qPrintable(Form1->PanelText(4)));
        QCOMPARE(SecUser(QStringLiteral("KS_U")), QStringLiteral("KS_U|Ela|TRUE|FALSE"));
    }

    // The same for a new account: nothing is added until OK is pressed again,
    // and then the service manager adds what was typed.
    void aLostAccountDatabaseKeepsANewAccount()
    {
        LogInAs(QStringLiteral("SYSDBA"), SysdbaPassword());
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + SourcesDatabase());
        Gfix({QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"), QStringLiteral("0")});
        ErrorBoxes errors;
        QString typed;
        auto again = WhenModal([&](QWidget *w) {
            if (w != Form_EdycjaUsera || errors.Texts.isEmpty())
                return false;
            typed = Form_EdycjaUsera->AdvEdit1->text() + '|' + Form_EdycjaUsera->AdvEdit2->text() + '|' +
                    Form_EdycjaUsera->AdvEdit5->text();
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
            return true;
        });
        auto first = WhenDialog(Form_EdycjaUsera, [] {
            TypeInto(Form_EdycjaUsera->AdvEdit1, QStringLiteral("KS_NEW"));
            TypeInto(Form_EdycjaUsera->AdvEdit2, QStringLiteral("Nowa"));
            TypeInto(Form_EdycjaUsera->AdvEdit5, QStringLiteral("n1"));
            TypeInto(Form_EdycjaUsera->AdvEdit6, QStringLiteral("n1"));
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        });
        Form1->aDodaj->trigger();
        QVERIFY(WaitFor(first));
        QVERIFY(WaitFor(again));
        Gfix({QStringLiteral("-online")});
        QCOMPARE(typed, QStringLiteral("KS_NEW|Nowa|n1"));
        QCOMPARE(errors.Texts.size(), 1);
        QVERIFY2(errors.Texts[0].contains(QStringLiteral("U1.aEE.1")), qPrintable(errors.Texts[0]));
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QCOMPARE(SecUser(QStringLiteral("KS_NEW")), QStringLiteral("KS_NEW|Nowa|TRUE|FALSE"));
        QVERIFY(CanLogIn(QStringLiteral("KS_NEW"), QStringLiteral("n1")));
    }

    void cleanupTestCase()
    {
        for (const char *name : {"KS_ADM", "KS_U", "KS_BOB", "KS_GONE", "KS_PW", "KS_NEW"})
            DropUserIfExists(QString::fromLatin1(name));
    }
};

KANDRELL_GUI_TEST_MAIN(AccountSourcesTest)
#include "tst_accountsources.moc"
