// A server whose accounts live in two user managers (Srp and the legacy
// one, scripts/withlegacy.sh): one name may be an account of each. Each
// account is named by name and user manager, offered only what its manager
// keeps, and a login with a row in each still sees only itself; checked
// with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace fbtest;

namespace {

const QString Legacy = QStringLiteral("Legacy_UserManager");

QString ManagersDatabase()
{
    return DatabaseDir() + QStringLiteral("/um_managers.fdb");
}

// "NAME|PLUGIN|FIRST|ACTIVE|ADMIN" of every account of `name`, read by isql-fb, sorted.
QStringList SecUsers(const QString &name)
{
    QStringList rows;
    for (const QStringList &row :
         IsqlRows(AccountsDatabase(),
                  {QStringLiteral("SEC$USER_NAME"), QStringLiteral("SEC$PLUGIN"), QStringLiteral("SEC$FIRST_NAME"),
                   QStringLiteral("SEC$ACTIVE"), QStringLiteral("SEC$ADMIN")},
                  QStringLiteral("from SEC$USERS where SEC$USER_NAME = ") + SqlText(name)))
        rows << row.join('|');
    rows.sort();
    return rows;
}

void LogInAs(const QString &user, const QString &password)
{
    ShowDetached();
    LoginThroughDialog(user, password);
    QVERIFY(Form1->IBSecurityService1.Active());
    ActivateMainWindow();
}

// The grid row of the account `name` of user manager `plugin`, selected; 0 when none.
int SelectAccountOf(const QString &name, const QString &plugin)
{
    for (int row = 1; row < Form1->SG1->RowCount(); ++row)
        if (const TAccount *a = Form1->AccountAt(row); a && a->UserName == name && a->Plugin == plugin) {
            Form1->SG1->SetRow(row);
            return row;
        }
    return 0;
}

} // namespace

class UserManagersTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        ShowDetached();
        for (const QString &name : {QStringLiteral("DUP"), QStringLiteral("LEGO")}) {
            for (const QString &plugin : {QStringLiteral("Srp"), Legacy})
                IsqlRows(AccountsDatabase(), {QStringLiteral("1")},
                         QStringLiteral("rdb$database; drop user %1 using plugin %2").arg(name, plugin));
        }
        CreateDatabaseAt(ManagersDatabase(),
                         {QStringLiteral("create user DUP password 'srp-1'"),
                          QStringLiteral("create user DUP password 'leg-1' firstname 'Stary' using plugin ") + Legacy,
                          QStringLiteral("create user LEGO password 'leg-2' firstname 'Lego' using plugin ") + Legacy});
        TKnownDatabases::Remember(ManagersDatabase());
        QCOMPARE(SecUsers(QStringLiteral("DUP")),
                 (QStringList{"DUP|Legacy_UserManager|Stary|<null>|FALSE", "DUP|Srp|<null>|TRUE|FALSE"}));
    }

    // The legacy manager keeps neither the active flag nor tags: the editor
    // does not offer them, nor the delete question a block; an edit names
    // the account by its manager and changes that account alone.
    void aLegacyAccountIsOfferedOnlyWhatItKeeps()
    {
        LogInAs(QStringLiteral("SYSDBA"), SysdbaPassword());
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + ManagersDatabase());
        QVERIFY(!Form1->SG1->isColumnHidden(8));
        QVERIFY(SelectAccountOf(QStringLiteral("DUP"), Legacy) > 0);
        auto done = WhenDialog(Form_EdycjaUsera, [] {
            TForm_EdycjaUsera *f = Form_EdycjaUsera;
            QVERIFY(!f->cbxAktywne->isEnabled());
            QVERIFY(!f->tblZnaczniki->isEnabled());
            QVERIFY(f->cbxAdmin->isEnabled());
            QVERIFY2(f->lblBezBazyKont->text().contains(QStringLiteral("Legacy_UserManager nie przechowuje")) &&
                         f->lblBezBazyKont->text().contains(QStringLiteral("obu jej kont")),
                     qPrintable(f->lblBezBazyKont->text()));
            f->AdvEdit2->setFocus();
            f->AdvEdit2->selectAll();
            TypeInto(f->AdvEdit2, QStringLiteral("Nowy"));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        Form1->aEdytuj->trigger();
        QVERIFY(WaitFor(done));
        QCOMPARE(SecUsers(QStringLiteral("DUP")),
                 (QStringList{"DUP|Legacy_UserManager|Nowy|<null>|FALSE", "DUP|Srp|<null>|TRUE|FALSE"}));

        // The Srp account of the same name is offered everything.
        QVERIFY(SelectAccountOf(QStringLiteral("DUP"), QStringLiteral("Srp")) > 0);
        auto srp = WhenDialog(Form_EdycjaUsera, [] {
            QVERIFY(Form_EdycjaUsera->cbxAktywne->isEnabled());
            QVERIFY(Form_EdycjaUsera->tblZnaczniki->isEnabled());
            QTest::mouseClick(Form_EdycjaUsera->btnAnuluj, Qt::LeftButton);
        });
        Form1->aEdytuj->trigger();
        QVERIFY(WaitFor(srp));

        QVERIFY(SelectAccountOf(QStringLiteral("LEGO"), Legacy) > 0);
        QStringList buttons;
        auto asked = WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove('&');
            box->reject();
            return true;
        });
        Form1->aUsun->trigger();
        QVERIFY(WaitFor(asked));
        QVERIFY(!buttons.isEmpty());
        QVERIFY2(!buttons.contains(QStringLiteral("Zablokuj zamiast usuwać")), qPrintable(buttons.join(", ")));
        QCOMPARE(SecUsers(QStringLiteral("LEGO")), QStringList{"LEGO|Legacy_UserManager|Lego|<null>|FALSE"});
    }

    // A login with one row in each manager sees its own rows alone: the
    // list is not the server's.
    void aLoginWithARowInEachManagerSeesOnlyItself()
    {
        LogInAs(QStringLiteral("DUP"), QStringLiteral("srp-1"));
        QCOMPARE(Form1->Accounts->AccountDatabase(), QString());
        // No known database serves it; taken by hand, it shows both its rows.
        QString why;
        QVERIFY(!Form1->UseAccountDatabase(ManagersDatabase(), &why));
        QVERIFY2(why.contains(QStringLiteral("tylko własne konto")), qPrintable(why));
        QVERIFY2(!Form1->PanelText(4).startsWith(QStringLiteral("Baza kont:")), qPrintable(Form1->PanelText(4)));
    }

    // The login's own password is the one of the account it logged in as:
    // a new password for its namesake in the other user manager leaves the
    // login's as it was; its own is used from then on.
    void theLoginsPasswordIsOfItsOwnManager()
    {
        Connection(AccountsDatabase()).Exec(QStringLiteral("alter user DUP grant admin role using plugin Srp"));
        Connection(ManagersDatabase()).Exec(QStringLiteral("grant RDB$ADMIN to user DUP"));
        LogInAs(QStringLiteral("DUP"), QStringLiteral("srp-1"));
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + ManagersDatabase());
        QCOMPARE(Form1->Accounts->LoginAuthMethod(), QStringLiteral("Srp"));
        auto newPassword = [](const QString &plugin, const QString &password) {
            QVERIFY(SelectAccountOf(QStringLiteral("DUP"), plugin) > 0);
            auto done = WhenDialog(Form_EdycjaUsera, [password] {
                TypeInto(Form_EdycjaUsera->AdvEdit5, password);
                TypeInto(Form_EdycjaUsera->AdvEdit6, password);
                QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
            });
            Form1->aEdytuj->trigger();
            QVERIFY(WaitFor(done));
        };
        newPassword(Legacy, QStringLiteral("leg-2"));
        QVERIFY(CanLogIn(QStringLiteral("DUP"), QStringLiteral("leg-2")));
        QVERIFY(Form1->LoginParams().contains(QStringLiteral("password=srp-1")));
        newPassword(QStringLiteral("Srp"), QStringLiteral("srp-2"));
        QVERIFY(Form1->LoginParams().contains(QStringLiteral("password=srp-2")));
        QVERIFY(CanLogIn(QStringLiteral("DUP"), QStringLiteral("srp-2")));
        Connection(AccountsDatabase()).Exec(QStringLiteral("alter user DUP revoke admin role using plugin Srp"));
    }
};

KANDRELL_GUI_TEST_MAIN(UserManagersTest)
#include "tst_usermanagers.moc"
