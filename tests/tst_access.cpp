// The whole truth about an account's access on a database as real servers
// hold them: column-level grants, a second grantor, PUBLIC, a role, a
// procedure that shares the account's name, and a deleted account's grants.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>

using namespace fbtest;

namespace {

const QString Alice = QStringLiteral("KX_ALICE");
const QString Bob = QStringLiteral("KX_BOB");
const QString Zombie = QStringLiteral("KX_ZOMBIE");
const QString Same = QStringLiteral("KX_SAME");   // an account and a role of one name
const QString Mixed = QStringLiteral("KX_MIX");   // rows two grantors gave
const QString Lukasz = QString::fromUtf8("łUKASZ"); // Unicode would fold it to ŁUKASZ

QString Hint(TAdvStringGrid *grid, int col, int row)
{
    return grid->model()->index(row - 1, col).data(Qt::ToolTipRole).toString();
}

// Connects the open privileges window to `path`, choosing it first if need be.
void ConnectTo(const QString &path)
{
    if (Form_Uprawnienia->DatabaseFile() != path)
        ChooseDatabase(path);
    else
        QTest::mouseClick(Form_Uprawnienia->AdvGlowButton2, Qt::LeftButton);
    QVERIFY(Form_Uprawnienia->Session().IBDatabase1.Connected());
}

} // namespace

class AccessTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        CreateUser(Alice, QStringLiteral("a"));
        CreateUser(Bob, QStringLiteral("b"));
        CreateUser(Zombie, QStringLiteral("z"));
        CreateUser(Same, QStringLiteral("s"));
        CreateUser(Mixed, QStringLiteral("m"));
        dbPath = CreateDatabase(
            QStringLiteral("access.fdb"),
            {QStringLiteral("create table T (C1 int, C3 int, \"Kolumna ż\" int not null unique)"),
             QStringLiteral("create table U (id int)"), QStringLiteral("create role KSIEGOWOSC"),
             QStringLiteral("create procedure KX_ALICE as begin end"),
             QStringLiteral("grant update (C1, \"Kolumna ż\") on T to KX_ALICE"),
             QStringLiteral("grant update (C3) on T to KX_ALICE with grant option granted by KX_BOB"),
             QStringLiteral("grant references (\"Kolumna ż\") on T to KX_ALICE with grant option"),
             QStringLiteral("grant select on T to KX_ALICE granted by KX_BOB"),
             QStringLiteral("grant select on U to PUBLIC"), QStringLiteral("grant insert on U to KSIEGOWOSC"),
             QStringLiteral("grant KSIEGOWOSC to KX_ALICE"),
             // A procedure grantee of the account's name: never the account's.
             QStringLiteral("grant delete on U to procedure KX_ALICE"),
             QStringLiteral("grant delete on T to KX_ZOMBIE"),
             // A role of an account's name, with privileges of its own.
             QStringLiteral("create role KX_SAME"), QStringLiteral("grant delete on T to role KX_SAME"),
             QStringLiteral("grant select on U to role KX_SAME"),
             // Two rows, each held from two grantors, on whole tables and columns.
             QStringLiteral("create table M1 (id int, C1 int)"), QStringLiteral("create table M2 (id int)"),
             QStringLiteral("grant select, delete on M1 to user KX_MIX"),
             QStringLiteral("grant select on M1 to user KX_MIX with grant option granted by KX_BOB"),
             QStringLiteral("grant update (C1) on M1 to user KX_MIX granted by KX_BOB"),
             QStringLiteral("grant insert on M2 to user KX_MIX granted by KX_BOB"),
             QStringLiteral("grant references on M2 to user KX_MIX")});
        DropUserIfExists(Lukasz);
        Connection(dbPath).Exec(QStringLiteral("create user ") + Quoted(Lukasz) + QStringLiteral(" password 'l'"));
        Connection(dbPath).Exec(QStringLiteral("grant select on M2 to user KX_BOB granted by ") + Quoted(Lukasz));
        // Deleted: its grants stay behind in the database.
        DropUserIfExists(Zombie);
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Alice);
        DropUserIfExists(Bob);
        DropUserIfExists(Same);
        DropUserIfExists(Mixed);
        DropUserIfExists(Lukasz);
    }

    // A test that ends early may leave another login behind.
    void cleanup()
    {
        if (Form1->LoginUser != QLatin1String("SYSDBA")) {
            if (Form_Uprawnienia->isVisible())
                Form_Uprawnienia->close();
            ShowDetached();
            ShowLoggedIn();
        }
    }

    // A role is a grantee of its own: listed after the accounts with its own
    // look, its privileges in the matrix, and statements that name it as ROLE,
    // beside an account of the same name that keeps what it holds.
    void aRoleIsManagedAsARole()
    {
        Connection(dbPath).Exec(QStringLiteral("grant update on U to user KX_SAME"));
        InPrivilegesWindow(Same, [this] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int roleRow = static_cast<int>(GridColumn(f->SG1, 0).lastIndexOf(Same)) + 1;
            QVERIFY(roleRow > 1);
            QVERIFY(Hint(f->SG1, 0, roleRow).startsWith(QStringLiteral("rola")));
            QVERIFY(Accessible(f->SG1, 0, roleRow).contains(QStringLiteral("(rola")));
            QCOMPARE(Hint(f->SG1, 0, 1), QString());
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, roleRow).center());
            QCOMPARE(f->Selected().Name, Same);
            QCOMPARE(f->Selected().Type(), GranteeRole);
            // The role's own records only: not the account's UPDATE on U.
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))),
                     (QStringList{"T:---0-", "U:0----"}));
            ErrorBoxes boxes;
            const int t = MatrixRow(QStringLiteral("T"));
            PressSpaceOn(2, t);
            QCOMPARE(f->Session().PendingStatements(), QStringList{"GRANT INSERT ON \"T\" TO ROLE \"KX_SAME\""});
            QCOMPARE(f->PrivilegeScript(), (QStringList{"GRANT INSERT ON \"T\" TO ROLE \"KX_SAME\";",
                                                        "GRANT DELETE ON \"T\" TO ROLE \"KX_SAME\";",
                                                        "GRANT SELECT ON \"U\" TO ROLE \"KX_SAME\";"}));
            // REVOKE ALL on its row: the role's, named as the role.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, t);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(f->Session().PendingStatements().last(), QStringLiteral("REVOKE ALL ON \"T\" FROM ROLE \"KX_SAME\""));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, Same),
                 (QStringList{"U|S|0|<null>|SYSDBA|13|0", "U|U|0|<null>|SYSDBA|8|0"}));
        Connection c(dbPath);
        c.Exec(QStringLiteral("revoke update on U from user KX_SAME"));
        c.Exec(QStringLiteral("grant delete on T to role KX_SAME"));
    }

    // A reload the server refuses (here a name longer than any grantee's
    // column holds) leaves no records behind: the script, the hints and the
    // faint balls never pair the new selection with the last account's.
    void aFailedReloadKeepsNoOtherAccountsRecords()
    {
        InPrivilegesWindow(Alice, [this] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            QVERIFY(!f->PrivilegeScript().isEmpty());
            QCOMPARE(f->Access().Look(MatrixRow(QStringLiteral("U")), 1), TCellLook::Inherited);
            // A grantee row whose name the server refuses, selected as a person would.
            const int other = f->SG1->Row() == 1 ? 2 : 1;
            f->SG1->SetCell(0, other, QString(300, QLatin1Char('X')));
            {
                ErrorBoxes boxes;
                f->SG1->SetRow(other);
                QTRY_COMPARE(boxes.Texts.size(), 1);
            }
            QVERIFY(f->Session().IBDatabase1.Connected());
            QCOMPARE(f->PrivilegeScript(), QStringList());
            QCOMPARE(f->Access().Look(MatrixRow(QStringLiteral("U")), 1), TCellLook::None);
            QCOMPARE(Accessible(f->SG2, 1, MatrixRow(QStringLiteral("U"))), QStringLiteral("Select: nie nadane"));
            QVERIFY(f->RolePanel->Memberships().empty());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // Firebird sends a bare "KX_SAME" to the role: every statement and every
    // script line names the account as USER, and the role keeps its own.
    void aRoleNamedLikeTheAccountKeepsItsOwn()
    {
        const QStringList roleRecords{"T|D|0|<null>|SYSDBA|13|0", "U|S|0|<null>|SYSDBA|13|0"};
        QCOMPARE(PrivilegeRecords(dbPath, Same), roleRecords);
        InPrivilegesWindow(Same, [&] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int t = MatrixRow(QStringLiteral("T"));
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))),
                     (QStringList{"T:-----", "U:-----"}));
            ErrorBoxes boxes;
            PressSpaceOn(1, t);
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^T:"))), QStringList{"T:0----"});
            QVERIFY(f->PrivilegeScript().contains(QStringLiteral("GRANT SELECT ON \"T\" TO USER \"KX_SAME\";")));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QStringList withGrant = roleRecords + QStringList{"T|S|0|<null>|SYSDBA|8|0"};
            withGrant.sort();
            QCOMPARE(PrivilegeRecords(dbPath, Same), withGrant);
            // REVOKE ALL on the row takes the account's record and nothing of the role's.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, t);
            RunFromPopup(f->aRevokeAll);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, Same), roleRecords);
    }

    // Firebird refuses REVOKE ALL over records of several grantors: the name
    // cell, REVOKE ALL on one row and on every row revoke each record in its
    // grantor's name, with no error, until the account holds nothing.
    void rowsTwoGrantorsGaveAreRevokedWhole()
    {
        const QStringList before = PrivilegeRecords(dbPath, Mixed);
        QCOMPARE(before, (QStringList{"M1|D|0|<null>|SYSDBA|8|0", "M1|S|0|<null>|SYSDBA|8|0",
                                      "M1|S|1|<null>|KX_BOB|8|0", "M1|U|0|C1|KX_BOB|8|0",
                                      "M2|I|0|<null>|KX_BOB|8|0", "M2|R|0|<null>|SYSDBA|8|0"}));
        InPrivilegesWindow(Mixed, [&] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int m1 = MatrixRow(QStringLiteral("M1")), m2 = MatrixRow(QStringLiteral("M2"));
            ErrorBoxes boxes;
            PressSpaceOn(0, m1); // the name cell: SELECT is held, so everything goes
            QCOMPARE(boxes.Texts, QStringList());
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^M[12]:"))),
                     (QStringList{"M1:-----", "M2:-0--0"}));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            // REVOKE ALL on the current row only.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, m2);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(boxes.Texts, QStringList());
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^M[12]:"))),
                     (QStringList{"M1:1-00-", "M2:-----"}));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            // And on every row.
            SetChecked(f->cbxDlaWTabel, true);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, Mixed), QStringList());
    }

    // Logged in as łUKASZ, the program is łUKASZ, as the server folds the
    // typed name: its own grant is revoked by the plain statement, which the
    // server accepts from the grantor (GRANTED BY is SYSDBA's and the
    // owner's only).
    void theLoginIsTheNameTheServerKnows()
    {
        ShowDetached();
        LoginThroughDialog(Lukasz, QStringLiteral("l"));
        QVERIFY(Form1->IBSecurityService1.Active());
        QCOMPARE(Form1->LoginUser, Lukasz);
        InPrivilegesWindow(Form1->SG1->Cells(0, 1), [&] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            // The account list as this login may see it: KX_BOB as an account or a leftover name.
            const int row = GridColumn(f->SG1, 0).indexOf(Bob) + 1;
            QVERIFY(row > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->Selected().Name, Bob);
            ErrorBoxes boxes;
            PressSpaceOn(1, MatrixRow(QStringLiteral("M2")));
            QCOMPARE(boxes.Texts, QStringList());
            QCOMPARE(f->Session().PendingStatements(), QStringList{"REVOKE SELECT ON \"M2\" FROM USER \"KX_BOB\""});
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        ShowDetached();
        ShowLoggedIn();
        QCOMPARE(PrivilegeRecords(dbPath, Bob), QStringList{QStringLiteral("M2|S|0|<null>|") + Lukasz + QStringLiteral("|8|0")});
    }

    // Logged in as a server administrator who is neither SYSDBA nor the
    // database's owner but holds RDB$ADMIN here: attached with that role, it
    // revokes every grantor's records in their names, and "Odbierz wszystko"
    // takes the rest. isql-fb reads what each commit left.
    void anotherAdministratorRevokesWhatTheServerLetsIt()
    {
        const QString admin = QStringLiteral("KX_RV_ADM"), gone = QStringLiteral("KX_RV_GONE");
        DropUserIfExists(admin);
        Connection c(dbPath);
        c.Exec(QStringLiteral("create user KX_RV_ADM password 'x' grant admin role"));
        for (const char *grant : {"grant select on M1 to user KX_RV_GONE granted by KX_RV_ADM",
                                  "grant select on M2 to user KX_RV_GONE granted by KX_RV_ADM",
                                  "grant insert on M2 to user KX_RV_GONE",
                                  "grant update (C1) on T to user KX_RV_GONE",
                                  "grant KSIEGOWOSC to user KX_RV_GONE granted by KX_RV_ADM"})
            c.Exec(QLatin1String(grant));
        // The admin holds RDB$ADMIN here and every attachment of its login
        // asks for it, the window's as the main window's account database:
        // each record is revoked in its grantor's name (GRANTED BY), SYSDBA's
        // included, and the server lets it.
        c.Exec(QStringLiteral("grant RDB$ADMIN to user KX_RV_ADM"));
        TKnownDatabases::Remember(dbPath);
        ShowDetached();
        LoginThroughDialog(admin, QStringLiteral("x"));
        QCOMPARE(Form1->LoginUser, admin);
        QCOMPARE(Form1->Accounts->AccountDatabase(), QStringLiteral("localhost:") + dbPath);
        InPrivilegesWindow(admin, [&] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int row = static_cast<int>(GridColumn(f->SG1, 0).indexOf(gone)) + 1;
            QVERIFY(row > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->Selected().Name, gone);
            // REVOKE ALL on every table: M1 is its own grant, M2 also SYSDBA's.
            SetChecked(f->cbxDlaWTabel, true);
            {
                ErrorBoxes boxes;
                RunFromPopup(f->aRevokeAll);
                QCOMPARE(boxes.Texts, QStringList());
            }
            const QStringList pending = f->Session().PendingStatements();
            for (const char *statement : {"REVOKE ALL ON \"M1\" FROM USER \"KX_RV_GONE\"",
                                          "REVOKE INSERT ON \"M2\" FROM USER \"KX_RV_GONE\" GRANTED BY \"SYSDBA\"",
                                          "REVOKE ALL ON \"T\" FROM USER \"KX_RV_GONE\" GRANTED BY \"SYSDBA\""})
                QVERIFY2(pending.contains(QLatin1String(statement)), qPrintable(pending.join('\n')));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, gone), QStringList{"KSIEGOWOSC:M0 by KX_RV_ADM"});
            // The membership it granted goes with "Odbierz wszystko"; nothing stays to be told of.
            ErrorBoxes boxes;
            RunFromPopup(f->aOdbierzWszystko);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, gone), QStringList());
        c.Exec(QStringLiteral("revoke RDB$ADMIN from user KX_RV_ADM"));
        Connection(dbPath).Exec(QStringLiteral("revoke all on all from user KX_RV_GONE"));
        DropUserIfExists(admin);
        // Logged in again, the main window lists the accounts without it.
        ShowDetached();
        ShowLoggedIn();
    }

    void theMatrixShowsOwnColumnInheritedAccess()
    {
        InPrivilegesWindow(Alice, [this] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int t = MatrixRow(QStringLiteral("T")), u = MatrixRow(QStringLiteral("U"));
            // Held cells, whoever granted them and on whatever columns; a
            // column's grant option does not make the cell claim it.
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))), (QStringList{"T:0-0-1", "U:-----"}));
            const struct {
                int col, row;
                TCellLook look;
                const char *text;
            } cells[] = {
                {1, t, TCellLook::Held, "Select: nadane; nadał KX_BOB"},
                {3, t, TCellLook::HeldOnColumns,
                 "Update: nadane tylko na kolumnach; kolumna C1: nadane; kolumna C3: nadane z opcją nadawania, nadał "
                 "KX_BOB; kolumna Kolumna ż: nadane"},
                {5, t, TCellLook::HeldOnColumns,
                 "References: nadane z opcją nadawania tylko na kolumnach; kolumna Kolumna ż: nadane z opcją "
                 "nadawania"},
                {4, t, TCellLook::None, "Delete: nie nadane"},
                {1, u, TCellLook::Inherited, "Select: nie nadane; przez PUBLIC"},
                {2, u, TCellLook::Inherited,
                 "Insert: nie nadane; przez rolę KSIEGOWOSC (działa, gdy konto połączy się z tą rolą)"},
                {4, u, TCellLook::None, "Delete: nie nadane"}, // the procedure's, not the account's
            };
            for (const auto &c : cells) {
                QCOMPARE(f->Access().Look(c.row, c.col), c.look);
                QCOMPARE(Accessible(f->SG2, c.col, c.row), QString::fromUtf8(c.text));
                QCOMPARE(Hint(f->SG2, c.col, c.row),
                         QString::fromUtf8(c.text).contains(';') ? QString::fromUtf8(c.text) : QString());
            }
            const int held = static_cast<int>(GridColumn(f->RolePanel->SG3, 0).indexOf(QStringLiteral("KSIEGOWOSC"))) + 1;
            QCOMPARE(Accessible(f->RolePanel->SG3, 1, held), QStringLiteral("KSIEGOWOSC: posiadana"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // A held cell revokes whoever granted it; the pending statements say so,
    // and the server's records show it.
    void everyHeldCellCanBeRevoked()
    {
        InPrivilegesWindow(Alice, [this] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int t = MatrixRow(QStringLiteral("T"));
            {
                ErrorBoxes boxes;
                PressSpaceOn(1, t); // granted by KX_BOB
                PressSpaceOn(3, t); // SYSDBA's columns and KX_BOB's column
                QCOMPARE(boxes.Texts, QStringList());
            }
            QCOMPARE(f->Session().PendingStatements(),
                     (QStringList{"REVOKE SELECT ON \"T\" FROM USER \"KX_ALICE\" GRANTED BY \"KX_BOB\"",
                                  "REVOKE UPDATE ON \"T\" FROM USER \"KX_ALICE\"",
                                  "REVOKE UPDATE ON \"T\" FROM USER \"KX_ALICE\" GRANTED BY \"KX_BOB\""}));
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))), (QStringList{"T:----1", "U:-----"}));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, Alice),
                     (QStringList{"KSIEGOWOSC:M0", "T:R1(Kolumna ż)", "U:D0 grantee type 5"}));
            // Bulk REVOKE ALL on the row takes the rest; a grant is the Part's statement.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, t);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))), (QStringList{"T:-----", "U:-----"}));
            PressSpaceOn(2, t);
            QCOMPARE(f->Session().PendingStatements().last(), QStringLiteral("GRANT INSERT ON \"T\" TO USER \"KX_ALICE\""));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // Logged in as a server administrator who is neither SYSDBA nor the
    // database's owner and does not hold RDB$ADMIN here (asked for, the role
    // is not given), who may revoke only what it granted itself. REVOKE ALL
    // over a row that it and SYSDBA granted is one act: refused in part, none of it
    // stays, while the next row's act is kept. "Odbierz wszystko" revokes
    // record by record what the server lets it, and says what stays and why.
    // isql-fb reads what each commit left.
    void anAdministratorWithoutTheRoleHereRevokesItsOwn()
    {
        const QString admin = QStringLiteral("KX_RV_ADM"), gone = QStringLiteral("KX_RV_GONE");
        DropUserIfExists(admin);
        Connection c(dbPath);
        c.Exec(QStringLiteral("create user KX_RV_ADM password 'x' grant admin role"));
        for (const char *grant : {"grant select on M1 to user KX_RV_GONE granted by KX_RV_ADM",
                                  "grant select on M2 to user KX_RV_GONE granted by KX_RV_ADM",
                                  "grant insert on M2 to user KX_RV_GONE",
                                  "grant update (C1) on T to user KX_RV_GONE",
                                  "grant KSIEGOWOSC to user KX_RV_GONE granted by KX_RV_ADM"})
            c.Exec(QLatin1String(grant));
        // The window sees only the admin's own row; the service manager, asked
        // with the role, lists every account, so a name without one is left over.
        ShowDetached();
        LoginThroughDialog(admin, QStringLiteral("x"));
        QCOMPARE(Form1->LoginUser, admin);
        QVERIFY(Form1->Accounts->PartialReading().isEmpty());
        QString refusal, stays;
        InPrivilegesWindow(admin, [&] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int row = static_cast<int>(GridColumn(f->SG1, 0).indexOf(gone)) + 1;
            QVERIFY(row > 0);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->Selected().Name, gone);
            // REVOKE ALL on every table: M1 is its own grant, M2 also SYSDBA's.
            SetChecked(f->cbxDlaWTabel, true);
            {
                ErrorBoxes boxes;
                RunFromPopup(f->aRevokeAll);
                QCOMPARE(boxes.Texts.size(), 2); // M2's act, and T's column grant by SYSDBA
                refusal = boxes.Texts.join('\n');
            }
            const QStringList pending = f->Session().PendingStatements();
            QVERIFY2(pending.contains(QStringLiteral("REVOKE ALL ON \"M1\" FROM USER \"KX_RV_GONE\"")) &&
                         pending.filter(QStringLiteral("\"M2\"")).isEmpty(),
                     qPrintable(pending.join('\n')));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, gone),
                     (QStringList{"KSIEGOWOSC:M0 by KX_RV_ADM", "M2:I0", "M2:S0 by KX_RV_ADM", "T:U0(C1)"}));

            auto told = AnswerBox(QStringLiteral("WhatStays"), QMessageBox::Ok, &stays);
            RunFromPopup(f->aOdbierzWszystko);
            QVERIFY(WaitFor(told));
            BackInPrivilegesWindow();
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QVERIFY2(refusal.contains(QStringLiteral("GRANTED BY")), qPrintable(refusal));
        QCOMPARE(Privileges(dbPath, gone), (QStringList{"M2:I0", "T:U0(C1)"}));
        for (const char *said : {"zostało 2", "INSERT na M2", "UPDATE na T", "kolumna C1", "właściciel bazy albo konto połączone z rolą RDB$ADMIN",
                                 "Serwer: "})
            QVERIFY2(stays.contains(QString::fromUtf8(said)), qPrintable(stays));
        Connection(dbPath).Exec(QStringLiteral("revoke all on all from user KX_RV_GONE"));
        DropUserIfExists(admin);
        // Logged in again, the main window lists the accounts without it.
        ShowDetached();
        ShowLoggedIn();
    }

    // A deleted account's grants: listed after the accounts, marked, and
    // revocable like any account's; gone again when the window disconnects.
    void leftoverGranteesAreListedAndRevocable()
    {
        InPrivilegesWindow(Alice, [this] {
            auto *f = Form_Uprawnienia;
            const QStringList accounts = GridColumn(Form1->SG1, 0);
            QCOMPARE(GridColumn(f->SG1, 0), accounts); // disconnected: the Part's copy
            ConnectTo(dbPath);
            // The database's roles after the accounts, PUBLIC, the procedure,
            // then the names without one.
            QCOMPARE(GridColumn(f->SG1, 0), (accounts + QStringList{"KSIEGOWOSC", Same, "PUBLIC", Alice, Zombie}));
            const int row = f->SG1->RowCount() - 1;
            QVERIFY(Hint(f->SG1, 0, row).startsWith(QStringLiteral("brak konta na serwerze")));
            QVERIFY(Accessible(f->SG1, 0, row).contains(QStringLiteral("brak konta")));
            QVERIFY(f->SG1->model()->index(row - 1, 0).data(Qt::FontRole).value<QFont>().italic());
            QCOMPARE(Hint(f->SG1, 0, 1), QString());
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->Selected().Name, Zombie);
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^[TU]:"))), (QStringList{"T:---0-", "U:-----"}));
            PressSpaceOn(4, MatrixRow(QStringLiteral("T")));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, Zombie), QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            QCOMPARE(GridColumn(f->SG1, 0), accounts);
        });
    }

    void theGridsHaveNamesForScreenReaders()
    {
        for (QObject *grid : std::initializer_list<QObject *>{Form1->SG1, Form_Uprawnienia->SG1, Form_Uprawnienia->SG2}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
            QVERIFY(iface);
            QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), grid->metaObject()->className());
        }
    }
};

KANDRELL_GUI_TEST_MAIN(AccessTest)
#include "tst_access.moc"
