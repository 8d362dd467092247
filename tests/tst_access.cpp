// The whole truth about an account's access on a database as real servers
// hold them: column-level grants, a second grantor, PUBLIC, a role, a
// procedure that shares the account's name, and a deleted account's grants.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAccessible>
#include <QLabel>

using namespace fbtest;

namespace {

const QString Alice = QStringLiteral("KX_ALICE");
const QString Bob = QStringLiteral("KX_BOB");
const QString Zombie = QStringLiteral("KX_ZOMBIE");

QString Hint(TAdvStringGrid *grid, int col, int row)
{
    return grid->model()->index(row - 1, col).data(Qt::ToolTipRole).toString();
}

// Connects the open privileges window to `path`, choosing it first if need be.
void ConnectTo(const QString &path)
{
    if (Form_Uprawnienia->DatabaseFile != path)
        ChooseDatabase(path);
    else
        QTest::mouseClick(Form_Uprawnienia->AdvGlowButton2, Qt::LeftButton);
    QVERIFY(Form_Uprawnienia->IBDatabase1.Connected());
}

QString Accessible(TAdvStringGrid *grid, int col, int row)
{
    return grid->model()->index(row - 1, col).data(Qt::AccessibleTextRole).toString();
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
             QStringLiteral("grant delete on T to KX_ZOMBIE")});
        // Deleted: its grants stay behind in the database.
        DropUserIfExists(Zombie);
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Alice);
        DropUserIfExists(Bob);
    }

    void theMatrixShowsOwnColumnInheritedAccess()
    {
        InPrivilegesWindow(Alice, [this] {
            auto *f = Form_Uprawnienia;
            ConnectTo(dbPath);
            const int t = MatrixRow(QStringLiteral("T")), u = MatrixRow(QStringLiteral("U"));
            // The Part's states stay: held cells, whoever granted them and on whatever columns.
            QCOMPARE(MatrixRows(), (QStringList{"T:0-1-1", "U:-----"}));
            const struct {
                int col, row;
                TCellLook look;
                const char *text;
            } cells[] = {
                {1, t, TCellLook::Held, "Select: nadane; nadał KX_BOB"},
                {3, t, TCellLook::HeldOnColumns,
                 "Update: nadane z opcją nadawania; kolumny C1, C3, Kolumna ż; nadał KX_BOB"},
                {5, t, TCellLook::HeldOnColumns, "References: nadane z opcją nadawania; kolumny Kolumna ż"},
                {4, t, TCellLook::None, "Delete: nie nadane"},
                {1, u, TCellLook::Inherited, "Select: nie nadane; przez PUBLIC"},
                {2, u, TCellLook::Inherited,
                 "Insert: nie nadane; przez rolę KSIEGOWOSC (działa, gdy konto połączy się z tą rolą)"},
                {4, u, TCellLook::None, "Delete: nie nadane"}, // the procedure's, not the account's
            };
            for (const auto &c : cells) {
                QCOMPARE(f->Access.Look(c.row, c.col), c.look);
                QCOMPARE(Accessible(f->SG2, c.col, c.row), QString::fromUtf8(c.text));
                QCOMPARE(Hint(f->SG2, c.col, c.row),
                         QString::fromUtf8(c.text).contains(';') ? QString::fromUtf8(c.text) : QString());
            }
            QVERIFY(f->lblRole->text().contains(QLatin1String("KSIEGOWOSC")));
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
            QCOMPARE(f->PendingStatements,
                     (QStringList{"REVOKE select ON \"T\" FROM \"KX_ALICE\" GRANTED BY \"KX_BOB\"",
                                  "REVOKE update ON \"T\" FROM \"KX_ALICE\"",
                                  "REVOKE update ON \"T\" FROM \"KX_ALICE\" GRANTED BY \"KX_BOB\""}));
            QCOMPARE(MatrixRows(), (QStringList{"T:----1", "U:-----"}));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, Alice),
                     (QStringList{"KSIEGOWOSC:M0", "T:R1(Kolumna ż)", "U:D0 grantee type 5"}));
            // Bulk REVOKE ALL on the row takes the rest; a grant is the Part's statement.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, t);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(MatrixRows(), (QStringList{"T:-----", "U:-----"}));
            PressSpaceOn(2, t);
            QCOMPARE(f->PendingStatements.last(), QStringLiteral("GRANT insert ON \"T\" TO \"KX_ALICE\""));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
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
            QCOMPARE(GridColumn(f->SG1, 0), accounts + QStringList{Zombie});
            const int row = f->SG1->RowCount() - 1;
            QVERIFY(Hint(f->SG1, 0, row).startsWith(QStringLiteral("brak konta na serwerze")));
            QVERIFY(Accessible(f->SG1, 0, row).contains(QStringLiteral("brak konta")));
            QVERIFY(f->SG1->model()->index(row - 1, 0).data(Qt::FontRole).value<QFont>().italic());
            QCOMPARE(Hint(f->SG1, 0, 1), QString());
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            QCOMPARE(f->SelectedUser, Zombie);
            QCOMPARE(MatrixRows(), (QStringList{"T:---0-", "U:-----"}));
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
