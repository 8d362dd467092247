// Grant and revoke from the matrix: toggles, bulk statements, hostile names.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QElapsedTimer>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace fbtest;

namespace {

const QString User = QStringLiteral("KG_USER");
// The name holds a double quote, so it can stand in SQL only as a quoted identifier with that
// quote doubled. Any statement for this account has to go through Quoted.
const QString QuoteUser = QStringLiteral("kg\"q");
// An account named exactly like a template placeholder. It shows whether text that has already
// been filled in is taken for a placeholder again.
const QString PlaceholderUser = QStringLiteral("<TABLENAME>");

// Clicks the button only when there is no connection yet, so it can be called in either state. A
// failed QVERIFY returns from this helper only: the test is marked as failed, but the caller's
// next lines still run.
void Connect()
{
    if (!Form_Uprawnienia->Session().IBDatabase1.Connected())
        QTest::mouseClick(Form_Uprawnienia->AdvGlowButton2, Qt::LeftButton);
    QVERIFY(Form_Uprawnienia->Session().IBDatabase1.Connected());
}

// Commits through the window's own button, then requires that nothing is left pending. The tests
// call it before they read the server's records, because another attachment can't see uncommitted
// grants.
void Commit()
{
    QTest::mouseClick(Form_Uprawnienia->AdvGlowButton5, Qt::LeftButton);
    QVERIFY(!Form_Uprawnienia->Session().ChangesPending());
}

} // namespace

// The tests share one database, made once, and compare the account's complete list of privileges.
// So each test has to end with the account holding nothing, or the next comparison fails for a
// reason that isn't its own.
class GrantsTest : public QObject {
    Q_OBJECT
    QString dbPath;

    // Opens the window on `account` connected to the fixture database.
    void Window(const QString &account, std::function<void()> body)
    {
        InPrivilegesWindow(account, [this, body] {
            // Chooses the file only when the window isn't on it already; Connect then covers the
            // case where the file is right but the connection is closed.
            if (Form_Uprawnienia->DatabaseFile() != dbPath)
                ChooseDatabase(dbPath);
            Connect();
            body();
            // A failed check inside body returns from body alone, so this still runs and rolls
            // back what the test left pending. For the same reason, the lines after a call of
            // Window run even when its body failed.
            if (Form_Uprawnienia->Session().ChangesPending())
                QTest::mouseClick(Form_Uprawnienia->AdvGlowButton6, Qt::LeftButton);
        });
    }

private slots:
    void initTestCase()
    {
        // Quoted names keep their case, blanks and letters exactly, while T_A, T_B and T_C are
        // plain upper case. In SQL the doubled quote stands for one, so the fifth table is named
        // Q"uote.
        dbPath = CreateDatabase(QStringLiteral("grants.fdb"),
                                {QStringLiteral("create table T_A (id int not null primary key)"),
                                 QStringLiteral("create table T_B (id int)"), QStringLiteral("create table T_C (id int)"),
                                 QStringLiteral("create table \"Mixed Case\" (id int)"),
                                 QStringLiteral("create table \"Q\"\"uote\" (id int)"),
                                 QStringLiteral("create table \"Zażółć\" (id int)"),
                                 QStringLiteral("create table \"<USERNAME>\" (id int)")});
        CreateUser(User, QStringLiteral("x"));
        Connection c(dbPath);
        // Accounts are kept by the server and not in the fixture database, so a run that was cut
        // short can leave them behind. They are dropped first because creating an existing user
        // fails.
        const QStringList existing = ListUserNames();
        for (const QString &name : {QuoteUser, PlaceholderUser}) {
            if (existing.contains(name))
                c.Exec(QStringLiteral("drop user %1").arg(Quoted(name)));
            c.Exec(QStringLiteral("create user %1 password 'x'").arg(Quoted(name)));
        }
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(User);
        Connection c(dbPath);
        for (const QString &name : {QuoteUser, PlaceholderUser})
            c.Exec(QStringLiteral("drop user %1").arg(Quoted(name)));
    }

    void togglingEachCellBothWays_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("grantOption");
        QTest::addColumn<bool>("useSpace");
        // Letters in the order of the matrix columns, which start at 1 because column 0 holds the
        // table name. Column 4 takes letters[3], 'D' for DELETE. Two rows for each column give ten
        // cases.
        const char letters[] = "SIUDR";
        for (int col = 1; col <= 5; ++col) {
            QTest::addRow("%c plain, double-click", letters[col - 1]) << col << false << false;
            QTest::addRow("%c with grant option, space", letters[col - 1]) << col << true << true;
        }
    }
    void togglingEachCellBothWays()
    {
        QFETCH(int, col);
        QFETCH(bool, grantOption);
        QFETCH(bool, useSpace);
        // The same mapping as in the data function. For column 3 with the grant option the letter
        // is "U", and the record expected from the server is "T_A:U1".
        const QString letter = QString(QChar(QLatin1Char("SIUDR"[col - 1])));
        Window(User, [&] {
            auto *f = Form_Uprawnienia;
            // The focus starts on the grantee list, so finding it on the matrix after the check
            // box is set proves that it moved.
            f->SG1->setFocus();
            SetChecked(f->cbxWithGrantOption, grantOption);
            if (grantOption) // a click on the check box hands the focus to the matrix
                QCOMPARE(QApplication::focusWidget(), f->SG2);
            const int row = MatrixRow(QStringLiteral("T_A"));
            useSpace ? PressSpaceOn(col, row) : DoubleClickMatrixCell(col, row);
            // A cell shows "0" for a privilege held plainly, "1" for one held with grant option,
            // and nothing for one not held.
            QCOMPARE(f->SG2->Cells(col, row), grantOption ? QStringLiteral("1") : QStringLiteral("0"));
            QVERIFY(f->Session().ChangesPending());
            QVERIFY(f->aZatwierdz->isEnabled());
            Commit();
            QCOMPARE(Privileges(dbPath, User),
                     QStringList{QStringLiteral("T_A:") + letter + (grantOption ? '1' : '0')});
            // A held privilege is revoked whole, whatever the check box says.
            SetChecked(f->cbxWithGrantOption, true);
            // The same gesture on a filled cell revokes. In the plain cases the box is now on
            // while the cell shows "0", so a toggle that followed the box would leave "1" here
            // instead of an empty cell.
            useSpace ? PressSpaceOn(col, row) : DoubleClickMatrixCell(col, row);
            QCOMPARE(f->SG2->Cells(col, row), QString());
            Commit();
            QCOMPARE(Privileges(dbPath, User), QStringList());
            SetChecked(f->cbxWithGrantOption, false);
        });
    }

    void tableNameColumnGrantsAndRevokesAll()
    {
        Window(User, [this] {
            auto *f = Form_Uprawnienia;
            const int row = MatrixRow(QStringLiteral("T_B"));
            // The row now reads "---0-". A rule that asked whether any privilege is held would
            // revoke on the next double-click; the five records after the commit show that it
            // granted.
            DoubleClickMatrixCell(4, row); // DELETE held, SELECT empty
            DoubleClickMatrixCell(0, row); // grants ALL
            Commit();
            QCOMPARE(Privileges(dbPath, User), (QStringList{"T_B:D0", "T_B:I0", "T_B:R0", "T_B:S0", "T_B:U0"}));
            // SELECT alone decides: empty the others, keep SELECT, and the name cell revokes ALL.
            for (int col = 2; col <= 5; ++col)
                DoubleClickMatrixCell(col, row);
            // The four double-clicks each revoked one held privilege, so the row went from "00000"
            // to "0----".
            QCOMPARE(f->SG2->Cells(1, row), QStringLiteral("0"));
            PressSpaceOn(0, row);
            Commit();
            QCOMPARE(Privileges(dbPath, User), QStringList());
            // With grant option.
            SetChecked(f->cbxWithGrantOption, true);
            DoubleClickMatrixCell(0, row);
            Commit();
            QCOMPARE(Privileges(dbPath, User), (QStringList{"T_B:D1", "T_B:I1", "T_B:R1", "T_B:S1", "T_B:U1"}));
            SetChecked(f->cbxWithGrantOption, false);
            // The box is off again, yet all five privileges held with grant option go, so the name
            // column also revokes without regard to the box.
            DoubleClickMatrixCell(0, row);
            Commit();
            QCOMPARE(Privileges(dbPath, User), QStringList());
        });
    }

    void doubleClickOnHeaderOrWhileDisconnectedDoesNothing()
    {
        Window(User, [this] {
            auto *f = Form_Uprawnienia;
            QHeaderView *header = f->SG2->horizontalHeader();
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 10, 10));
            QVERIFY(!f->Session().ChangesPending());
            // Below the last row: the window at its first size leaves room there.
            f->resize(784, 561);
            // The view is scrolled to the top and given a moment to lay itself out, because the
            // cell rectangle read next depends on both.
            f->SG2->scrollToTop();
            QTest::qWait(20);
            const QRect last = f->SG2->CellRect(1, f->SG2->RowCount() - 1);
            // The click lands 10 pixels below the last row and the check asks for 15. Without that
            // room it would miss the empty area and the test would prove nothing.
            QVERIFY2(last.bottom() + 15 < f->SG2->viewport()->height(), "no room below the last row");
            QTest::mouseDClick(f->SG2->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 10));
            QVERIFY(!f->Session().ChangesPending());

            // While disconnected the matrix is empty and a space does nothing of ours.
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            QVERIFY(!f->Session().IBDatabase1.Connected());
            ErrorBoxes boxes;
            // The cell is addressed by number because the empty matrix has no table name to look
            // up.
            f->SG2->setFocus();
            QTest::keyClick(f->SG2, Qt::Key_Space);
            DoubleClickMatrixCell(1, 1);
            QVERIFY(!f->Session().ChangesPending());
            QCOMPARE(boxes.Texts, QStringList());
            QCOMPARE(Privileges(dbPath, User), QStringList());
            Connect();
            // While connected a space on the name column toggles the whole row;
            // other keys do nothing of ours.
            const int row = MatrixRow(QStringLiteral("T_A"));
            SetChecked(f->cbxWithGrantOption, false);
            // Makes the name cell current first, so both keys that follow act on the same cell and
            // only the key differs.
            ClickMatrixCell(0, row);
            QTest::keyClick(f->SG2, Qt::Key_X);
            QVERIFY(!f->Session().ChangesPending());
            QTest::keyClick(f->SG2, Qt::Key_Space);
            QVERIFY(f->Session().ChangesPending());
            // MatrixRows leaves out the header, so grid row 1 is at index 0. Five zeros mean that
            // all five privileges are held without grant option.
            QCOMPARE(MatrixRows().at(row - 1), QStringLiteral("T_A:00000"));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QCOMPARE(boxes.Texts, QStringList());
        });
    }

    void bulkOnTheCurrentRowOrOnEveryRow()
    {
        Window(User, [this] {
            auto *f = Form_Uprawnienia;
            // Only the current row, even with the focus on the user list.
            SetChecked(f->cbxDlaWTabel, false);
            // The current row stays T_C when the focus moves away. The column doesn't matter:
            // INSERT is current here, yet all five privileges are granted.
            ClickMatrixCell(2, MatrixRow(QStringLiteral("T_C")));
            f->SG1->setFocus();
            RunFromPopup(f->aGranAllWGO);
            Commit();
            QCOMPARE(Privileges(dbPath, User), (QStringList{"T_C:D1", "T_C:I1", "T_C:R1", "T_C:S1", "T_C:U1"}));
            RunFromPopup(f->aRevokeAll);
            Commit();
            QCOMPARE(Privileges(dbPath, User), QStringList());

            // Every row; then roll the whole run back.
            SetChecked(f->cbxDlaWTabel, true);
            RunFromPopup(f->aGranAll);
            // Row 0 is the header, so the rows of tables start at 1. SELECT stands for the whole
            // row here, as ALL includes it.
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                QCOMPARE(f->SG2->Cells(1, row), QStringLiteral("0"));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, User), QStringList());
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                QCOMPARE(f->SG2->Cells(1, row), QString());
        });
    }

    void oneFailingRowIsReportedAndTheOthersRun()
    {
        Connection c(dbPath);
        for (const char *table : {"T_A", "T_B", "T_C"})
            c.Exec(QStringLiteral("grant select on %1 to KG_USER").arg(QLatin1String(table)));
        Window(User, [this] {
            auto *f = Form_Uprawnienia;
            SetChecked(f->cbxDlaWTabel, true);
            QCOMPARE(f->SG2->Cells(1, MatrixRow(QStringLiteral("T_B"))), QStringLiteral("0"));
            // Another program hands the grant on T_B to another grantor after
            // the matrix was loaded: this window's plain REVOKE is refused.
            Connection other(dbPath);
            other.Exec(QStringLiteral("revoke select on T_B from KG_USER"));
            other.Exec(QStringLiteral("grant select on T_B to KG_USER granted by KG_INNY"));
            QStringList reports;
            // The error box is modal, so RunFromPopup doesn't return while it is open. The timer
            // keeps firing in the box's own event loop, notes the text and presses OK, which lets
            // the run go on to the next row.
            auto *timer = new QTimer(f);
            connect(timer, &QTimer::timeout, [&reports] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box && box->objectName() == QLatin1String("ErrorReport") && box->isVisible()) {
                    reports << box->text();
                    box->button(QMessageBox::Ok)->click();
                }
            });
            timer->start(5);
            RunFromPopup(f->aRevokeAll);
            // The timer belongs to the window but its handler refers to the local list of reports,
            // so it has to be gone before this block ends.
            timer->stop();
            delete timer;
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports[0].startsWith(QStringLiteral("Błąd 'UU.W.419':\n")), qPrintable(reports[0]));
            // The refused statement didn't undo the others: the revokes on T_A and T_C are still
            // waiting for the commit.
            QVERIFY(f->Session().ChangesPending());
            QCOMPARE(f->SG2->Cells(1, MatrixRow(QStringLiteral("T_A"))), QString());
            QCOMPARE(f->SG2->Cells(1, MatrixRow(QStringLiteral("T_C"))), QString());
            Commit();
            QCOMPARE(Privileges(dbPath, User), QStringList{"T_B:S0 by KG_INNY"});
        });
        // The grant was made in another grantor's name, so the revoke has to name that grantor
        // too. Left in place, it would show up in the next tests' lists.
        Connection(dbPath).Exec(QStringLiteral("revoke select on T_B from KG_USER granted by KG_INNY"));
    }

    // Another administrator holds an uncommitted REVOKE on T_B: this window's
    // statements on that record wait a bounded time, fail with the server's
    // message, and the window answers again; a bulk run goes on with its rows.
    void anotherAttachmentsPendingChangeDoesNotFreezeTheWindow()
    {
        Connection c(dbPath);
        for (const char *table : {"T_A", "T_B", "T_C"})
            c.Exec(QStringLiteral("grant select on %1 to KG_USER").arg(QLatin1String(table)));
        // A separate attachment with a transaction of its own, which stays open after ExecSQL. The
        // record on T_B is therefore changed but not committed while the window works.
        Connection other(dbPath);
        TIBTransaction held(&other.db);
        TIBQuery hold(&other.db, &held);
        hold.SQL = QStringList{QStringLiteral("revoke select on T_B from KG_USER")};
        hold.ExecSQL();
        // Without a bound the window would wait for ever: after a while this
        // ends the other transaction, so the statements go through and the
        // checks below fail instead of the test hanging.
        std::atomic<bool> done{false};
        // Waits up to 300 times 100 ms, about 30 seconds, and looks at the flag each time, so the
        // join below returns soon after the flag is set.
        std::thread watchdog([&] {
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                held.Rollback();
        });
        Window(User, [this] {
            auto *f = Form_Uprawnienia;
            const int b = MatrixRow(QStringLiteral("T_B"));
            // The other side's revoke isn't committed, so the window still reads the privilege as
            // held and its toggle will try to revoke it.
            QCOMPARE(f->SG2->Cells(1, b), QStringLiteral("0"));
            {
                // Each half has its own ErrorBoxes, so the count of one belongs to that half
                // alone.
                ErrorBoxes boxes;
                PressSpaceOn(1, b);
                QTRY_COMPARE(boxes.Texts.size(), 1);
                QVERIFY2(boxes.Texts[0].startsWith(QStringLiteral("ErrorReport: Błąd 'UU.W.419':\n")),
                         qPrintable(boxes.Texts[0]));
                QVERIFY2(boxes.Texts[0].contains(QLatin1String("concurrent transaction number")), qPrintable(boxes.Texts[0]));
                QVERIFY(!f->Session().ChangesPending());
                QCOMPARE(f->SG2->Cells(1, b), QStringLiteral("0"));
            }
            {
                ErrorBoxes boxes;
                SetChecked(f->cbxDlaWTabel, true);
                RunFromPopup(f->aRevokeAll);
                QTRY_COMPARE(boxes.Texts.size(), 1);
                QVERIFY2(boxes.Texts[0].contains(QLatin1String("concurrent transaction number")), qPrintable(boxes.Texts[0]));
                QVERIFY(f->Session().ChangesPending());
                // The expression picks the three tables that were granted. Only T_B, whose record
                // is locked, keeps its "0"; the rows before and after it were revoked.
                QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^T_[ABC]:"))),
                         (QStringList{QStringLiteral("T_A:-----"), QStringLiteral("T_B:0----"),
                                      QStringLiteral("T_C:-----")}));
            }
            Commit();
        });
        // The order matters: set the flag, wait for the thread, and only then touch the
        // transaction, so that two threads never use it at once.
        done = true;
        watchdog.join();
        held.Rollback();
        QCOMPARE(Privileges(dbPath, User), QStringList{QStringLiteral("T_B:S0")});
        // Works only after the roll-back above; while the other transaction held the record, this
        // revoke would have met the same lock.
        c.Exec(QStringLiteral("revoke select on T_B from KG_USER"));
    }

    // The wait is a wait: when the other attachment ends its transaction
    // within the bound, the toggle goes through instead of failing at once.
    void aLockReleasedWithinTheWaitLetsTheToggleThrough()
    {
        Connection c(dbPath);
        c.Exec(QStringLiteral("grant select on T_C to KG_USER"));
        Connection other(dbPath);
        TIBTransaction held(&other.db);
        TIBQuery hold(&other.db, &held);
        hold.SQL = QStringList{QStringLiteral("revoke select on T_C from KG_USER")};
        hold.ExecSQL();
        Window(User, [&] {
            auto *f = Form_Uprawnienia;
            const int row = MatrixRow(QStringLiteral("T_C"));
            QCOMPARE(f->SG2->Cells(1, row), QStringLiteral("0"));
            ErrorBoxes boxes;
            // About a second after the toggle starts waiting, the other side rolls back.
            std::thread release([&] {
                // Nothing that can return early may stand between the start of this thread and its
                // join: destroying a std::thread that hasn't been joined ends the program.
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                held.Rollback();
            });
            QElapsedTimer waited;
            waited.start();
            PressSpaceOn(1, row);
            const qint64 ms = waited.elapsed();
            release.join();
            QCOMPARE(boxes.Texts, QStringList());
            // The lock lasts about 1000 ms, but the clock starts slightly after the thread, so
            // half of that is enough to tell a real wait from an answer given at once.
            QVERIFY2(ms >= 500, qPrintable(QString::number(ms)));
            QCOMPARE(f->Session().PendingStatements(), QStringList{"REVOKE SELECT ON \"T_C\" FROM USER \"KG_USER\""});
            QCOMPARE(f->SG2->Cells(1, row), QString());
            Commit();
        });
        QCOMPARE(Privileges(dbPath, User), QStringList());
    }

    void hostileNamesAreAddressedExactly_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("table");
        QTest::newRow("quote in table") << User << "Q\"uote";
        QTest::newRow("mixed case with blank") << User << "Mixed Case";
        QTest::newRow("Polish letters") << User << "Zażółć";
        QTest::newRow("other placeholder as table") << User << "<USERNAME>";
        QTest::newRow("quote in account") << QuoteUser << "T_A";
        // Account and table carry each other's placeholder. Replacing one after the other would
        // put the table <USERNAME> in first and then overwrite it with the account's name.
        QTest::newRow("placeholder as account") << PlaceholderUser << "<USERNAME>";
    }
    void hostileNamesAreAddressedExactly()
    {
        QFETCH(QString, account);
        QFETCH(QString, table);
        Window(account, [&] {
            auto *f = Form_Uprawnienia;
            QCOMPARE(f->Selected().Name, account);
            const int row = MatrixRow(table);
            // MatrixRow gives 0 for a table it doesn't find, and row 0 is the header. Stopping
            // here keeps a missing name from looking like a toggle that failed.
            QVERIFY2(row > 0, qPrintable(table));
            DoubleClickMatrixCell(1, row);
            QCOMPARE(f->SG2->Cells(1, row), QStringLiteral("0"));
            Commit();
            QCOMPARE(Privileges(dbPath, account), QStringList{table + QStringLiteral(":S0")});
            DoubleClickMatrixCell(1, row);
            Commit();
            QCOMPARE(Privileges(dbPath, account), QStringList());
        });
    }

    void fillTemplateNeverSearchesInsertedText()
    {
        // The table's name comes out as "<USERNAME>" and the account's as "<TABLENAME>""x", with
        // its inner quote doubled. Each placeholder of the template is filled once, and the
        // inserted names are left alone.
        QCOMPARE(FillTemplate(QStringLiteral("GRANT ALL ON <TABLENAME> TO <USERNAME>"), QStringLiteral("<USERNAME>"),
                              QStringLiteral("<TABLENAME>\"x")),
                 QStringLiteral("GRANT ALL ON \"<USERNAME>\" TO USER \"<TABLENAME>\"\"x\""));
    }
};

KANDRELL_GUI_TEST_MAIN(GrantsTest)
#include "tst_grants.moc"
