// Column grants: the rules of one table's columns for one grantee, and the
// columns view driven from the matrix (F6, "Kolumny…") on the real server,
// each change checked with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/ColumnRules.h"
#include "privileges/ColumnsView.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>

using namespace fbtest;

namespace {

// KC_ALA is the user whose grants the window shows, and KC_BOB is a second grantor beside SYSDBA.
// Both names are upper case because Firebird folds the unquoted names in the setup's grants to
// upper case, and the generated statements quote them as "KC_ALA" and "KC_BOB".
const QString Ala = QStringLiteral("KC_ALA");
const QString Bob = QStringLiteral("KC_BOB");
// A name with a space, double quotes and a letter outside ASCII: it only survives if it is quoted
// with its inner quotes doubled and kept as UTF-8 on the way to the server and back.
const QString Miasto = QString::fromUtf8("Miasto \"ż\"");

// One held privilege on KL for the grantee X. An empty field stands for a grant on the whole
// table, and option "1" for one with the grant option. The braces fill TPrivilegeRecord by
// position, so the order here must follow that type.
TPrivilegeRecord Rec(const char *code, const char *field, const char *grantor, const char *option = "0",
                     int type = GranteeUser)
{
    return TPrivilegeRecord{"KL", code, option, "X", type, grantor, QString::fromUtf8(field), TRecordSource::Own};
}

// Opens the columns view of the matrix row `table` with F6 and runs `body` in it.
void InColumnsView(const QString &table, const std::function<void(TColumnsView *)> &body)
{
    auto *f = Form_Uprawnienia;
    // A window shortcut: the window active, as after the file dialog closes.
    BackInPrivilegesWindow();
    const int row = MatrixRow(table);
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test goes on
    // with its next line.
    QVERIFY(row > 0);
    ClickMatrixCell(0, row);
    // Set up before F6 is pressed, because the modal view is worked and closed from inside this
    // handler. Any other widget gets false and is left alone. A check that fails in body returns
    // from body only, so accept() still runs and the view doesn't stay open over the following
    // tests.
    auto done = WhenModal([body](QWidget *w) {
        auto *view = qobject_cast<TColumnsView *>(w);
        if (!view)
            return false;
        body(view);
        view->accept();
        return true;
    });
    QTest::keyClick(f->SG2, Qt::Key_F6);
    QVERIFY(WaitFor(done));
    BackInPrivilegesWindow();
}

// Rows count from 1 to RowCount() inclusive, which leaves 0 free to mean that the column isn't
// there. A caller that uses the result as a row has to rule out 0 first.
int ColumnRow(TColumnsView *view, const QString &column)
{
    for (int row = 1; row <= view->Columns.RowCount(); ++row)
        if (view->Columns.Column(row) == column)
            return row;
    return 0;
}

// Toggles one privilege of one column as a user would: the click makes the cell current, then
// Space acts on it. CellRect is in viewport coordinates, so the click goes to the viewport, while
// the key goes to the grid itself. The effect is read afterwards from the session's pending
// statements.
void PressSpaceOnColumn(TColumnsView *view, const QString &column, int col)
{
    const int row = ColumnRow(view, column);
    QVERIFY2(row > 0, qPrintable(column));
    QTest::mouseClick(view->SGK->viewport(), Qt::LeftButton, {}, view->SGK->CellRect(col, row).center());
    QTest::keyClick(view->SGK, Qt::Key_Space);
}

} // namespace

// Qt Test runs the slots in the order they are declared, all on the one database made in
// initTestCase. The two tests that write to the server therefore end by revoking what they
// granted.
class ColumnsTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        CreateUser(Ala, QStringLiteral("a"));
        CreateUser(Bob, QStringLiteral("b"));
        // The order of the grants matters: KC_BOB needs UPDATE with the grant option before a
        // grant can be made in his name. KC_ALA ends up with UPDATE on NAZWA alone, from KC_BOB,
        // and REFERENCES on the whole table, which gives one column held by itself and one
        // privilege that covers them all.
        dbPath = CreateDatabase(
            QStringLiteral("columns.fdb"),
            {QStringLiteral("create table KL (ID int, NAZWA varchar(20), ") + Quoted(Miasto) + QStringLiteral(" int)"),
             QStringLiteral("create view V_KL as select ID, NAZWA from KL"),
             QStringLiteral("create procedure P_KOL as begin end"),
             QStringLiteral("grant update on KL to KC_BOB with grant option"),
             QStringLiteral("grant update (NAZWA) on KL to KC_ALA granted by KC_BOB"),
             QStringLiteral("grant references on KL to KC_ALA")});
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Ala);
        DropUserIfExists(Bob);
    }

    // The rules: each column's own records with their grantors, the
    // whole-table grant covering the rest, and each toggle's statement.
    void theRulesOfOneTablesColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("withGrantOption");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statements");
        // Column A has UPDATE from SYSDBA with option "0" and from BOB with "1". The state is "0"
        // because not every grantor gave the option. One REVOKE takes back one grantor's grant
        // only, so two are needed.
        QTest::newRow("two grantors revoked each in its name")
            << "A" << ColumnUpdate << false << "0" << "Update: nadane; nadał BOB, SYSDBA"
            << QStringList{"REVOKE UPDATE (\"A\") ON \"KL\" FROM USER \"X\"",
                           "REVOKE UPDATE (\"A\") ON \"KL\" FROM USER \"X\" GRANTED BY \"BOB\""};
        QTest::newRow("with the option from every grantor")
            << "B" << ColumnUpdate << false << "1" << "Update: nadane z opcją nadawania; nadał SYSDBA"
            << QStringList{"REVOKE UPDATE (\"B\") ON \"KL\" FROM USER \"X\""};
        // The only UPDATE record for this column belongs to a procedure also named X, so the user
        // holds nothing and the state is empty. Each quote inside the name is doubled: C "q"
        // becomes "C ""q""".
        QTest::newRow("not held: granted with the option")
            << "C \"q\"" << ColumnUpdate << true << "" << "Update: nie nadane"
            << QStringList{"GRANT UPDATE (\"C \"\"q\"\"\") ON \"KL\" TO USER \"X\" WITH GRANT OPTION"};
        QTest::newRow("covered by the whole table: changed in the matrix")
            << "C \"q\"" << ColumnReferences << false << ""
            << QString::fromUtf8("References: nadane na całą tabelę (zmienia się je w macierzy)") << QStringList{};
        // The column's own record and the whole-table one exist side by side. The toggle revokes
        // just the column's own, so REFERENCES on the table would still cover A afterwards.
        QTest::newRow("own and by the whole table")
            << "A" << ColumnReferences << false << "0"
            << QString::fromUtf8("References: nadane; nadał SYSDBA; także na całą tabelę")
            << QStringList{"REVOKE REFERENCES (\"A\") ON \"KL\" FROM USER \"X\""};
    }
    void theRulesOfOneTablesColumns()
    {
        QFETCH(QString, column);
        QFETCH(int, col);
        QFETCH(bool, withGrantOption);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QStringList, statements);
        std::vector<TPrivilegeRecord> records{Rec("U", "A", "SYSDBA"), Rec("U", "A", "BOB", "1"),
                                              Rec("U", "B", "SYSDBA", "1"), Rec("R", "", "SYSDBA"),
                                              Rec("R", "A", "SYSDBA"),
                                              // Another kind of grantee of the same name holds nothing here.
                                              Rec("U", "C \"q\"", "SYSDBA", "0", GranteeProcedure)};
        TColumnAccess columns;
        // The second "SYSDBA" role is the user in whose name the statements run: records with that
        // grantor are revoked plainly, others get GRANTED BY.
        columns.Load({"KL", TObjectKind::Table}, {"A", "B", "C \"q\""}, "X", GranteeUser, "SYSDBA", records);
        int row = 0;
        for (int r = 1; r <= columns.RowCount(); ++r)
            if (columns.Column(r) == column)
                row = r;
        QVERIFY(row > 0);
        QCOMPARE(columns.Cell(row, col).State, state);
        QCOMPARE(columns.Text(row, col), text);
        QCOMPARE(columns.ToggleStatements(row, col, withGrantOption), statements);
    }

    // From the matrix with F6: a column granted with the grant option,
    // another grantor's column revoked in its name, undo, and the matrix
    // row's wedge; the server holds exactly that.
    void aColumnIsGrantedAndRevokedFromTheMatrix()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            const int kl = MatrixRow(QStringLiteral("KL"));
            QCOMPARE(f->Access().Look(kl, 3), TCellLook::HeldOnColumns);
            QVERIFY(f->popmenuSG2->actions().contains(f->aKolumny));
            ErrorBoxes boxes;
            InColumnsView(QStringLiteral("KL"), [](TColumnsView *view) {
                QCOMPARE(view->windowTitle(), QStringLiteral("Kolumny: tabela KL"));
                QCOMPARE(view->Columns.RowCount(), 3);
                const int nazwa = ColumnRow(view, QStringLiteral("NAZWA"));
                QCOMPARE(view->Columns.Cell(nazwa, ColumnUpdate).State, QStringLiteral("0"));
                QVERIFY(Accessible(view->SGK, ColumnUpdate, nazwa).contains(QStringLiteral("nadał KC_BOB")));
                QVERIFY(view->Columns.Cell(nazwa, ColumnReferences).ByTable);
                QVERIFY(view->cbxWithGrantOption->isEnabled());
                // Covered by the whole-table REFERENCES: nothing to do here.
                PressSpaceOnColumn(view, QStringLiteral("ID"), ColumnReferences);
                QCOMPARE(Form_Uprawnienia->Session().PendingStatements(), QStringList());
                // Ticked before the first Space, because the GRANT for Miasto takes its option
                // from the box. The REVOKE for NAZWA that follows is not affected by it.
                SetChecked(view->cbxWithGrantOption, true);
                PressSpaceOnColumn(view, Miasto, ColumnUpdate);
                PressSpaceOnColumn(view, QStringLiteral("NAZWA"), ColumnUpdate);
                QCOMPARE(Form_Uprawnienia->Session().PendingStatements(),
                         (QStringList{"GRANT UPDATE (" + Quoted(Miasto) + ") ON \"KL\" TO USER \"KC_ALA\" WITH GRANT OPTION",
                                      "REVOKE UPDATE (\"NAZWA\") ON \"KL\" FROM USER \"KC_ALA\" GRANTED BY \"KC_BOB\""}));
                QCOMPARE(view->Columns.Cell(nazwa, ColumnUpdate).State, QString());
                QVERIFY(view->lblPending->text().contains(QStringLiteral("2")));
                // Undo takes back the last change only. Of the two pending statements the REVOKE
                // goes, so NAZWA shows "0" again, while the GRANT for Miasto stays with state "1".
                QTest::keyClick(view->SGK, Qt::Key_Z, Qt::ControlModifier);
                QCOMPARE(Form_Uprawnienia->Session().PendingStatements().size(), 1);
                QCOMPARE(view->Columns.Cell(nazwa, ColumnUpdate).State, QStringLiteral("0"));
                QCOMPARE(view->Columns.Cell(ColumnRow(view, Miasto), ColumnUpdate).State, QStringLiteral("1"));
            });
            QCOMPARE(boxes.Texts, QStringList());
            // Still columns only: the wedge, and a whole-table grant stays one statement.
            QCOMPARE(f->Access().Look(kl, 3), TCellLook::HeldOnColumns);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // Read from the database itself, so this proves the pending GRANT was carried out.
            // <null> in the column's place marks the whole-table REFERENCES.
            QCOMPARE(PrivilegeRecords(dbPath, Ala),
                     (QStringList{"KL|R|0|<null>|SYSDBA|8|0", "KL|U|0|NAZWA|KC_BOB|8|0",
                                  "KL|U|1|" + Miasto + "|SYSDBA|8|0"}));
            InColumnsView(QStringLiteral("KL"), [](TColumnsView *view) {
                PressSpaceOnColumn(view, Miasto, ColumnUpdate);
                QCOMPARE(Form_Uprawnienia->Session().PendingStatements(),
                         QStringList{"REVOKE UPDATE (" + Quoted(Miasto) + ") ON \"KL\" FROM USER \"KC_ALA\""});
            });
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // Back to the grants made in initTestCase: the Miasto grant is gone and KC_BOB's grant on
        // NAZWA was never touched on the server.
        QCOMPARE(PrivilegeRecords(dbPath, Ala), (QStringList{"KL|R|0|<null>|SYSDBA|8|0", "KL|U|0|NAZWA|KC_BOB|8|0"}));
    }

    // A procedure is given a view's column without the grant option it may
    // not hold; F6 on a procedure's row opens nothing.
    void aProcedureIsGivenAViewsColumn()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            const QStringList names = GridColumn(f->SG1, 0);
            // The list index starts at 0 and the grid's rows at 1, so index 4 is row 5. A name
            // that isn't found gives -1, hence row 0, which the next check catches.
            const int row = static_cast<int>(names.lastIndexOf(QStringLiteral("P_KOL"))) + 1;
            QVERIFY(row > 0);
            f->SG1->ScrollToCell(0, row);
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
            // Without this check a click on the wrong row would leave another grantee selected,
            // and the later failures would be hard to trace.
            QCOMPARE(f->Selected().Type(), GranteeProcedure);
            InColumnsView(QStringLiteral("V_KL"), [](TColumnsView *view) {
                QCOMPARE(view->windowTitle(), QStringLiteral("Kolumny: widok V_KL"));
                QVERIFY(!view->cbxWithGrantOption->isEnabled());
                PressSpaceOnColumn(view, QStringLiteral("ID"), ColumnUpdate);
                QCOMPARE(Form_Uprawnienia->Session().PendingStatements(),
                         QStringList{"GRANT UPDATE (\"ID\") ON \"V_KL\" TO PROCEDURE \"P_KOL\""});
            });
            QCOMPARE(f->Access().Look(MatrixRow(QStringLiteral("V_KL")), 3), TCellLook::HeldOnColumns);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("P_KOL")), QStringList{"V_KL|U|0|ID|SYSDBA|5|0"});
            // A procedure's row has no columns: F6 does nothing there.
            const int procedureRow = MatrixRow(QStringLiteral("P_KOL"));
            QVERIFY(procedureRow > 0);
            ClickMatrixCell(0, procedureRow);
            QTest::keyClick(f->SG2, Qt::Key_F6);
            // The privileges window may itself be the active modal one, so either no modal widget
            // or f means that no columns view was opened.
            QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == f);
            // Double-clicking the cell that is held on columns only queues the removal of the
            // column grant, and the last check of this test finds no record left for P_KOL.
            DoubleClickMatrixCell(3, MatrixRow(QStringLiteral("V_KL")));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("P_KOL")), QStringList());
    }
};

KANDRELL_GUI_TEST_MAIN(ColumnsTest)
#include "tst_columns.moc"
