// Every account as the security database keeps it: inactive accounts,
// administrators, tags and exact names, read and changed through an account
// database, and never erased by an edit; checked with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <unistd.h>

using namespace fbtest;

namespace {

const QStringList FixtureAccounts{"T_INACT",  "jan",      "JAN",        "KF_ADMIN", "T_TAGS",   "KF_BLOCK",
                                  "KF_PLAIN", "KF_NEW",   "KF_LATER",   "KF_PR_U",  "KF_PR_OTHER", "KF_BEHIND",
                                  "KF_TAGRULE", "KF_PLTAGS", "KF_IDS",  "kf_q",     "KF_Q",     "\"KF_Q\""};
// Holds a tag line the server cannot parse while a test runs: no listing
// reads then, so it is dropped without one, before and after.
const QString BrokenAccount = QStringLiteral("KF_BADTAG");

QString FlagsDatabase()
{
    return DatabaseDir() + QStringLiteral("/kf_flags.fdb");
}

bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_CHILD_FLAGS");
}

// "NAME|FIRST|ACTIVE|ADMIN" of one account, read by isql-fb from SEC$USERS.
QString SecUser(const QString &name)
{
    const auto rows = IsqlRows(FlagsDatabase(),
                               {QStringLiteral("SEC$USER_NAME"), QStringLiteral("SEC$FIRST_NAME"),
                                QStringLiteral("SEC$ACTIVE"), QStringLiteral("SEC$ADMIN")},
                               QStringLiteral("from SEC$USERS where SEC$USER_NAME = ") + SqlText(name));
    return rows.size() == 1 ? rows[0].join('|') : QStringLiteral("%1 rows").arg(rows.size());
}

// "KEY=VALUE" of every tag of one account, read by isql-fb, sorted.
QStringList SecTags(const QString &name)
{
    QStringList tags;
    for (const QStringList &row :
         IsqlRows(FlagsDatabase(), {QStringLiteral("SEC$KEY"), QStringLiteral("SEC$VALUE")},
                  QStringLiteral("from SEC$USER_ATTRIBUTES where SEC$USER_NAME = ") + SqlText(name)))
        tags << row.join('=');
    tags.sort();
    return tags;
}

QStringList SecUserNames()
{
    QStringList names = IsqlColumn(FlagsDatabase(), QStringLiteral("SEC$USER_NAME"), QStringLiteral("from SEC$USERS"));
    names.sort();
    return names;
}

// A database whose databases.conf entry names a security database of its own;
// made by the embedded engine, as a server's administrator would.
QString MakeForeignDatabase()
{
    const QString root = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
    const QString path = DatabaseDir() + QStringLiteral("/kf_foreign.fdb");
    QFile::remove(path);
    QFile conf(root + QStringLiteral("/databases.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return QString();
    conf.write(QStringLiteral("kf_foreign = %1\n{\n    SecurityDatabase = kf_foreign\n}\n").arg(path).toUtf8());
    conf.close();
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock-kf"));
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    isql.waitForStarted();
    isql.write(QStringLiteral("create database 'kf_foreign';\ncreate user SYSDBA password '%1';\ncommit;\n")
                   .arg(SysdbaPassword())
                   .toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    return QFile::exists(path) ? QStringLiteral("kf_foreign") : QString();
}

void MakeFixture()
{
    for (const QString &name : FixtureAccounts)
        DropUserIfExists(name);
    CreateDatabaseAt(FlagsDatabase(),
                     {QStringLiteral("create table KF_T (ID int)"),
                      QStringLiteral("create user T_INACT password 'x' inactive"),
                      QStringLiteral("create user \"jan\" password 'x' firstname 'mały'"),
                      QStringLiteral("create user JAN password 'x' firstname 'Duży'"),
                      QStringLiteral("create user KF_ADMIN password 'x' grant admin role"),
                      QStringLiteral("create user T_TAGS password 'x' firstname 'Anna' tags (DZIAL = 'kadry', "
                                     "PIETRO = '2')"),
                      QStringLiteral("create user KF_BLOCK password 'x'"),
                      QStringLiteral("create user KF_PLAIN password 'x'"),
                      QStringLiteral("grant select on KF_T to user T_INACT"),
                      QStringLiteral("create user KF_PR_U password 'x'"),
                      QStringLiteral("create user KF_PR_OTHER password 'x'"),
                      QStringLiteral("grant select on KF_T to user KF_PR_U with grant option"),
                      QStringLiteral("grant select, update on KF_T to user KF_BLOCK")});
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

// Logs out and in again, so that the account database is chosen anew.
void LogInAgain()
{
    ShowDetached();
    LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
    QVERIFY(Form1->IBSecurityService1.Active());
    ActivateMainWindow();
}

// Drops `name` by SQL without reading the list first (which fails while
// an account's tags cannot be read); nothing when there is no such account.
void DropWithoutListing(const QString &name)
{
    try {
        Connection(FlagsDatabase()).Exec(QStringLiteral("drop user ") + Quoted(name));
    } catch (const Exception &) {
    }
}

// The account database chosen anew, with the accounts made since the login.
void WithTheAccountDatabase()
{
    TKnownDatabases::Remember(FlagsDatabase());
    LogInAgain();
    QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
}

// Opens the editor on `name`, lets `body` change it and presses OK; returns
// what the editor refused it with (the editor is then closed with Esc), or
// nothing when it closed.
QString EditRefused(const QString &name, std::function<void(TForm_EdycjaUsera *)> body)
{
    QString problem;
    auto refused = AnswerBox(QStringLiteral("EntryProblem"), QMessageBox::Ok, &problem);
    // What the server refused, or the reading after the change failed with.
    ErrorBoxes errors;
    ActivateMainWindow();
    if (SelectAccount(name) <= 0) {
        *refused = true;
        return QStringLiteral("no row ") + name;
    }
    auto done = WhenDialog(Form_EdycjaUsera, [body] {
        body(Form_EdycjaUsera);
        QVERIFY(Form_EdycjaUsera->btnOK->isEnabled());
        QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        if (Form_EdycjaUsera->isVisible())
            QTest::keyClick(Form_EdycjaUsera, Qt::Key_Escape);
    });
    QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Return));
    const bool closed = WaitFor(done);
    // Not refused: the answer is withdrawn, lest it answer a later box.
    *refused = true;
    if (!errors.Texts.isEmpty())
        return QStringLiteral("sent: ") + errors.Texts.join('\n');
    return closed ? problem : QStringLiteral("the editor did not close");
}

// Adds a row with `key` and `value` to the editor's tags.
void AddTag(TForm_EdycjaUsera *f, const QString &key, const QString &value)
{
    QTest::mouseClick(f->btnDodajZnacznik, Qt::LeftButton);
    const int row = f->tblZnaczniki->rowCount() - 1;
    f->tblZnaczniki->item(row, 0)->setText(key);
    f->tblZnaczniki->item(row, 1)->setText(value);
}

} // namespace

class AccountFlagsTest : public QObject {
    Q_OBJECT

    QString foreign;

    // Logged in again with no database known, so with no account database.
    static void WithoutAccountDatabase()
    {
        for (const QString &known : TKnownDatabases::Recent())
            TKnownDatabases::Forget(known);
        if (!Form1->Accounts->AccountDatabase().isEmpty())
            LogInAgain();
    }

private slots:
    void initTestCase()
    {
        if (InChild())
            return;
        // A run stopped midway may have left an unreadable tag behind.
        for (const QString &name : {BrokenAccount, QStringLiteral("KF_TAGRULE")})
            DropWithoutListing(name);
        MakeFixture();
        foreign = MakeForeignDatabase();
        QVERIFY(!foreign.isEmpty());
        // The foreign one is the newest known database: tried first.
        TKnownDatabases::Remember(FlagsDatabase());
        TKnownDatabases::Remember(foreign);
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        if (InChild())
            return;
        DropWithoutListing(BrokenAccount);
        for (const QString &name : FixtureAccounts)
            DropUserIfExists(name);
        QFile::remove(QString::fromLocal8Bit(qgetenv("FIREBIRD")) + QStringLiteral("/databases.conf"));
    }

    // The foreign database opens, yet is passed over; the next one serves,
    // and the grid holds every account SEC$USERS holds, inactive ones too.
    void theGridListsEveryAccountOfTheAccountDatabase()
    {
        if (InChild())
            QSKIP("the parent's part");
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
        QVERIFY2(Form1->PanelText(4).contains(FlagsDatabase()), qPrintable(Form1->PanelText(4)));
        QStringList grid = GridColumn(Form1->SG1, 0);
        grid.sort();
        QCOMPARE(grid, SecUserNames());
        QCOMPARE(Form1->PanelText(2), QString::number(grid.size()));

        const int inactive = SelectAccount(QStringLiteral("T_INACT"));
        QVERIFY(inactive > 0);
        QCOMPARE(Form1->SG1->Cells(6, inactive), QStringLiteral("nie"));
        QVERIFY(Accessible(Form1->SG1, 0, inactive).contains(QStringLiteral("nieaktywne")));
        const int admin = SelectAccount(QStringLiteral("KF_ADMIN"));
        QCOMPARE(Form1->SG1->Cells(7, admin), QStringLiteral("tak"));
        QVERIFY(Accessible(Form1->SG1, 0, admin).contains(QStringLiteral("administrator")));
        QVERIFY(!Accessible(Form1->SG1, 0, admin).contains(QStringLiteral("nieaktywne")));
        for (int col : {6, 7})
            QVERIFY(!Form1->SG1->isColumnHidden(col));
        // One user manager only: no column for it.
        QVERIFY(Form1->SG1->isColumnHidden(8));

        // Chosen by hand, the foreign database is refused with the reason.
        QString text;
        auto refused = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok, &text);
        auto chosen = WhenModal([this](QWidget *w) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog)
                return false;
            dialog->setTextValue(foreign);
            dialog->accept();
            return true;
        });
        Form1->aBazaKont->trigger();
        QVERIFY(WaitFor(chosen));
        QVERIFY(WaitFor(refused));
        QVERIFY2(text.contains(QStringLiteral("własną bazę kont")), qPrintable(text));
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
    }

    // A cut attachment is made again: the reload lists every account through
    // the account database, as before the cut.
    void aCutAttachmentIsMadeAgain()
    {
        if (InChild())
            QSKIP("the parent's part");
        QVERIFY(Form1->AccountList.size() > 3);
        CutOtherAttachments(FlagsDatabase());
        ErrorBoxes errors;
        Form1->LoadUserList();
        QCOMPARE(errors.Texts, QStringList());
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
        QStringList grid = GridColumn(Form1->SG1, 0);
        grid.sort();
        QCOMPARE(grid, SecUserNames());
    }

    // The editor shows the flags and tags; changing the first name alone
    // leaves every tag, the admin flag and the active flag as they were, with
    // the service manager as with the account database.
    void anEditOfTheFirstNameKeepsEveryTag()
    {
        if (InChild())
            QSKIP("the parent's part");
        const QStringList tags{"DZIAL=kadry", "PIETRO=2"};
        QCOMPARE(SecTags(QStringLiteral("T_TAGS")), tags);
        EditAccount(QStringLiteral("T_TAGS"), [&](TForm_EdycjaUsera *f) {
            QVERIFY(f->cbxAktywne->isEnabled() && f->cbxAktywne->isChecked());
            QVERIFY(!f->cbxAdmin->isChecked());
            QCOMPARE(f->tblZnaczniki->rowCount(), 2);
            Retype(f->AdvEdit2, QStringLiteral("Janina"));
        });
        QCOMPARE(SecUser(QStringLiteral("T_TAGS")), QStringLiteral("T_TAGS|Janina|TRUE|FALSE"));
        QCOMPARE(SecTags(QStringLiteral("T_TAGS")), tags);
    }

    // Admin set and cleared; tags added, changed and dropped; a key the
    // server refuses is said before anything runs.
    void adminAndTagsThroughTheEditor()
    {
        if (InChild())
            QSKIP("the parent's part");
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user T_TAGS set firstname 'Janina' tags (DZIAL = 'kadry', PIETRO = '2')"));
        Form1->LoadUserList();
        EditAccount(QStringLiteral("KF_PLAIN"), [](TForm_EdycjaUsera *f) { SetChecked(f->cbxAdmin, true); });
        QCOMPARE(SecUser(QStringLiteral("KF_PLAIN")), QStringLiteral("KF_PLAIN|<null>|TRUE|TRUE"));
        QCOMPARE(Form1->SG1->Cells(7, Form1->SG1->Row()), QStringLiteral("tak"));
        EditAccount(QStringLiteral("KF_PLAIN"), [](TForm_EdycjaUsera *f) {
            QVERIFY(f->cbxAdmin->isChecked());
            SetChecked(f->cbxAdmin, false);
        });
        QCOMPARE(SecUser(QStringLiteral("KF_PLAIN")), QStringLiteral("KF_PLAIN|<null>|TRUE|FALSE"));

        QString problem;
        auto refused = AnswerBox(QStringLiteral("EntryProblem"), QMessageBox::Ok, &problem);
        EditAccount(QStringLiteral("T_TAGS"), [&](TForm_EdycjaUsera *f) {
            QTableWidget *t = f->tblZnaczniki;
            t->item(0, 1)->setText(QStringLiteral("handel")); // DZIAL
            QTest::mouseClick(f->btnDodajZnacznik, Qt::LeftButton);
            t->item(2, 0)->setText(QString(32, 'K'));
            t->item(2, 1)->setText(QStringLiteral("x"));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
            QVERIFY(WaitFor(refused));
            QVERIFY(f->isVisible());
            t->item(2, 0)->setText(QStringLiteral("Pokój"));
            t->setCurrentCell(1, 0); // PIETRO
            QTest::mouseClick(f->btnUsunZnacznik, Qt::LeftButton);
        });
        QVERIFY2(problem.contains(QStringLiteral("za długi")), qPrintable(problem));
        QCOMPARE(SecTags(QStringLiteral("T_TAGS")), (QStringList{"DZIAL=handel", "Pokój=x"}));
        QCOMPARE(SecUser(QStringLiteral("T_TAGS")), QStringLiteral("T_TAGS|Janina|TRUE|FALSE"));
    }

    // "jan" beside JAN: changed, blocked and deleted by its exact name.
    void theLowerCaseAccountIsChangedAndDeletedAlone()
    {
        if (InChild())
            QSKIP("the parent's part");
        EditAccount(QStringLiteral("jan"), [](TForm_EdycjaUsera *f) {
            QCOMPARE(f->AdvEdit1->text(), QStringLiteral("jan"));
            Retype(f->AdvEdit2, QStringLiteral("Janek"));
        });
        QCOMPARE(SecUser(QStringLiteral("jan")), QStringLiteral("jan|Janek|TRUE|FALSE"));
        QCOMPARE(SecUser(QStringLiteral("JAN")), QStringLiteral("JAN|Duży|TRUE|FALSE"));

        ActivateMainWindow();
        QVERIFY(SelectAccount(QStringLiteral("jan")) > 0);
        QString question;
        auto asked = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes, &question);
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(WaitFor(asked));
        QVERIFY(question.contains(QStringLiteral("jan")));
        QVERIFY(QTest::qWaitFor([] { return !GridColumn(Form1->SG1, 0).contains(QStringLiteral("jan")); }));
        QCOMPARE(SecUser(QStringLiteral("jan")), QStringLiteral("0 rows"));
        QCOMPARE(SecUser(QStringLiteral("JAN")), QStringLiteral("JAN|Duży|TRUE|FALSE"));
    }

    // "Zablokuj zamiast usuwać": the login stops, every privilege record stays.
    void blockingInsteadOfDeletingKeepsEveryRecord()
    {
        if (InChild())
            QSKIP("the parent's part");
        const QStringList before = PrivilegeRecords(FlagsDatabase(), QStringLiteral("KF_BLOCK"));
        QCOMPARE(before.size(), 2);
        ActivateMainWindow();
        QVERIFY(SelectAccount(QStringLiteral("KF_BLOCK")) > 0);
        auto blocked = WhenModal([](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || box->objectName() != QLatin1String("Question"))
                return false;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Zablokuj zamiast usuwać")) {
                    b->click();
                    return true;
                }
            return false;
        });
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(WaitFor(blocked));
        QCOMPARE(SecUser(QStringLiteral("KF_BLOCK")), QStringLiteral("KF_BLOCK|<null>|FALSE|FALSE"));
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("KF_BLOCK")), before);
        QVERIFY(!CanLogIn(QStringLiteral("KF_BLOCK"), QStringLiteral("x")));
        const int row = Form1->SG1->Row();
        QCOMPARE(Form1->SG1->Cells(0, row), QStringLiteral("KF_BLOCK"));
        QCOMPARE(Form1->SG1->Cells(6, row), QStringLiteral("nie"));
    }

    // "Dodaj" with an inactive account's name offers to activate it, and
    // nothing else: no leftover warning, no key violation.
    void addingAnInactiveNameOffersToActivateIt()
    {
        if (InChild())
            QSKIP("the parent's part");
        QString text;
        auto offered = AnswerWith(QStringLiteral("Aktywuj konto"), &text);
        auto added = WhenEditorAdds(QStringLiteral("t_inact"));
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(added));
        QVERIFY(WaitFor(offered));
        QVERIFY2(text.startsWith(QStringLiteral("Konto T_INACT już istnieje i jest nieaktywne")), qPrintable(text));
        QCOMPARE(SecUser(QStringLiteral("T_INACT")), QStringLiteral("T_INACT|<null>|TRUE|FALSE"));
        // Its password is the one it had.
        QVERIFY(CanLogIn(QStringLiteral("T_INACT"), QStringLiteral("x")));
        QCOMPARE(Form1->SG1->Cells(0, Form1->SG1->Row()), QStringLiteral("T_INACT"));
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user T_INACT inactive"));
        Form1->LoadUserList();
    }

    // In the privileges window an inactive account is an account: no
    // leftover row, no "Odbierz wszystko".
    void anInactiveAccountIsNoLeftover()
    {
        if (InChild())
            QSKIP("the parent's part");
        InPrivilegesWindow(QStringLiteral("T_INACT"), [] {
            ChooseDatabase(FlagsDatabase());
            QVERIFY(QTest::qWaitFor([] { return Form_Uprawnienia->Session().IBDatabase1.Connected(); }));
            TAdvStringGrid *grid = Form_Uprawnienia->SG1;
            QCOMPARE(GridColumn(grid, 0).count(QStringLiteral("T_INACT")), 1);
            const int row = static_cast<int>(GridColumn(grid, 0).indexOf(QStringLiteral("T_INACT"))) + 1;
            grid->SetRow(row);
            QVERIFY(!Form_Uprawnienia->aOdbierzWszystko->isEnabled());
            // Its own grants, shown as an account's, marked inactive.
            QVERIFY2(Accessible(grid, 0, row).contains(QStringLiteral("konto nieaktywne")),
                     qPrintable(Accessible(grid, 0, row)));
            QVERIFY(MatrixRow(QStringLiteral("KF_T")) > 0);
            QVERIFY2(MatrixRows().contains(QStringLiteral("KF_T:0----")), qPrintable(MatrixRows().join(' ')));
        });
        TKnownDatabases::Remember(FlagsDatabase());
        TKnownDatabases::Remember(foreign);
    }

    // With the account database in the main window, the privileges window
    // takes its accounts from the main window's list and reads none itself,
    // on connecting or on F5: an account made by SQL behind the main
    // window's back shows only once the main window reads its list again.
    // Meanwhile its grant looks left over, but "Odbierz wszystko" finds the
    // account on the server and takes nothing.
    void thePrivilegesWindowTakesTheMainWindowsWholeList()
    {
        if (InChild())
            QSKIP("the parent's part");
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
        DropUserIfExists(QStringLiteral("KF_BEHIND"));
        Form1->LoadUserList();
        const auto rowOf = [](const QString &name) {
            return static_cast<int>(GridColumn(Form_Uprawnienia->SG1, 0).indexOf(name)) + 1;
        };
        // Made behind the main window's back, after its list was read.
        Connection(FlagsDatabase()).Exec(QStringLiteral("create user KF_BEHIND password 'x'"));
        Connection(FlagsDatabase()).Exec(QStringLiteral("grant select on KF_T to user KF_BEHIND"));
        QCOMPARE(IsqlColumn(FlagsDatabase(), QStringLiteral("SEC$USER_NAME"),
                            QStringLiteral("from SEC$USERS where SEC$USER_NAME = 'KF_BEHIND'")),
                 QStringList{QStringLiteral("KF_BEHIND")});
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [&] {
            auto *f = Form_Uprawnienia;
            f->ChooseKnownDatabase(FlagsDatabase());
            QVERIFY(f->Session().IBDatabase1.Connected());
            QVERIFY(!f->lblBezKontNieaktywnych->isVisible());
            // Connecting reads nothing about accounts: the main window's list is taken.
            QCOMPARE(f->Accounts().size(), Form1->AccountList.size());
            BackInPrivilegesWindow();
            int row = rowOf(QStringLiteral("KF_BEHIND"));
            QVERIFY(row > 0);
            f->SG1->SetRow(row);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Leftover);
            ErrorBoxes errors;
            f->aOdbierzWszystko->trigger();
            QVERIFY(QTest::qWaitFor([&] { return !errors.Texts.isEmpty(); }));
            QVERIFY2(errors.Texts.join(' ').contains(QStringLiteral("Konto KF_BEHIND istnieje na serwerze")),
                     qPrintable(errors.Texts.join(' ')));
            QVERIFY(!f->Session().ChangesPending());
            // F5 reads the accounts again, through the main window's list.
            BackInPrivilegesWindow();
            QTest::keyClick(f->SG2, Qt::Key_F5);
            row = rowOf(QStringLiteral("KF_BEHIND"));
            QVERIFY(row > 0);
            f->SG1->SetRow(row);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Account);
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
        });
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("KF_BEHIND")),
                 QStringList{QStringLiteral("KF_T|S|0|<null>|SYSDBA|8|0")});
        // Read again by the main window, the list has it: an account now.
        Form1->LoadUserList();
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [&] {
            auto *f = Form_Uprawnienia;
            f->ChooseKnownDatabase(FlagsDatabase());
            const int row = rowOf(QStringLiteral("KF_BEHIND"));
            QVERIFY(row > 0 && row < f->SG1->RowCount());
            f->SG1->SetRow(row);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Account);
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
        });
        DropUserIfExists(QStringLiteral("KF_BEHIND"));
        Form1->LoadUserList();
    }

    // A server admin other than SYSDBA logs in: the account database is
    // attached with RDB$ADMIN, which it holds there, so it sees and changes
    // every account; without the role it would see only its own.
    void anAdminLoginAttachesWithTheRdbAdminRole()
    {
        if (InChild())
            QSKIP("the parent's part");
        Connection(FlagsDatabase()).Exec(QStringLiteral("grant RDB$ADMIN to KF_ADMIN"));
        ShowDetached();
        LoginThroughDialog(QStringLiteral("KF_ADMIN"), QStringLiteral("x"));
        QVERIFY(Form1->IBSecurityService1.Active());
        ActivateMainWindow();
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
        QVERIFY(GridColumn(Form1->SG1, 0).contains(QStringLiteral("T_INACT")));
        EditAccount(QStringLiteral("KF_PLAIN"), [](TForm_EdycjaUsera *f) { SetChecked(f->cbxAktywne, false); });
        QCOMPARE(SecUser(QStringLiteral("KF_PLAIN")), QStringLiteral("KF_PLAIN|<null>|FALSE|FALSE"));
        LogInAgain();
    }

    // Values the user manager would store but not read back are refused in
    // the editor with the reason, and nothing is sent: the server's listing
    // still reads; the longest value that reads back goes through.
    void tagsTheServerCannotReadBackAreRefusedInTheEditor()
    {
        if (InChild())
            QSKIP("the parent's part");
        // Were a refused value stored, no listing would read until it is dropped.
        DropWithoutListing(QStringLiteral("KF_TAGRULE"));
        struct DropAtEnd {
            ~DropAtEnd() { DropWithoutListing(QStringLiteral("KF_TAGRULE")); }
        } dropAtEnd;
        Connection(FlagsDatabase()).Exec(QStringLiteral("create user KF_TAGRULE password 'x' tags (DZIAL = 'kadry')"));
        WithTheAccountDatabase();
        const QString zet(QChar(0x017C));
        const QStringList refused{QStringLiteral("hasło \"tymczasowe\""), zet.repeated(128),
                                  QString(QChar(0x20AC)).repeated(90), QStringLiteral(" wcięte")};
        for (const QString &value : refused) {
            const QString problem = EditRefused(QStringLiteral("KF_TAGRULE"), [&](TForm_EdycjaUsera *f) {
                AddTag(f, QStringLiteral("NOTE"), value);
            });
            QVERIFY2(problem.contains(QStringLiteral("Wartość znacznika NOTE")), qPrintable(value + ": " + problem));
            QCOMPARE(SecTags(QStringLiteral("KF_TAGRULE")), QStringList{"DZIAL=kadry"});
        }
        QVERIFY(SecUserNames().contains(QStringLiteral("SYSDBA")));
        const QString longest = zet.repeated(127) + QLatin1Char('a');
        QCOMPARE(EditRefused(QStringLiteral("KF_TAGRULE"),
                             [&](TForm_EdycjaUsera *f) { AddTag(f, QStringLiteral("NOTE"), longest); }),
                 QString());
        QCOMPARE(SecTags(QStringLiteral("KF_TAGRULE")), (QStringList{"DZIAL=kadry", "NOTE=" + longest}));
        QVERIFY(GridColumn(Form1->SG1, 0).contains(QStringLiteral("KF_TAGRULE")));
    }

    // Keys "ą" and "Ą" are two on the server: the account is edited, and
    // dropping one drops it alone. Keys the server takes for one are refused.
    void keysAreComparedAsTheServerComparesThem()
    {
        if (InChild())
            QSKIP("the parent's part");
        DropWithoutListing(QStringLiteral("KF_PLTAGS"));
        Connection(FlagsDatabase()).Exec(
            QStringLiteral("create user KF_PLTAGS password 'x' tags (\"ą\" = '1', \"Ą\" = '2')"));
        WithTheAccountDatabase();
        QCOMPARE(EditRefused(QStringLiteral("KF_PLTAGS"),
                             [](TForm_EdycjaUsera *f) { Retype(f->AdvEdit2, QStringLiteral("Ola")); }),
                 QString());
        QCOMPARE(SecUser(QStringLiteral("KF_PLTAGS")), QStringLiteral("KF_PLTAGS|Ola|TRUE|FALSE"));
        QCOMPARE(EditRefused(QStringLiteral("KF_PLTAGS"),
                             [](TForm_EdycjaUsera *f) {
                                 QCOMPARE(f->tblZnaczniki->rowCount(), 2);
                                 for (int row = 0; row < 2; ++row)
                                     if (f->tblZnaczniki->item(row, 0)->text() == QStringLiteral("Ą"))
                                         f->tblZnaczniki->setCurrentCell(row, 0);
                                 QTest::mouseClick(f->btnUsunZnacznik, Qt::LeftButton);
                             }),
                 QString());
        QCOMPARE(SecTags(QStringLiteral("KF_PLTAGS")), QStringList{"ą=1"});
        const QString twice = EditRefused(QStringLiteral("KF_PLTAGS"), [](TForm_EdycjaUsera *f) {
            AddTag(f, QStringLiteral("ab"), QStringLiteral("1"));
            AddTag(f, QStringLiteral("AB"), QStringLiteral("2"));
        });
        QVERIFY2(twice.contains(QStringLiteral("dwa razy")), qPrintable(twice));
        QCOMPARE(SecTags(QStringLiteral("KF_PLTAGS")), QStringList{"ą=1"});
        DropUserIfExists(QStringLiteral("KF_PLTAGS"));
    }

    // The service manager shows tags UID and GID as the IDs; so does the grid.
    void upperCaseIdTagsShowInTheGrid()
    {
        if (InChild())
            QSKIP("the parent's part");
        DropWithoutListing(QStringLiteral("KF_IDS"));
        Connection(FlagsDatabase()).Exec(QStringLiteral("create user KF_IDS password 'x' tags (UID = '5', GID = '6')"));
        WithTheAccountDatabase();
        QCOMPARE(SecTags(QStringLiteral("KF_IDS")), (QStringList{"GID=6", "UID=5"}));
        const int row = SelectAccount(QStringLiteral("KF_IDS"));
        QVERIFY(row > 0);
        QCOMPARE(Form1->SG1->Cells(4, row), QStringLiteral("5"));
        QCOMPARE(Form1->SG1->Cells(5, row), QStringLiteral("6"));
        DropUserIfExists(QStringLiteral("KF_IDS"));
    }

    // Another tool leaves a tag the server cannot read: every reading fails,
    // and the report names the account, its line and the only repair.
    void anUnreadableTagIsReportedWithItsAccount()
    {
        if (InChild())
            QSKIP("the parent's part");
        DropWithoutListing(BrokenAccount);
        struct DropAtEnd {
            ~DropAtEnd() { DropWithoutListing(BrokenAccount); }
        } dropAtEnd;
        Connection(FlagsDatabase()).Exec(QStringLiteral("create user KF_BADTAG password 'x'"));
        WithTheAccountDatabase();
        QVERIFY(GridColumn(Form1->SG1, 0).contains(BrokenAccount));
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user KF_BADTAG set tags (NOTE = 'hasło \"tymczasowe\"')"));
        QVERIFY(SecUserNames().join(' ').contains(QStringLiteral("illegal line")));
        QString text;
        auto reported = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok, &text);
        Form1->LoadUserList();
        QVERIFY(WaitFor(reported));
        for (const QString &part : {QStringLiteral("U1.PLU.266"), QStringLiteral("konta KF_BADTAG"),
                                    QStringLiteral("„NOTE=hasło \"tymczasowe”"), QStringLiteral("usunięcie konta KF_BADTAG")})
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY(Form1->AccountList.empty());
        DropWithoutListing(BrokenAccount);
        QVERIFY(SecUserNames().contains(QStringLiteral("SYSDBA")));
    }

    // The editor never lets the login lock itself or SYSDBA out: the boxes
    // are greyed out with the reason beside them, and a click changes nothing.
    void theLoginCannotLockItselfOrSysdbaOut()
    {
        if (InChild())
            QSKIP("the parent's part");
        // Opens the editor on `account`, tries the boxes, closes it with Esc
        // and checks what it offered.
        auto check = [](const QString &account, bool activeLocked, bool adminLocked) {
            ActivateMainWindow();
            QVERIFY2(SelectAccount(account) > 0, qPrintable(account));
            bool activeEnabled = false, adminEnabled = false, stillActive = false;
            QString hint, tip;
            auto done = WhenDialog(Form_EdycjaUsera, [&] {
                auto *f = Form_EdycjaUsera;
                activeEnabled = f->cbxAktywne->isEnabled();
                adminEnabled = f->cbxAdmin->isEnabled();
                hint = f->lblBezBazyKont->text();
                tip = f->cbxAktywne->toolTip();
                if (activeLocked) {
                    QTest::mouseClick(f->cbxAktywne, Qt::LeftButton);
                    stillActive = f->cbxAktywne->isChecked();
                }
                QTest::keyClick(f, Qt::Key_Escape);
            });
            QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Return));
            QVERIFY(WaitFor(done));
            QCOMPARE(activeEnabled, !activeLocked);
            QCOMPARE(adminEnabled, !adminLocked);
            if (activeLocked) {
                QVERIFY(stillActive);
                QVERIFY2(hint.contains(QStringLiteral("nie można")), qPrintable(hint));
                QCOMPARE(tip, hint);
            } else {
                QCOMPARE(hint, QString());
            }
        };
        WithTheAccountDatabase();
        check(QStringLiteral("SYSDBA"), true, true);
        check(QStringLiteral("KF_ADMIN"), false, false);
        try {
            Connection(FlagsDatabase()).Exec(QStringLiteral("grant RDB$ADMIN to KF_ADMIN"));
        } catch (const Exception &) {
            // granted already
        }
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user KF_ADMIN set active grant admin role"));
        ShowDetached();
        LoginThroughDialog(QStringLiteral("KF_ADMIN"), QStringLiteral("x"));
        ActivateMainWindow();
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + FlagsDatabase());
        check(QStringLiteral("KF_ADMIN"), true, true);
        check(QStringLiteral("SYSDBA"), true, false);
        check(QStringLiteral("KF_PLAIN"), false, false);
        // A login typed in double quotes is the exact name: it keeps its own
        // flags as well (it was taken upper-cased, quotes and all, and
        // matched no row).
        Connection sec(FlagsDatabase());
        try {
            sec.Exec(QStringLiteral("drop user \"kf_qadm\""));
        } catch (const Exception &) {
            // not there
        }
        sec.Exec(QStringLiteral("create user \"kf_qadm\" password 'q' grant admin role"));
        try {
            sec.Exec(QStringLiteral("grant RDB$ADMIN to \"kf_qadm\""));
        } catch (const Exception &) {
            // granted already
        }
        ShowDetached();
        LoginThroughDialog(QStringLiteral("\"kf_qadm\""), QStringLiteral("q"));
        ActivateMainWindow();
        QCOMPARE(Form1->LoginUser, QStringLiteral("kf_qadm"));
        check(QStringLiteral("kf_qadm"), true, true);
        QVERIFY(!Form1->aUsun->isEnabled());
        LogInAgain();
        QCOMPARE(SecUser(QStringLiteral("SYSDBA")).section('|', 2, 2), QStringLiteral("TRUE"));
        QCOMPARE(SecUser(QStringLiteral("KF_ADMIN")).section('|', 2), QStringLiteral("TRUE|TRUE"));
        sec.Exec(QStringLiteral("drop user \"kf_qadm\""));
    }

    // A password the login dialog would trim is refused in the editor, and
    // the old one stays.
    void aPasswordWithOuterBlanksIsRefused()
    {
        if (InChild())
            QSKIP("the parent's part");
        WithTheAccountDatabase();
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user KF_PLAIN set password 'x' active"));
        for (const QString &password : {QStringLiteral(" nowe"), QStringLiteral("nowe ")}) {
            const QString problem = EditRefused(QStringLiteral("KF_PLAIN"), [&](TForm_EdycjaUsera *f) {
                TypeInto(f->AdvEdit5, password);
                TypeInto(f->AdvEdit6, password);
            });
            QVERIFY2(problem.contains(QStringLiteral("Hasło nie może")), qPrintable(password + ": " + problem));
        }
        QVERIFY(CanLogIn(QStringLiteral("KF_PLAIN"), QStringLiteral("x")));
    }

    // With an account database a name typed in quotes is the exact name, as
    // in CREATE USER "kf_q"; without one the quotes are refused, since the
    // service manager would drop them and upper-case the name.
    void aQuotedNameIsTakenExactlyWithAnAccountDatabase()
    {
        if (InChild())
            QSKIP("the parent's part");
        for (const QString &name : {QStringLiteral("kf_q"), QStringLiteral("KF_Q"), QStringLiteral("\"KF_Q\"")})
            DropUserIfExists(name);
        WithTheAccountDatabase();
        auto added = WhenEditorAdds(QStringLiteral("\"kf_q\""));
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(added));
        QVERIFY(QTest::qWaitFor([] { return !Form_EdycjaUsera->isVisible(); }));
        QCOMPARE(SecUser(QStringLiteral("kf_q")), QStringLiteral("kf_q|<null>|TRUE|FALSE"));
        QVERIFY(!SecUserNames().contains(QStringLiteral("\"KF_Q\"")));
        QVERIFY(GridColumn(Form1->SG1, 0).contains(QStringLiteral("kf_q")));
        DropUserIfExists(QStringLiteral("kf_q"));

        for (const QString &known : TKnownDatabases::Recent())
            TKnownDatabases::Forget(known);
        LogInAgain();
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QString problem;
        auto refused = AnswerBox(QStringLiteral("EntryProblem"), QMessageBox::Ok, &problem);
        bool stayedOpen = false;
        auto typed = WhenDialog(Form_EdycjaUsera, [&] {
            auto *f = Form_EdycjaUsera;
            TypeInto(f->AdvEdit1, QStringLiteral("\"kf_q\""));
            TypeInto(f->AdvEdit5, QStringLiteral("x"));
            TypeInto(f->AdvEdit6, QStringLiteral("x"));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
            stayedOpen = f->isVisible();
            QTest::keyClick(f, Qt::Key_Escape);
        });
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(typed));
        QVERIFY(*refused);
        QVERIFY(stayedOpen);
        QVERIFY2(problem.contains(QStringLiteral("KF_Q")), qPrintable(problem));
        const QStringList names = SecUserNames();
        QVERIFY(!names.contains(QStringLiteral("KF_Q")) && !names.contains(QStringLiteral("kf_q")));
        WithTheAccountDatabase();
    }

    // With no account database: the service manager's listing and refusals,
    // as before, the flags disabled with the hint; an edit of the first name
    // still keeps every tag.
    void withoutAnAccountDatabaseAsBefore()
    {
        if (InChild())
            QSKIP("the parent's part");
        for (const QString &known : TKnownDatabases::Recent())
            TKnownDatabases::Forget(known);
        LogInAgain();
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        // Why, after the hint: the database the server's configuration names has its own accounts.
        QVERIFY2(Form1->PanelText(4).startsWith(QString::fromUtf8(NoAccountDatabaseHint)) &&
                     Form1->PanelText(4).contains(QStringLiteral("własną bazę kont")),
                 qPrintable(Form1->PanelText(4)));
        QVERIFY(!GridColumn(Form1->SG1, 0).contains(QStringLiteral("T_INACT")));
        for (int col : {6, 7, 8})
            QVERIFY(Form1->SG1->isColumnHidden(col));
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user T_TAGS tags (DZIAL = 'kadry', PIETRO = '2')"));
        EditAccount(QStringLiteral("T_TAGS"), [](TForm_EdycjaUsera *f) {
            QVERIFY(!f->cbxAktywne->isEnabled() && !f->cbxAdmin->isEnabled() && !f->tblZnaczniki->isEnabled());
            QCOMPARE(f->lblBezBazyKont->text(), QString::fromUtf8(NoAccountDatabaseHint));
            Retype(f->AdvEdit2, QStringLiteral("Bez bazy"));
        });
        QCOMPARE(SecUser(QStringLiteral("T_TAGS")), QStringLiteral("T_TAGS|Bez bazy|TRUE|FALSE"));
        QVERIFY(SecTags(QStringLiteral("T_TAGS")).contains(QStringLiteral("DZIAL=kadry")));
        QVERIFY(SecTags(QStringLiteral("T_TAGS")).contains(QStringLiteral("PIETRO=2")));
        QVERIFY(!SecTags(QStringLiteral("T_TAGS")).join(' ').contains(QStringLiteral("uid")));

        // Added through the service manager, an account gets no tag at all:
        // no user ID or group ID goes with the request.
        auto added = WhenEditorAdds(QStringLiteral("kf_new"), QStringLiteral("Nowy"));
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(added));
        QCOMPARE(SecUser(QStringLiteral("KF_NEW")), QStringLiteral("KF_NEW|Nowy|TRUE|FALSE"));
        QCOMPARE(SecTags(QStringLiteral("KF_NEW")), QStringList());

        // A lower-case account is refused before the service manager is asked, as before.
        DropUserIfExists(QStringLiteral("jan"));
        Connection(FlagsDatabase()).Exec(QStringLiteral("create user \"jan\" password 'x'"));
        Form1->LoadUserList();
        ActivateMainWindow();
        QVERIFY(SelectAccount(QStringLiteral("jan")) > 0);
        ErrorBoxes errors;
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(QTest::qWaitFor([&] { return !errors.Texts.isEmpty(); }));
        QVERIFY2(errors.Texts.join(' ').contains(QStringLiteral("małymi literami")), qPrintable(errors.Texts.join(' ')));
        QCOMPARE(SecUser(QStringLiteral("jan")), QStringLiteral("jan|<null>|TRUE|FALSE"));
        QCOMPARE(SecUser(QStringLiteral("JAN")), QStringLiteral("JAN|Duży|TRUE|FALSE"));
    }

    // With no account database in the main window, the privileges window
    // reads the accounts through its own attachment: the inactive account's
    // grant is its own, not a leftover; nothing offers to revoke it, the
    // audit calls it an account, and nothing is revoked.
    void withoutAnAccountDatabaseThePrivilegesWindowSeesInactiveAccounts()
    {
        if (InChild())
            QSKIP("the parent's part");
        WithoutAccountDatabase();
        Connection(FlagsDatabase()).Exec(QStringLiteral("alter user T_TAGS set firstname 'Bez bazy'"));
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QVERIFY(!GridColumn(Form1->SG1, 0).contains(QStringLiteral("T_INACT")));
        QCOMPARE(SecUser(QStringLiteral("T_INACT")), QStringLiteral("T_INACT|<null>|FALSE|FALSE"));
        const QStringList records = PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT"));
        QCOMPARE(records, QStringList{QStringLiteral("KF_T|S|0|<null>|SYSDBA|8|0")});
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(FlagsDatabase());
            BackInPrivilegesWindow();
            QVERIFY(f->Session().IBDatabase1.Connected());
            QVERIFY(!f->lblBezKontNieaktywnych->isVisible());
            // Read here, only names and active flags come: T_TAGS has a
            // first name and tags on the server, none in the window.
            const auto tagged = std::find_if(f->Accounts().begin(), f->Accounts().end(),
                                             [](const TAccount &a) { return a.UserName == QLatin1String("T_TAGS"); });
            QVERIFY(tagged != f->Accounts().end());
            QVERIFY(!SecTags(QStringLiteral("T_TAGS")).isEmpty());
            QVERIFY(SecUser(QStringLiteral("T_TAGS")).startsWith(QStringLiteral("T_TAGS|Bez bazy|")));
            QVERIFY(tagged->Tags.empty());
            QVERIFY(tagged->FirstName.isEmpty());
            TAdvStringGrid *grid = f->SG1;
            QCOMPARE(GridColumn(grid, 0).count(QStringLiteral("T_INACT")), 1);
            const int row = static_cast<int>(GridColumn(grid, 0).indexOf(QStringLiteral("T_INACT"))) + 1;
            grid->SetRow(row);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Account);
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
            const QString said = Accessible(grid, 0, row);
            QVERIFY2(said.contains(QStringLiteral("konto nieaktywne")) && !said.contains(QStringLiteral("brak konta")),
                     qPrintable(said));
            const int table = MatrixRow(QStringLiteral("KF_T"));
            QVERIFY(table > 0);
            QVERIFY2(MatrixRows().contains(QStringLiteral("KF_T:0----")), qPrintable(MatrixRows().join(' ')));

            // "Kto ma dostęp…" on KF_T: T_INACT is an account there too, one that cannot log in.
            QString audited;
            auto viewed = WhenModal([&audited](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                const int at = static_cast<int>(GridColumn(view->SGD, 0).indexOf(QStringLiteral("T_INACT (nieaktywne)"))) + 1;
                audited = at > 0 ? Accessible(view->SGD, 0, at) : QStringLiteral("no row");
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            ClickMatrixCell(1, table);
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QVERIFY2(audited == QStringLiteral("T_INACT (nieaktywne) (konto nieaktywne: nie może się zalogować, więc z "
                                               "tego nie korzysta)"),
                     qPrintable(audited));
            QVERIFY(!f->Session().ChangesPending());

            // F5 reads the accounts again: one made meanwhile, inactive,
            // holds its grant as an account.
            Connection(FlagsDatabase()).Exec(QStringLiteral("create user KF_LATER password 'x' inactive"));
            Connection(FlagsDatabase()).Exec(QStringLiteral("grant select on KF_T to user KF_LATER"));
            BackInPrivilegesWindow();
            QTest::keyClick(f->SG2, Qt::Key_F5);
            const int later = static_cast<int>(GridColumn(grid, 0).indexOf(QStringLiteral("KF_LATER"))) + 1;
            QVERIFY(later > 0);
            QVERIFY2(Accessible(grid, 0, later).contains(QStringLiteral("konto nieaktywne")),
                     qPrintable(Accessible(grid, 0, later)));
        });
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT")), records);
        QCOMPARE(SecUser(QStringLiteral("T_INACT")), QStringLiteral("T_INACT|<null>|FALSE|FALSE"));

        // A database with a security database of its own: its SEC$USERS is
        // the list of who can use it. Its own account, which logs in there and
        // reads its table, holds its grant as an account; the server's
        // T_INACT has no account there, so its grant is left over.
        Connection other(foreign);
        other.Exec(QStringLiteral("create table KF_F (ID int)"));
        other.Exec(QStringLiteral("create user KF_FOREIGN_U password 'x'"));
        other.Exec(QStringLiteral("grant select on KF_F to user KF_FOREIGN_U"));
        other.Exec(QStringLiteral("grant select on KF_F to user T_INACT"));
        QCOMPARE(IsqlColumn(foreign, QStringLiteral("SEC$USER_NAME"),
                            QStringLiteral("from SEC$USERS where SEC$USER_NAME = 'KF_FOREIGN_U'")),
                 QStringList{QStringLiteral("KF_FOREIGN_U")});
        QCOMPARE(IsqlColumn(foreign, QStringLiteral("MON$SEC_DATABASE"), QStringLiteral("from MON$DATABASE")),
                 QStringList{QStringLiteral("Self")});
        int code = -1;
        const QByteArray read = RunIsqlScript(
            foreign, "connect 'localhost:kf_foreign' user KF_FOREIGN_U password 'x';\nselect count(*) from KF_F;\n", &code);
        QVERIFY2(code == 0, read.constData());
        const QStringList foreignRecords = PrivilegeRecords(foreign, QStringLiteral("KF_FOREIGN_U"));
        QCOMPARE(foreignRecords, QStringList{QStringLiteral("KF_F|S|0|<null>|SYSDBA|8|0")});
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [this] {
            auto *f = Form_Uprawnienia;
            f->ChooseKnownDatabase(foreign);
            QVERIFY(f->Session().IBDatabase1.Connected());
            QVERIFY(!f->lblBezKontNieaktywnych->isVisible());
            const int own = static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("KF_FOREIGN_U"))) + 1;
            QVERIFY(own > 0);
            f->SG1->SetRow(own);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Account);
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
            QVERIFY2(!Accessible(f->SG1, 0, own).contains(QStringLiteral("brak konta")),
                     qPrintable(Accessible(f->SG1, 0, own)));
            const int row = static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("T_INACT"))) + 1;
            QVERIFY(row > 0);
            f->SG1->SetRow(row);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Leftover);
        });
        QCOMPARE(PrivilegeRecords(foreign, QStringLiteral("KF_FOREIGN_U")), foreignRecords);
        for (const QString &known : TKnownDatabases::Recent())
            TKnownDatabases::Forget(known);
    }

    // Without an account database the listing hides inactive accounts, so
    // "Dodaj" with such a name cannot know it is taken: the warning says the
    // records may be that account's, "Najpierw odbierz wszystko" is rolled
    // back when the server refuses the name, and the refusal says the
    // account exists instead of naming the server's key.
    void addingAnUnseenInactiveNameRevokesNothing()
    {
        if (InChild())
            QSKIP("the parent's part");
        WithoutAccountDatabase();
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        TKnownDatabases::Remember(FlagsDatabase());
        const QStringList records = PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT"));
        QVERIFY(!records.isEmpty());
        QString warned;
        auto asked = AnswerWith(QStringLiteral("Najpierw odbierz wszystko"), &warned);
        ErrorBoxes errors;
        auto added = WhenEditorAdds(QStringLiteral("t_inact"));
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(added));
        QVERIFY(WaitFor(asked, 30000));
        QVERIFY(QTest::qWaitFor([&] { return !errors.Texts.isEmpty(); }, 20000));
        TKnownDatabases::Forget(FlagsDatabase());
        QVERIFY2(warned.contains(QStringLiteral("należy do konta nieaktywnego")), qPrintable(warned));
        const QString refused = errors.Texts.join(' ');
        QVERIFY2(refused.contains(QStringLiteral("Konto T_INACT już istnieje na serwerze")) &&
                     !refused.contains(QStringLiteral("INTEG_")),
                 qPrintable(refused));
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT")), records);
        QCOMPARE(SecUser(QStringLiteral("T_INACT")), QStringLiteral("T_INACT|<null>|FALSE|FALSE"));
    }

    // A login that is neither SYSDBA nor an administrator sees only its own
    // row in SEC$USERS and in the service manager's listing: no database
    // serves it as the account database, and in the privileges window no
    // other grantee is called left over: not SYSDBA, not the active account
    // it granted to, not the inactive one. Nothing offers to revoke their
    // grants, the audit does not call them accountless, nothing is revoked.
    void aLoginThatSeesOnlyItselfJudgesNoNameLeftOver()
    {
        if (InChild())
            QSKIP("the parent's part");
        int code = -1;
        const QByteArray granted = RunIsqlScript(FlagsDatabase(),
                                                 "connect 'localhost:" + FlagsDatabase().toUtf8() +
                                                     "' user KF_PR_U password 'x';\n"
                                                     "grant select on KF_T to user KF_PR_OTHER;\ncommit;\n"
                                                     "select '#' || count(*) from SEC$USERS;\n",
                                                 &code);
        // What the server shows this login: its own row alone.
        QVERIFY2(code == 0 && granted.contains("#1"), granted.constData());
        QVERIFY(SecUserNames().size() > 3);
        const QStringList other = PrivilegeRecords(FlagsDatabase(), QStringLiteral("KF_PR_OTHER"));
        QCOMPARE(other, QStringList{QStringLiteral("KF_T|S|0|<null>|KF_PR_U|8|0")});
        const QStringList inactive = PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT"));
        const QStringList all = AllGranteeRecords(FlagsDatabase());

        TKnownDatabases::Remember(FlagsDatabase());
        ShowDetached();
        // Typed quoted, as the server keeps it: the main window's login text then
        // differs from the name the listing gives, and must not make it whole.
        LoginThroughDialog(QStringLiteral("\"KF_PR_U\""), QStringLiteral("x"));
        QVERIFY(Form1->IBSecurityService1.Active());
        QCOMPARE(GridColumn(Form1->SG1, 0), QStringList{QStringLiteral("KF_PR_U")});
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        QVERIFY2(Form1->PanelText(4).contains(QStringLiteral("tylko własne konto")), qPrintable(Form1->PanelText(4)));

        InPrivilegesWindow(QStringLiteral("KF_PR_U"), [] {
            auto *f = Form_Uprawnienia;
            f->ChooseKnownDatabase(FlagsDatabase());
            QVERIFY(f->Session().IBDatabase1.Connected());
            QVERIFY(f->lblBezKontNieaktywnych->isVisible());
            TAdvStringGrid *grid = f->SG1;
            for (const QString &name :
                 {QStringLiteral("SYSDBA"), QStringLiteral("KF_PR_OTHER"), QStringLiteral("T_INACT")}) {
                const int row = static_cast<int>(GridColumn(grid, 0).indexOf(name)) + 1;
                QVERIFY2(row > 0, qPrintable(name));
                grid->SetRow(row);
                QVERIFY2(f->Selected().Kind != TGranteeKind::Leftover, qPrintable(name));
                QVERIFY2(!f->aOdbierzWszystko->isEnabled(), qPrintable(name));
                const QString said = Accessible(grid, 0, row);
                QVERIFY2(said.contains(QStringLiteral("konta nie widać z tego loginu")) &&
                             !said.contains(QStringLiteral("brak konta")),
                         qPrintable(said));
            }
            // "Odbierz wszystko" pressed anyway does nothing.
            f->aOdbierzWszystko->trigger();
            QVERIFY(!f->Session().ChangesPending());

            // "Kto ma dostęp…" on KF_T: nobody is said to have no account.
            const int table = MatrixRow(QStringLiteral("KF_T"));
            QVERIFY(table > 0);
            QStringList audited;
            auto viewed = WhenModal([&audited](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                for (int r = 1; r < view->SGD->RowCount(); ++r)
                    audited << Accessible(view->SGD, 0, r);
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            ClickMatrixCell(1, table);
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QVERIFY2(audited.join(' ').contains(QStringLiteral("KF_PR_OTHER")), qPrintable(audited.join(QStringLiteral(" | "))));
            QVERIFY2(!audited.join(' ').contains(QStringLiteral("brak konta")), qPrintable(audited.join(QStringLiteral(" | "))));
        });
        QCOMPARE(AllGranteeRecords(FlagsDatabase()), all);
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("KF_PR_OTHER")), other);
        QCOMPARE(PrivilegeRecords(FlagsDatabase(), QStringLiteral("T_INACT")), inactive);
        TKnownDatabases::Forget(FlagsDatabase());
        LogInAgain();
    }

    // As a desktop user who is not root: the account database is found and
    // the grid lists the inactive account.
    void asADesktopUserWhoIsNotRoot()
    {
        if (InChild())
            QSKIP("the parent's part");
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("KANDRELL_CHILD_FLAGS"), FlagsDatabase());
        extra.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QByteArray output;
        QVERIFY2(RunThisTestWithoutRoot({QStringLiteral("childWithoutRoot")}, extra,
                                        "PASS   : AccountFlagsTest::childWithoutRoot", &output),
                 output.constData());
    }
    void childWithoutRoot()
    {
        if (!InChild())
            QSKIP("run by asADesktopUserWhoIsNotRoot");
        QVERIFY(geteuid() != 0 || getuid() != 0);
        TKnownDatabases::Remember(qEnvironmentVariable("KANDRELL_CHILD_FLAGS"));
        StartAndLogIn();
        QCOMPARE(Form1->Accounts->AccountDatabase(),
                 QStringLiteral("localhost:") + qEnvironmentVariable("KANDRELL_CHILD_FLAGS"));
        const int row = SelectAccount(QStringLiteral("T_INACT"));
        QVERIFY(row > 0);
        QCOMPARE(Form1->SG1->Cells(6, row), QStringLiteral("nie"));

        // With no account database, the privileges window still reads the
        // accounts through its own attachment: T_INACT's grant is its own.
        TKnownDatabases::Forget(qEnvironmentVariable("KANDRELL_CHILD_FLAGS"));
        LogInAgain();
        QVERIFY(Form1->Accounts->AccountDatabase().isEmpty());
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [] {
            auto *f = Form_Uprawnienia;
            f->ChooseKnownDatabase(qEnvironmentVariable("KANDRELL_CHILD_FLAGS"));
            QVERIFY(f->Session().IBDatabase1.Connected());
            const int inactive = static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("T_INACT"))) + 1;
            QVERIFY(inactive > 0);
            f->SG1->SetRow(inactive);
            QCOMPARE(f->Selected().Kind, TGranteeKind::Account);
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
        });
    }
};

KANDRELL_GUI_TEST_MAIN(AccountFlagsTest)
#include "tst_accountflags.moc"
