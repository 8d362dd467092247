// The filters above the grantee list and the matrix, driven by keys as an
// administrator types: Polish letters in either case, Ctrl+F and Escape,
// the selection kept while shown, and the bulk run on the shown rows only,
// checked against the server's records through isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace fbtest;

namespace {

const QString Zaneta = QString::fromUtf8("KF_ŻANETA");
const QString Kot = QStringLiteral("KF_KOT");

QStringList ShownNames(const TAdvStringGrid *grid)
{
    QStringList names;
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->RowShown(row))
            names << grid->Cells(0, row);
    return names;
}

} // namespace

class FiltersTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        CreateUser(Kot, QStringLiteral("k"));
        DropUserIfExists(Zaneta);
        dbPath = CreateDatabase(QStringLiteral("filters.fdb"),
                                {QString::fromUtf8("create table \"Żółw\" (id int)"),
                                 QString::fromUtf8("create table \"ŻABA\" (id int)"), QStringLiteral("create table KOT (id int)"),
                                 QString::fromUtf8("create table \"zakład ż\" (id int)"),
                                 QString::fromUtf8("create procedure \"PRZEŻYJ\" as begin end"),
                                 QString::fromUtf8("create role \"KF_ŻÓŁTA\"")});
        Connection(dbPath).Exec(QStringLiteral("create user ") + Quoted(Zaneta) + QStringLiteral(" password 'z'"));
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Kot);
        DropUserIfExists(Zaneta);
    }

    // "ż" finds Ż and ż in both lists; the selection stays while shown and
    // moves to the first shown row when its own goes; Escape brings all back.
    void typingNarrowsBothLists()
    {
        InPrivilegesWindow(Kot, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            BackInPrivilegesWindow();
            const QStringList allObjects = ShownNames(f->SG2);
            ClickMatrixCell(0, MatrixRow(QString::fromUtf8("zakład ż")));
            QTest::keyClick(f->SG2, Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), f->edtFiltrObiektow);
            TypeInto(f->edtFiltrObiektow, QString::fromUtf8("ż"));
            QCOMPARE(ShownNames(f->SG2), (QStringList{QString::fromUtf8("zakład ż"), QString::fromUtf8("ŻABA"),
                                                      QString::fromUtf8("Żółw"), QString::fromUtf8("PRZEŻYJ")}));
            QCOMPARE(f->SG2->Cells(0, f->SG2->Row()), QString::fromUtf8("zakład ż"));
            TypeInto(f->edtFiltrObiektow, QString::fromUtf8("Ó"));
            QCOMPARE(ShownNames(f->SG2), QStringList{QString::fromUtf8("Żółw")});
            QCOMPARE(f->SG2->Cells(0, f->SG2->Row()), QString::fromUtf8("Żółw"));
            QCOMPARE(f->cbxDlaWTabel->text(), QStringLiteral("Dla pokazanych tabel"));
            QTest::keyClick(f->edtFiltrObiektow, Qt::Key_Escape);
            QCOMPARE(f->edtFiltrObiektow->text(), QString());
            QCOMPARE(ShownNames(f->SG2), allObjects);
            QCOMPARE(f->cbxDlaWTabel->text(), QStringLiteral("Dla wszystkich tabel"));
            QVERIFY(f->isVisible()); // Escape in the filter never closes the window

            // The grantee list: accounts and roles alike.
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {},
                              f->SG1->CellRect(0, static_cast<int>(GridColumn(f->SG1, 0).indexOf(Kot)) + 1).center());
            QTest::keyClick(f->SG1, Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(QApplication::focusWidget(), f->edtFiltrKont);
            TypeInto(f->edtFiltrKont, QStringLiteral("kf_"));
            QCOMPARE(f->Selected().Name, Kot);
            TypeInto(f->edtFiltrKont, QString::fromUtf8("ż"));
            QCOMPARE(ShownNames(f->SG1), (QStringList{Zaneta, QString::fromUtf8("KF_ŻÓŁTA")}));
            QCOMPARE(f->Selected().Name, Zaneta);
            QTest::keyClick(f->edtFiltrKont, Qt::Key_Escape);
            QVERIFY(ShownNames(f->SG1).contains(QStringLiteral("SYSDBA")));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // A new role the grantee filter would hide is shown and selected: the
    // matrix and the statements are about the same grantee.
    void aNewRoleIsShownThroughTheFilter()
    {
        InPrivilegesWindow(Kot, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QTest::mouseClick(f->edtFiltrKont, Qt::LeftButton);
            TypeInto(f->edtFiltrKont, QStringLiteral("kf_kot"));
            QCOMPARE(ShownNames(f->SG1), QStringList{Kot});
            auto typed = WhenModal([](QWidget *w) {
                auto *dialog = qobject_cast<QInputDialog *>(w);
                if (!dialog)
                    return false;
                auto *edit = dialog->findChild<QLineEdit *>();
                TypeInto(edit, QStringLiteral("KF_NOWA"));
                QTest::keyClick(edit, Qt::Key_Return);
                return true;
            });
            QTest::mouseClick(f->RolePanel->btnNowaRola, Qt::LeftButton);
            QVERIFY(WaitFor(typed));
            QCOMPARE(f->edtFiltrKont->text(), QString());
            QCOMPARE(f->SG1->Cells(0, f->SG1->Row()), QStringLiteral("KF_NOWA"));
            QCOMPARE(f->Selected().Type(), GranteeRole);
            PressSpaceOn(1, MatrixRow(QStringLiteral("KOT")));
            QCOMPARE(f->Session().PendingStatements().last(), QStringLiteral("GRANT SELECT ON \"KOT\" TO ROLE \"KF_NOWA\""));
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^KOT:"))), QStringList{"KOT:0----"});
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // With a filter on, GRANT ALL over "every" table reaches the shown ones only.
    void theBulkRunTakesTheShownRows()
    {
        InPrivilegesWindow(Kot, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QTest::mouseClick(f->edtFiltrObiektow, Qt::LeftButton);
            TypeInto(f->edtFiltrObiektow, QStringLiteral("ab"));
            SetChecked(f->cbxDlaWTabel, true);
            RunFromPopup(f->aGranAll);
            QCOMPARE(f->Session().PendingStatements(), QStringList{QString::fromUtf8("GRANT ALL ON \"ŻABA\" TO USER \"KF_KOT\"")});
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            f->edtFiltrObiektow->clear();
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QStringList tables;
        for (const QString &r : PrivilegeRecords(dbPath, Kot))
            tables << r.section('|', 0, 0);
        tables.removeDuplicates();
        QCOMPARE(tables, QStringList{QString::fromUtf8("ŻABA")});
    }

    // Typed letter by letter, a filter that shows some grantee at "n" and no
    // one at "ni": from then on nothing acts, neither on the grantee that was
    // current nor on any other, and the matrix says why it is empty. A filter
    // left on at closing is gone when the window opens again.
    void aFilterThatShowsNoOneLeavesNothingToActOn()
    {
        const QStringList before = AllGranteeRecords(dbPath);
        InPrivilegesWindow(Kot, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            BackInPrivilegesWindow();
            QTest::mouseClick(f->edtFiltrKont, Qt::LeftButton);
            TypeInto(f->edtFiltrKont, QStringLiteral("n"));
            QVERIFY(!ShownNames(f->SG1).isEmpty());
            TypeInto(f->edtFiltrKont, QStringLiteral("ikogo-takiego"));
            QCOMPARE(ShownNames(f->SG1), QStringList());
            QVERIFY(f->lblBezOdbiorcy->isVisible());
            QCOMPARE(f->Selected().Name, QString());
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                for (int col = 1; col < f->SG2->ColCount(); ++col)
                    QCOMPARE(f->SG2->Cells(col, row), QString());
            for (QAction *action : {f->aWykonaj, f->aGranAll, f->aRevokeAll, f->aKopiujSQL, f->aUsunRole})
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            QVERIFY(!f->RolePanel->SG3->isEnabled());
            QVERIFY(!f->cbxDlaWTabel->isEnabled());

            // The keys and clicks a person would try all come to nothing.
            const int kot = MatrixRow(QStringLiteral("KOT"));
            PressSpaceOn(2, kot);
            DoubleClickMatrixCell(0, kot);
            QGuiApplication::clipboard()->setText(QStringLiteral("poprzednia treść"));
            f->aKopiujSQL->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("poprzednia treść"));
            f->RolePanel->SG3->setFocus();
            QTest::keyClick(f->RolePanel->SG3, Qt::Key_Space);
            QCOMPARE(f->Session().PendingStatements(), QStringList());
            QVERIFY(!f->Session().ChangesPending());

            // Escape shows everyone again, and a grantee is selected and loaded.
            QTest::mouseClick(f->edtFiltrKont, Qt::LeftButton);
            QTest::keyClick(f->edtFiltrKont, Qt::Key_Escape);
            QVERIFY(!f->lblBezOdbiorcy->isVisible());
            QVERIFY(f->SG1->RowShown(f->SG1->Row()));
            QCOMPARE(f->Selected().Name, f->SG1->Cells(0, f->SG1->Row()));
            QVERIFY(f->aWykonaj->isEnabled());

            // Left on at closing: both filters.
            TypeInto(f->edtFiltrKont, QStringLiteral("zzz"));
            QTest::mouseClick(f->edtFiltrObiektow, Qt::LeftButton);
            TypeInto(f->edtFiltrObiektow, QStringLiteral("ab"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        InPrivilegesWindow(Kot, [] {
            auto *f = Form_Uprawnienia;
            QCOMPARE(f->edtFiltrKont->text(), QString());
            QCOMPARE(f->edtFiltrObiektow->text(), QString());
            QVERIFY(!f->lblBezOdbiorcy->isVisible());
            QCOMPARE(f->Selected().Name, Kot);
            QCOMPARE(f->SG1->Cells(0, f->SG1->Row()), Kot);
        });
        QCOMPARE(AllGranteeRecords(dbPath), before);
    }
};

KANDRELL_GUI_TEST_MAIN(FiltersTest)
#include "tst_filters.moc"
