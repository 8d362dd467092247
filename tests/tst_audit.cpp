// Who can reach one object: an account that reaches a table three ways
// (its own grant, PUBLIC and a role), the owner, a role, a name without an
// account and the holders of RDB$ADMIN; toggles there run in the window's
// transaction and reach the server. The oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QLabel>
#include <QPushButton>

using namespace fbtest;

namespace {

const QString Ewa = QStringLiteral("KA_EWA");
const QString Boss = QStringLiteral("KA_BOSS");

} // namespace

class AuditTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        CreateUser(Ewa, QStringLiteral("e"));
        CreateUser(Boss, QStringLiteral("b"));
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
        DropUserIfExists(Ewa);
        DropUserIfExists(Boss);
    }

    void anAccountReachesTheTableThreeWays()
    {
        InPrivilegesWindow(Ewa, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            BackInPrivilegesWindow();
            const int salary = MatrixRow(QStringLiteral("SALARY"));
            ClickMatrixCell(2, salary);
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
                    QCOMPARE(Accessible(grid, 1, 1),
                             QStringLiteral("Select: nadane; nadał KA_BOSS; także przez PUBLIC; także przez rolę "
                                            "KA_KADRY (działa, gdy konto połączy się z tą rolą)"));
                    QCOMPARE(Accessible(grid, 3, 1), QStringLiteral("Update: nie nadane; przez rolę KA_KADRY (działa, "
                                                                    "gdy konto połączy się z tą rolą)"));
                    QVERIFY(Accessible(grid, 0, 2).contains(QStringLiteral("właściciel")));
                    QCOMPARE(Accessible(grid, 4, 5), QStringLiteral("Delete: nadane"));
                    // The leftover's DELETE, then everything of the account's own.
                    grid->setFocus();
                    grid->SetRow(5);
                    grid->SetCol(4);
                    QTest::keyClick(grid, Qt::Key_Space);
                    // Holding nothing on the table any more, the name leaves the view.
                    QCOMPARE(GridColumn(grid, 0), (QStringList{Ewa, "SYSDBA", "PUBLIC", "KA_KADRY"}));
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 1).center());
                    QCOMPARE(Accessible(grid, 1, 1),
                             QStringLiteral("Select: nie nadane; przez PUBLIC; przez rolę KA_KADRY (działa, gdy konto "
                                            "połączy się z tą rolą)"));
                }();
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            ErrorBoxes boxes;
            QTest::keyClick(f->SG2, Qt::Key_F4);
            QVERIFY(WaitFor(viewed));
            QCOMPARE(boxes.Texts, QStringList());
            QVERIFY(seen);
            QCOMPARE(f->PendingStatements,
                     (QStringList{"REVOKE delete ON \"SALARY\" FROM USER \"KA_GONE\"",
                                  "REVOKE ALL ON \"SALARY\" FROM USER \"KA_EWA\" GRANTED BY \"KA_BOSS\""}));
            // Back where it was.
            QCOMPARE(f->SG1->Row(), granteeRow);
            QCOMPARE(f->SG2->Row(), salary);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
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
                columns = view->SGD->Cells(1, 0) + '/' + QString::number(view->SGD->ColCount());
                const int row = static_cast<int>(GridColumn(view->SGD, 0).indexOf(Ewa)) + 1;
                ewa = row > 0 ? Accessible(view->SGD, 1, row) : QString();
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            f->aDostep->trigger();
            QVERIFY(WaitFor(viewed));
            QCOMPARE(columns, QStringLiteral("Execute/2"));
            QCOMPARE(ewa, QStringLiteral("Execute: nie nadane; przez rolę KA_KADRY (działa, gdy konto połączy się z "
                                         "tą rolą)"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }
};

KANDRELL_GUI_TEST_MAIN(AuditTest)
#include "tst_audit.moc"
