// Who can reach one object: an account that reaches a table three ways
// (its own grant, PUBLIC and a role), the owner, a role, a name without an
// account and the holders of RDB$ADMIN; toggles there run in the window's
// transaction and reach the server. The oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "accounts/Unit_DostepKonta.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QLabel>
#include <QProcess>
#include <QPushButton>

using namespace fbtest;

namespace {

// Server-wide account names shared by the test functions below. KA_EWA is the grantee with several
// routes, KA_BOSS is a grantor and RDB$ADMIN holder, KA_BOB reaches objects only through others,
// and KA_OWNER creates one database. KA_GONE is spelled out where it is used because it must stay
// a name with no account behind it.
const QString Ewa = QStringLiteral("KA_EWA");
const QString Boss = QStringLiteral("KA_BOSS");
const QString Bob = QStringLiteral("KA_BOB");
const QString Owner = QStringLiteral("KA_OWNER");

} // namespace

// Qt Test runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase. They share the four accounts, the login and dbPath. Only the last two tests use
// dbPath: the first of them revokes grants on SALARY for good, and the second looks only at PAYDAY
// and the role, which those revokes leave alone. A new test that needs SALARY's original grants
// should come before them or build its own database, as the other tests do.
class AuditTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        DropUserIfExists(QStringLiteral("KA_GONE")); // it must have no account
        CreateUser(Ewa, QStringLiteral("e"));
        CreateUser(Boss, QStringLiteral("b"));
        CreateUser(Bob, QStringLiteral("b"));
        CreateUser(Owner, QStringLiteral("o"));
        // The grants give each kind of holder something to show on SALARY. KA_EWA has SELECT three
        // ways (her own grant made by KA_BOSS, PUBLIC and KA_KADRY) but UPDATE through the role
        // alone. KA_GONE's DELETE is a leftover for a name without an account. PAYDAY is reachable
        // for KA_EWA through KA_KADRY only. Expected texts and records further down depend on
        // these exact statements, including who granted what.
        dbPath = CreateDatabase(QStringLiteral("audit.fdb"),
                                {QStringLiteral("create table SALARY (id int, amount int)"),
                                 QStringLiteral("create table OTHER (id int)"),
                                 QStringLiteral("create procedure PAYDAY as begin end"),
                                 QStringLiteral("create role KA_KADRY"),
                                 QStringLiteral("grant select on SALARY to KA_EWA granted by KA_BOSS"),
                                 QStringLiteral("grant select on SALARY to PUBLIC"),
                                 QStringLiteral("grant select, update on SALARY to role KA_KADRY"),
                                 QStringLiteral("grant KA_KADRY to KA_EWA"), QStringLiteral("grant RDB$ADMIN to KA_BOSS"),
                                 QStringLiteral("grant delete on SALARY to KA_GONE"),
                                 QStringLiteral("grant execute on procedure PAYDAY to role KA_KADRY")});
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        // Accounts belong to the server and not to the test databases, so they would outlive the
        // run and meet the next one's CreateUser.
        DropUserIfExists(Ewa);
        DropUserIfExists(Boss);
        DropUserIfExists(Bob);
        DropUserIfExists(Owner);
    }

    // A table's trigger is a route for the events it fires on only, as
    // RDB$TRIGGER_TYPE says (one event, or several); a view that reads the
    // table with no record of its own is said to be one.
    void triggersAreRoutesForTheirOwnEvents()
    {
        const QString upd = QStringLiteral("KA_U_UPD"), ins = QStringLiteral("KA_U_INS");
        CreateUser(upd, QStringLiteral("u"));
        CreateUser(ins, QStringLiteral("i"));
        // Each account holds a different mix of events on the two tables: KA_U_UPD may update
        // both, KA_U_INS may insert into both and delete from T3. Neither has a grant on LOG, so
        // whatever they reach there comes through a trigger. V_LOG reads LOG but is given no grant
        // at all.
        const QString db = CreateDatabase(
            QStringLiteral("audit-triggers.fdb"),
            {QStringLiteral("create table LOG (msg varchar(20))"), QStringLiteral("create table T2 (id int)"),
             QStringLiteral("create table T3 (id int)"),
             QStringLiteral("create trigger TR_INS for T2 after insert as begin insert into LOG values ('i'); end"),
             QStringLiteral("create trigger TR_UD for T3 after update or delete as begin insert into LOG values ('ud'); end"),
             QStringLiteral("grant insert on LOG to trigger TR_INS"), QStringLiteral("grant insert on LOG to trigger TR_UD"),
             QStringLiteral("grant update, select on T2 to KA_U_UPD"), QStringLiteral("grant update on T3 to KA_U_UPD"),
             QStringLiteral("grant insert on T2 to KA_U_INS"), QStringLiteral("grant insert, delete on T3 to KA_U_INS"),
             QStringLiteral("create view V_LOG as select msg from LOG")});
        // Ordered by number, 2 is TR_INS with its single event and 28 is TR_UD, which keeps UPDATE
        // and DELETE together in one value. This pins down what the server stores before the
        // window's reading of it is tested.
        QCOMPARE(IsqlColumn(db, QStringLiteral("RDB$TRIGGER_TYPE"),
                            QStringLiteral("from RDB$TRIGGERS where RDB$TRIGGER_NAME in ('TR_INS', 'TR_UD') order by 1")),
                 (QStringList{"2", "28"}));
        // V_LOG must hold no record as a grantee. Otherwise its line in the audit could come from
        // a grant, and the check on its wording further down would prove nothing about views found
        // by their definition.
        QCOMPARE(PrivilegeRecords(db, QStringLiteral("V_LOG")), QStringList());
        // The two accounts were created after the login in initTestCase, so the list is loaded
        // again before the window opens.
        Form1->LoadUserList();
        QStringList names, routes;
        InPrivilegesWindow(Ewa, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(db);
            BackInPrivilegesWindow();
            ClickMatrixCell(1, MatrixRow(QStringLiteral("LOG")));
            // The handler is set up before F4 because the audit window is modal: it has to be read
            // and closed from inside while it is open. Returning false says that the widget was
            // not the awaited window. The handler only collects values and closes the window, and
            // the comparisons follow once both windows are done.
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                for (int row = 1; row < view->SGD->RowCount(); ++row) {
                    names << view->SGD->Cells(0, row);
                    // Only rows that begin with SYSDBA are left out, which is the owner's own line
                    // at the top. The indented SYSDBA rows start with the arrow prefix and stay,
                    // because one of the expected texts is about them. It also makes the first
                    // collected text that of the V_LOG line.
                    if (!view->SGD->Cells(0, row).startsWith(QStringLiteral("SYSDBA")))
                        routes << Accessible(view->SGD, 0, row);
                }
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // KA_U_UPD's UPDATE of T2 never fires TR_INS; SYSDBA, the tables' owner, fires both.
        QCOMPARE(names, (QStringList{"SYSDBA", "widok V_LOG", "   ↳ SYSDBA", "wyzwalacz TR_INS", "   ↳ KA_U_INS",
                                     "   ↳ SYSDBA", "wyzwalacz TR_UD", "   ↳ KA_U_INS", "   ↳ KA_U_UPD", "   ↳ SYSDBA"}));
        const QString all = routes.join('\n');
        // Each text names only the events that the account's rights and the trigger have in
        // common. KA_U_INS holds INSERT and DELETE on T3, but TR_UD fires on UPDATE and DELETE, so
        // DELETE alone is left. KA_U_UPD is left with UPDATE in the same way, and the owner SYSDBA
        // gets both.
        for (const char *part : {"KA_U_INS (konto, sięga do obiektu przez: wyzwalacz TR_INS (INSERT))",
                                 "KA_U_INS (konto, sięga do obiektu przez: wyzwalacz TR_UD (DELETE))",
                                 "KA_U_UPD (konto, sięga do obiektu przez: wyzwalacz TR_UD (UPDATE))",
                                 "SYSDBA (konto, sięga do obiektu przez: wyzwalacz TR_UD (DELETE, UPDATE))"})
            QVERIFY2(all.contains(QString::fromUtf8(part)), qPrintable(all + " / " + part));
        QVERIFY2(routes.first().contains(QStringLiteral("czyta ten obiekt w swojej definicji, bez żadnego nadania")),
                 qPrintable(routes.first()));
        DropUserIfExists(upd);
        DropUserIfExists(ins);
    }

    // An inactive account cannot log in: the audit marks it where it reaches
    // the object, the first line counts no inactive RDB$ADMIN holder among
    // those who can, and "Dostęp konta…" says it of what the account holds.
    void inactiveAccountsAreMarkedAsUnableToLogIn()
    {
        const QString foo = QStringLiteral("KA_Q23_FOO"), bar = QStringLiteral("KA_Q23_BAR");
        // Dropping first clears accounts that an earlier, interrupted run may have left, since
        // creating an existing user would fail. The statement goes to the accounts database
        // directly because the accounts have to be created inactive.
        for (const QString &name : {foo, bar}) {
            DropUserIfExists(name);
            Connection(AccountsDatabase()).Exec(QStringLiteral("create user %1 password 'x' inactive").arg(name));
        }
        // Confirms with the server that an inactive account is refused, so that the wording
        // expected from the windows rests on a fact and not on the flag alone.
        QVERIFY(!CanLogIn(bar, QStringLiteral("x")));
        const QString db = CreateDatabase(QStringLiteral("audit-inactive.fdb"),
                                          {QStringLiteral("create table Q23 (id int)"),
                                           QStringLiteral("grant select on Q23 to KA_Q23_BAR"),
                                           QStringLiteral("grant RDB$ADMIN to KA_Q23_FOO"),
                                           QStringLiteral("grant RDB$ADMIN to KA_BOSS")});
        // The server accepts a grant to an inactive account and stores an ordinary record for it.
        // Nothing in the record tells of the inactivity, so the audit has to learn it from the
        // account.
        QCOMPARE(PrivilegeRecords(db, bar), QStringList{"Q23|S|0|<null>|SYSDBA|8|0"});
        Form1->LoadUserList();
        InPrivilegesWindow(Ewa, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(db);
            BackInPrivilegesWindow();
            ClickMatrixCell(1, MatrixRow(QStringLiteral("Q23")));
            bool seen = false;
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                // On failure QVERIFY2 does a plain return, which a lambda returning bool cannot
                // contain. The inner void lambda takes that return, so a failed check leaves only
                // the inner part and the window is still closed below. Without that the modal
                // window would stay open and block the test. The seen flag, checked later, shows
                // that the checks were reached at all.
                [&] {
                    seen = true;
                    const QString info = view->lblInfo->text();
                    // The full stop is part of the match and makes KA_BOSS the whole list. If
                    // KA_Q23_FOO were counted among the active holders, before or after KA_BOSS,
                    // the text would differ. It has to appear in the separate sentence checked
                    // next.
                    QVERIFY2(info.contains(QStringLiteral("RDB$ADMIN mają: KA_BOSS.")), qPrintable(info));
                    QVERIFY2(info.contains(QStringLiteral("Mają ją też konta nieaktywne, które nie mogą się zalogować: "
                                                          "KA_Q23_FOO.")),
                             qPrintable(info));
                    // GridColumn leaves out the heading row, so index 0 is grid row 1. A missing
                    // name gives -1 and therefore 0, the heading row, which is why the check is
                    // for a row above 0. The same conversion is used wherever a row is looked up
                    // by name in this class.
                    const int row = static_cast<int>(GridColumn(view->SGD, 0).indexOf(bar + QStringLiteral(" (nieaktywne)"))) + 1;
                    QVERIFY2(row > 0, qPrintable(GridColumn(view->SGD, 0).join('|')));
                    QVERIFY2(Accessible(view->SGD, 0, row).contains(QStringLiteral("nie może się zalogować")),
                             qPrintable(Accessible(view->SGD, 0, row)));
                }();
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QVERIFY(seen);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });

        // With an account database the main window lists the inactive account.
        TKnownDatabases::Remember(db);
        ShowDetached();
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        ActivateMainWindow();
        // The action below works on the account selected in the main window, so the selection has
        // to come first.
        QVERIFY2(SelectAccount(bar) > 0, qPrintable(GridColumn(Form1->SG1, 0).join('|')));
        QString said, info;
        auto viewed = WhenModal([&](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            info = view->lblInfo->text();
            // The row is found by the database's path, as other known databases may be listed too.
            // If it is missing, said stays empty and the startsWith check fails.
            for (int row = 1; row < view->SGK->RowCount(); ++row)
                if (view->SGK->Cells(0, row) == db)
                    said = view->SGK->Cells(2, row);
            QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
            return true;
        });
        Form1->aDostepKonta->trigger();
        QVERIFY(WaitFor(viewed, 30000));
        // The known-database entry is removed and the login repeated before the texts are checked,
        // because a failed check leaves the function at once and would carry this state into the
        // tests that follow.
        TKnownDatabases::Forget(db);
        ShowDetached();
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        QVERIFY2(info.contains(QStringLiteral("Konto jest nieaktywne: nie może się zalogować")), qPrintable(info));
        QVERIFY2(said.startsWith(QStringLiteral("konto nieaktywne, nie może się zalogować; ma: ")) &&
                     said.contains(QStringLiteral("Q23")),
                 qPrintable(said));
        for (const QString &name : {foo, bar})
            DropUserIfExists(name);
    }

    // A role's grant on one column, and PUBLIC's on another, never claim the
    // whole table: the faint ball carries the wedge and the words name the column.
    void aColumnGrantThroughARoleClaimsNoMore()
    {
        const QString senior = QStringLiteral("KA_SENIOR");
        CreateUser(senior, QStringLiteral("s"));
        // UPDATE comes from a role on one column, REFERENCES from PUBLIC on another, and INSERT
        // from PUBLIC on the whole table. INSERT is the contrast: it shows that the column wording
        // appears only where the grant is limited to columns.
        const QString db = CreateDatabase(
            QStringLiteral("audit-columns.fdb"),
            {QStringLiteral("create table Q06_TEST (ID int, FLD_FOR_SENIORS int, OTHER_FLD int)"),
             QStringLiteral("create role KA_SENIORS"),
             QStringLiteral("grant update (FLD_FOR_SENIORS) on Q06_TEST to role KA_SENIORS"),
             QStringLiteral("grant KA_SENIORS to KA_SENIOR"),
             QStringLiteral("grant references (OTHER_FLD) on Q06_TEST to PUBLIC"),
             QStringLiteral("grant insert on Q06_TEST to PUBLIC")});
        // The fourth field holds the column, where a grant on a whole table has <null>. This shows
        // that the server kept the limit which the matrix has to pass on.
        QCOMPARE(PrivilegeRecords(db, QStringLiteral("KA_SENIORS")),
                 QStringList{"Q06_TEST|U|0|FLD_FOR_SENIORS|SYSDBA|13|0"});
        Form1->LoadUserList();
        InPrivilegesWindow(senior, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(db);
            BackInPrivilegesWindow();
            QCOMPARE(f->Selected().Name, senior);
            const int row = MatrixRow(QStringLiteral("Q06_TEST"));
            QVERIFY(row > 0);
            // The matrix columns run Select 1, Insert 2, Update 3, Delete 4, References 5. Access
            // through the role carries the condition that the account connects with that role.
            // Access through PUBLIC has no such condition, so the two texts after this one end
            // without it.
            QCOMPARE(Accessible(f->SG2, 3, row),
                     QStringLiteral("Update: nie nadane; przez rolę KA_SENIORS tylko na kolumnach FLD_FOR_SENIORS "
                                    "(działa, gdy konto połączy się z tą rolą)"));
            QCOMPARE(Accessible(f->SG2, 5, row),
                     QStringLiteral("References: nie nadane; przez PUBLIC tylko na kolumnach OTHER_FLD"));
            QCOMPARE(Accessible(f->SG2, 2, row), QStringLiteral("Insert: nie nadane; przez PUBLIC"));
            // The drawn state is checked apart from the words, since the two could drift apart:
            // InheritedOnColumns for the two limited privileges, plain Inherited for INSERT.
            QCOMPARE(f->Access().Look(row, 3), TCellLook::InheritedOnColumns);
            QCOMPARE(f->Access().Look(row, 5), TCellLook::InheritedOnColumns);
            QCOMPARE(f->Access().Look(row, 2), TCellLook::Inherited);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        DropUserIfExists(senior);
    }

    // Access that no record on the object shows: through a procedure and a
    // view, as the database's owner, and through a role PUBLIC holds. The
    // audit names each, the matrix says where BOB's SELECT comes from, and
    // dropping the role says that every account holds it.
    void accessNoRecordOnTheObjectShows()
    {
        // KA_BOB gets no grant on SECRET itself. He reads it by running GETS, which holds SELECT,
        // by selecting from VS, and through KA_R1, which PUBLIC holds. KA_OWNER creates the
        // database with his own password and is named in none of the grants, so only the ownership
        // of the database can bring him into the audit.
        const QString path = CreateDatabase(
            QStringLiteral("audit-hidden.fdb"),
            {QStringLiteral("create table SECRET (id int)"), QStringLiteral("create view VS as select id from SECRET"),
             QStringLiteral("create procedure GETS returns (id int) as begin for select id from SECRET into id do "
                            "suspend; end"),
             QStringLiteral("create role KA_R1"), QStringLiteral("grant select on SECRET to procedure GETS"),
             QStringLiteral("grant execute on procedure GETS to user KA_BOB"),
             QStringLiteral("grant select on VS to user KA_BOB"), QStringLiteral("grant select on SECRET to role KA_R1"),
             QStringLiteral("grant KA_R1 to public")},
            Owner, QStringLiteral("o"));
        QCOMPARE(IsqlColumn(path, QStringLiteral("MON$OWNER"), QStringLiteral("from MON$DATABASE")), QStringList{Owner});
        InPrivilegesWindow(Bob, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(path);
            BackInPrivilegesWindow();
            const int secret = MatrixRow(QStringLiteral("SECRET"));
            // The matrix names the role together with PUBLIC, because the membership is PUBLIC's
            // and not KA_BOB's own. The condition about connecting with the role still applies,
            // since holding a role is not the same as using it.
            QCOMPARE(Accessible(f->SG2, 1, secret),
                     QStringLiteral("Select: nie nadane; przez PUBLIC i rolę KA_R1: każde konto ma tę rolę (działa, gdy "
                                    "połączy się z tą rolą)"));
            ClickMatrixCell(1, secret);
            QString info, publicSelect, route;
            QStringList names;
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                info = view->lblInfo->text();
                names = GridColumn(view->SGD, 0);
                const int publicRow = static_cast<int>(names.indexOf(QStringLiteral("PUBLIC"))) + 1;
                publicSelect = publicRow > 0 ? Accessible(view->SGD, 1, publicRow) : QString();
                // A route's line is followed by indented lines for those who can use it. GETS is
                // the seventh name, index 6, so its line is row 7 and KA_BOB's is row 8, which is
                // the routeRow + 1 read here.
                const int routeRow = static_cast<int>(names.indexOf(QStringLiteral("procedura GETS"))) + 1;
                route = routeRow > 0 ? Accessible(view->SGD, 0, routeRow + 1) : QString();
                // Rows of access through an object change nothing when toggled.
                if (routeRow > 0) {
                    // Space is the key that toggles a privilege in this grid, as the SALARY test
                    // shows. On a route's line it must do nothing, which the empty list of pending
                    // statements confirms after the window has closed.
                    view->SGD->setFocus();
                    view->SGD->SetRow(routeRow);
                    view->SGD->SetCol(1);
                    QTest::keyClick(view->SGD, Qt::Key_Space);
                }
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QVERIFY2(info.contains(QStringLiteral("właściciel bazy (KA_OWNER)")), qPrintable(info));
            // SYSDBA made the objects and owns them; KA_OWNER made the database.
            QCOMPARE(names.join('/'), (QStringList{"SYSDBA", "PUBLIC", "KA_R1", "widok VS", QStringLiteral("   ↳ ") + Bob,
                                         QStringLiteral("   ↳ SYSDBA"), "procedura GETS",
                                         QStringLiteral("   ↳ ") + Bob, QStringLiteral("   ↳ SYSDBA")}).join('/'));
            QVERIFY2(publicSelect.contains(QStringLiteral("przez rolę KA_R1")), qPrintable(publicSelect));
            QVERIFY2(route.contains(QStringLiteral("procedura GETS (EXECUTE)")), qPrintable(route));
            QCOMPARE(f->Session().PendingStatements(), QStringList());

            // Dropping the role: PUBLIC is named, not counted as an account.
            const int role = static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("KA_R1"))) + 1;
            QVERIFY(role > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, role).center());
            QString question;
            // The question is answered No, so the role is kept and only the wording is examined.
            // As with the modal windows, the answer has to be prepared before the click that
            // raises the question.
            auto asked = AnswerBox(QStringLiteral("Question"), QMessageBox::No, &question);
            QTest::mouseClick(f->RolePanel->btnUsunRole, Qt::LeftButton);
            QVERIFY(WaitFor(asked));
            QVERIFY2(question.contains(QStringLiteral("Konta, które ją posiadają: 0.")), qPrintable(question));
            QVERIFY2(question.contains(QStringLiteral("PUBLIC")), qPrintable(question));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // Routes followed to their end: a procedure that runs one that reads the
    // table, a view over a view over it, a view over a procedure that reads
    // it, a cycle of two procedures that may run each other, and a database
    // trigger that reads it on every connection. Each is named with the
    // chain it reaches the table by. A view over a packaged procedure that
    // has the table's name does not read the table, and is not named.
    void chainsOfRoutesAreFollowedToTheEnd()
    {
        // The routes run P2 to P1 to T for KA_EWA, V2 to V1 to T for KA_BOB, and VP to P1 to T for
        // KA_BOSS. P1 and P2 may execute each other, so a search that did not remember what it had
        // visited would never end. TRG_CONN needs its own SELECT on T: it runs at every
        // connection, and the isql login below is by an account with no right to T.
        const QString path = CreateDatabase(
            QStringLiteral("audit-chains.fdb"),
            {QStringLiteral("create table T (id int)"),
             QStringLiteral("create procedure P1 returns (n int) as begin select count(*) from T into n; suspend; end"),
             QStringLiteral("create procedure P2 returns (n int) as begin select n from P1 into n; suspend; end"),
             QStringLiteral("create view V1 as select id from T"), QStringLiteral("create view V2 as select id from V1"),
             QStringLiteral("create trigger TRG_CONN on connect as declare n int; begin select count(*) from T "
                            "into n; end"),
             QStringLiteral("grant select on T to procedure P1"),
             QStringLiteral("grant execute on procedure P1 to procedure P2"),
             QStringLiteral("grant execute on procedure P2 to procedure P1"), // a cycle
             QStringLiteral("grant execute on procedure P2 to user KA_EWA"),
             QStringLiteral("grant select on V2 to user KA_BOB"),
             QStringLiteral("grant select on T to trigger TRG_CONN"),
             QStringLiteral("create view VP as select n from P1"),
             QStringLiteral("grant select on VP to user KA_BOSS"),
             QStringLiteral("create package PK as begin procedure T returns (n int); end"),
             QStringLiteral("create package body PK as begin procedure T returns (n int) as begin n = 1; suspend; "
                            "end end"),
             QStringLiteral("create view VK as select n from PK.T"),
             QStringLiteral("grant select on VK to user KA_BOSS")});
        // The server's side: BOSS reads T's count through VP, with no record on P1 or T.
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), Boss,
                                               QStringLiteral("-password"), QStringLiteral("b"),
                                               QStringLiteral("localhost:") + path});
        // Closing the write channel gives isql the end of its input, so it finishes by itself. T
        // is empty, so the count is 0, and the 'n=' prefix makes the expected n=0 easy to tell
        // from headings and other output.
        isql.write("select 'n=' || n from VP;\n");
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        const QByteArray read = isql.readAll();
        QVERIFY2(isql.exitCode() == 0 && read.contains("n=0"), read.constData());
        QStringList names, texts;
        InPrivilegesWindow(Ewa, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(path);
            BackInPrivilegesWindow();
            // Column 0 is the object's name. The audit is about the whole object, so any cell in
            // its row will do, and other tests open it from a privilege column.
            ClickMatrixCell(0, MatrixRow(QStringLiteral("T")));
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                names = GridColumn(view->SGD, 0);
                // Grid row r goes with names[r - 1], and starting at row 1 makes texts run
                // parallel to names. The lookups below use one index for both lists.
                for (int row = 1; row <= names.size(); ++row)
                    texts << Accessible(view->SGD, 0, row);
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // The row after `route` whose text holds `reach`.
        auto under = [&](const QString &route, const QString &reach) {
            // The search stops at the first line without the arrow, so it stays among the lines of
            // one route. That matters because the same account can stand under several routes. If
            // the route is missing, at is -1, the loop does not run and the empty result fails the
            // caller's check.
            const qsizetype at = names.indexOf(route);
            for (qsizetype i = at + 1; at >= 0 && i < names.size() && names[i].startsWith(QStringLiteral("   ↳")); ++i)
                if (names[i] == QStringLiteral("   ↳ ") + reach)
                    return texts[i];
            return QString();
        };
        const QString joined = names.join('/');
        QVERIFY2(under(QStringLiteral("procedura P2"), Ewa).contains(QStringLiteral("procedura P2 → procedura P1")),
                 qPrintable(joined));
        QVERIFY2(under(QStringLiteral("widok V2"), Bob).contains(QStringLiteral("widok V2 → widok V1")),
                 qPrintable(joined));
        QVERIFY2(under(QStringLiteral("widok VP"), Boss).contains(QStringLiteral("widok VP → procedura P1")),
                 qPrintable(joined));
        QVERIFY2(!names.contains(QStringLiteral("widok VK")), qPrintable(joined));
        // The trigger fires for whoever connects, so PUBLIC stands under it in place of single
        // accounts.
        QVERIFY2(under(QStringLiteral("wyzwalacz TRG_CONN"), QStringLiteral("PUBLIC")).contains(QStringLiteral("ON CONNECT")),
                 qPrintable(joined));
        // value() returns an empty string for an index of -1, so a missing trigger line ends in a
        // failed check with a message and not in an access out of range.
        const QString trigger = texts.value(static_cast<int>(names.indexOf(QStringLiteral("wyzwalacz TRG_CONN"))));
        QVERIFY2(trigger.contains(QStringLiteral("każdego konta, które się połączy")), qPrintable(trigger));
        // Each route once, however the cycle turns.
        QCOMPARE(names.count(QStringLiteral("procedura P1")), 1);
        QCOMPARE(names.count(QStringLiteral("procedura P2")), 1);
    }

    // Follows two changes made in the audit window all the way: they appear in its grid at once,
    // wait as statements in the privileges window's session, and are then read back as records
    // from the server.
    void anAccountReachesTheTableThreeWays()
    {
        InPrivilegesWindow(Ewa, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            BackInPrivilegesWindow();
            const int salary = MatrixRow(QStringLiteral("SALARY"));
            ClickMatrixCell(2, salary);
            // The selected grantee and matrix row are remembered, because closing the audit must
            // leave the privileges window where it was.
            const int granteeRow = f->SG1->Row();
            bool seen = false;
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                [&] {
                    seen = true;
                    QCOMPARE(view->windowTitle(), QStringLiteral("Kto ma dostęp: tabela SALARY"));
                    QVERIFY(view->lblInfo->text().contains(QStringLiteral("RDB$ADMIN mają: KA_BOSS.")));
                    QVERIFY(view->lblInfo->text().contains(QStringLiteral("Właściciel: SYSDBA.")));
                    TAdvStringGrid *grid = view->SGD;
                    QCOMPARE(GridColumn(grid, 0),
                             (QStringList{Ewa, "SYSDBA", "PUBLIC", "KA_KADRY", "KA_GONE"}));
                    // Row 1 is KA_EWA. With a grant of her own, the other sources are added with
                    // "także". After that grant is revoked below, the same sources are given
                    // without the word, and SELECT is still reachable through both.
                    QCOMPARE(Accessible(grid, 1, 1),
                             QStringLiteral("Select: nadane; nadał KA_BOSS; także przez PUBLIC; także przez rolę "
                                            "KA_KADRY (działa, gdy konto połączy się z tą rolą)"));
                    QCOMPARE(Accessible(grid, 3, 1), QStringLiteral("Update: nie nadane; przez rolę KA_KADRY (działa, "
                                                                    "gdy konto połączy się z tą rolą)"));
                    QVERIFY(Accessible(grid, 0, 2).contains(QStringLiteral("właściciel")));
                    QCOMPARE(Accessible(grid, 4, 5), QStringLiteral("Delete: nadane"));
                    // The leftover's DELETE, then everything of the account's own.
                    grid->setFocus();
                    // KA_GONE is the fifth name, so row 5, and column 4 is Delete.
                    grid->SetRow(5);
                    grid->SetCol(4);
                    QTest::keyClick(grid, Qt::Key_Space);
                    // Holding nothing on the table any more, the name leaves the view.
                    QCOMPARE(GridColumn(grid, 0), (QStringList{Ewa, "SYSDBA", "PUBLIC", "KA_KADRY"}));
                    // A double click on the name takes away everything the account holds on the
                    // table by itself. It becomes one REVOKE ALL and leaves PUBLIC and the role
                    // untouched.
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 1).center());
                    QCOMPARE(Accessible(grid, 1, 1),
                             QStringLiteral("Select: nie nadane; przez PUBLIC; przez rolę KA_KADRY (działa, gdy konto "
                                            "połączy się z tą rolą)"));
                }();
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            // Created before F4 so that it is there for errors raised while the audit window is
            // open. An empty list shows that both revokes went through without a message.
            ErrorBoxes boxes;
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QCOMPARE(boxes.Texts, QStringList());
            QVERIFY(seen);
            // The order is that of the toggles. Firebird ties a grant to its grantor, so KA_EWA's
            // must be revoked in KA_BOSS's name or it would stay. KA_GONE's was made by the
            // connected SYSDBA and needs no such clause.
            QCOMPARE(f->Session().PendingStatements(),
                     (QStringList{"REVOKE DELETE ON \"SALARY\" FROM USER \"KA_GONE\"",
                                  "REVOKE ALL ON \"SALARY\" FROM USER \"KA_EWA\" GRANTED BY \"KA_BOSS\""}));
            // Back where it was.
            QCOMPARE(f->SG1->Row(), granteeRow);
            QCOMPARE(f->SG2->Row(), salary);
            // The statements are still pending here, and the records read after the window closes
            // show them carried out. This click therefore has to come before the one that ends the
            // window's use.
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // KA_EWA's membership in KA_KADRY is all that is left, so REVOKE ALL on the table did not
        // touch the role. PUBLIC's records are narrowed to SALARY because PUBLIC can hold rights
        // on other objects as well.
        QCOMPARE(PrivilegeRecords(dbPath, Ewa), (QStringList{"KA_KADRY|M|0|<null>|SYSDBA|8|13"}));
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("KA_GONE")), QStringList());
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("PUBLIC")).filter(QStringLiteral("SALARY")),
                 QStringList{"SALARY|S|0|<null>|SYSDBA|8|0"});
    }

    // A procedure's view: its one privilege, reached through a role.
    void aProcedureShowsItsOnePrivilege()
    {
        InPrivilegesWindow(Ewa, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            ClickMatrixCell(0, MatrixRow(QStringLiteral("PAYDAY")));
            QString columns, ewa;
            auto viewed = WhenModal([&](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                // The heading and the column count are joined into one value: "Execute/2" means
                // the name column and a single privilege column, with none of the table privileges
                // beside it.
                columns = view->SGD->Cells(1, 0) + '/' + QString::number(view->SGD->ColCount());
                const int row = static_cast<int>(GridColumn(view->SGD, 0).indexOf(Ewa)) + 1;
                ewa = row > 0 ? Accessible(view->SGD, 1, row) : QString();
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            // Opens the audit through the window's action, where the other tests press F4 in the
            // matrix, so both ways in are covered.
            f->aDostep->trigger();
            QVERIFY(WaitFor(viewed));
            QCOMPARE(columns, QStringLiteral("Execute/2"));
            QCOMPARE(ewa, QStringLiteral("Execute: nie nadane; przez rolę KA_KADRY (działa, gdy konto połączy się z "
                                         "tą rolą)"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output included below has to come after
// the class, in this same translation unit.
KANDRELL_GUI_TEST_MAIN(AuditTest)
#include "tst_audit.moc"
