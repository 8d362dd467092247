// Start-up, login, the account list and the main window's actions.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

using namespace fbtest;

namespace {

// CurrentStates fills this by position and every field is a bool, so a change of order here must
// be made there too: a swapped pair would still compile and check the wrong action.
struct ActionStates {
    bool polacz, rozlacz, dodaj, edytuj, usun, upraw, programy;
};

// Copies the enabled flags as they are at the moment of the call; a snapshot doesn't follow later
// changes, so take a new one after each step that may change the login or the current row.
ActionStates CurrentStates()
{
    return {Form1->aPolacz->isEnabled(), Form1->aRozlacz->isEnabled(), Form1->aDodaj->isEnabled(),
            Form1->aEdytuj->isEnabled(), Form1->aUsun->isEnabled(),   Form1->aUpraw->isEnabled(),
            Form1->aProgramyNZ->isEnabled()};
}

// A failed check returns from this helper only. The test is marked as failed, but the calling slot
// goes on with its next line.
void VerifyDetached()
{
    const ActionStates s = CurrentStates();
    QVERIFY(s.polacz && s.programy);
    QVERIFY(!s.rozlacz && !s.dodaj && !s.edytuj && !s.usun && !s.upraw);
    for (int panel = 0; panel < 3; ++panel)
        QCOMPARE(Form1->PanelText(panel), QString());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one Form1, one login
// dialog and one service connection, so some start from what an earlier one left. The start-up
// test needs a window not shown before; the delete test leaves KM_PLAIN logged in, and the
// wrong-password test logs it out; the dialog test after that expects SYSDBA as the last name
// typed and nothing attached. Moving a slot can break its neighbours.
class MainWindowTest : public QObject {
    Q_OBJECT
    QList<QUrl> openedUrls;

private slots:
    void initTestCase()
    {
        // Pages the program asks to open are recorded in openedUrls instead of reaching a browser,
        // which lets the tests count and compare them.
        Form1->OpenUrl = [this](const QUrl &url) { openedUrls << url; };
        // Together with SYSDBA these two make at least three accounts, which the grid test and the
        // failed-listing test require. KM_PLAIN is also logged in as, so its password matters.
        CreateUser(QStringLiteral("KM_PLAIN"), QStringLiteral("plain"));
        CreateUser(QStringLiteral("KM_OTHER"), QStringLiteral("other"));
    }
    void cleanupTestCase()
    {
        DropUserIfExists(QStringLiteral("KM_PLAIN"));
        DropUserIfExists(QStringLiteral("KM_OTHER"));
    }

    void startShowsLoginDialogAfterTheWindowAndCancelLeavesDetached()
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Kandrell :: Vostmark"));
        bool windowVisibleWhenAsked = false;
        // Armed before show(), because the dialog opens by itself afterwards and would otherwise
        // wait for an answer. The window's visibility is only noted inside and checked outside,
        // since a failed check in a lambda ends the lambda and not the test.
        auto cancelled = WhenDialog(Form_Polaczenie, [&] {
            windowVisibleWhenAsked = Form1->isVisible();
            QCOMPARE(Form_Polaczenie->AdvComboBox1->currentText(), QStringLiteral("SYSDBA"));
            QVERIFY(!Form_Polaczenie->btnOK->isDefault() && !Form_Polaczenie->btnOK->autoDefault());
            KeyToFocus(Qt::Key_Escape);
        });
        QElapsedTimer clock;
        clock.start();
        Form1->show();
        QVERIFY(WaitFor(cancelled));
        // The clock starts just before show(), so this sets a lower limit on the time from showing
        // the window to the dialog being answered: the dialog has to come with a delay, not
        // straight out of show().
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY(windowVisibleWhenAsked);
        // Escape gives 2 here, and the close box gives the same in
        // dialogReopensWithLastNameAndAFreshPassword: both ways of cancelling have one result.
        QCOMPARE(Form_Polaczenie->ModalResult, 2);
        QVERIFY(Form1->IBSecurityService1.Params.isEmpty());
        VerifyDetached();
        // The timer fires once: no second login dialog.
        QTest::qWait(500);
        QVERIFY(!QApplication::activeModalWidget());
        // An empty list still has two grid rows, the header and one blank row, so 2 is the count
        // to expect when nothing is listed.
        QCOMPARE(Form1->SG1->RowCount(), 2);
    }

    void detachedShortcutsDoNothing()
    {
        ShowDetached();
        const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                       QKeySequence(Qt::CTRL | Qt::Key_Delete), QKeySequence(Qt::Key_F10)};
        bool anyDialog = false;
        // Accepts any modal widget and closes it, so an unexpected dialog fails the check below
        // instead of holding the test in its own event loop. The flag is set by hand at the end
        // because no dialog is expected to set it.
        auto watcher = WhenModal([&](QWidget *w) {
            anyDialog = true;
            w->close();
            return true;
        });
        for (const QKeySequence &key : keys)
            QTest::keySequence(Form1, key);
        // Runs the event loop for a while, so that a dialog opened late or through a queued call
        // is still noticed.
        QTest::qWait(100);
        QVERIFY(!anyDialog);
        *watcher = true;
    }

    void enterEnterEnterLogsInWithTrimmedNameAndListsAccounts()
    {
        // The blanks around the name and the password must go, but the case typed must stay in
        // Params: "  sysdba " is sent as "sysdba", while LoginUser becomes "SYSDBA".
        LoginThroughDialog(QStringLiteral("  sysdba "), QStringLiteral(" ") + SysdbaPassword() + QStringLiteral("  "));
        QVERIFY(Form1->IBSecurityService1.Active());
        QCOMPARE(Form1->IBSecurityService1.Params,
                 (QStringList{QStringLiteral("user_name=sysdba"), QStringLiteral("password=") + SysdbaPassword()}));
        QCOMPARE(Form1->LoginUser, QStringLiteral("SYSDBA"));
        QCOMPARE(Form1->PanelText(0), QStringLiteral("SYSDBA"));
        QCOMPARE(Form1->PanelText(1), QStringLiteral("Użytkowników:"));

        // The accounts are read a second time, apart from the window, and compared place by place,
        // so the order counts as well as the content. Row 0 is the header: users[0] belongs on row
        // 1, and n accounts need n + 1 rows.
        const std::vector<TUserInfo> users = ListUsers();
        QCOMPARE(Form1->PanelText(2), QString::number(users.size()));
        QCOMPARE(Form1->SG1->RowCount(), int(users.size()) + 1);
        for (size_t i = 0; i < users.size(); ++i) {
            const int row = int(i) + 1;
            QCOMPARE(Form1->SG1->Cells(0, row), users[i].UserName);
            QCOMPARE(Form1->SG1->Cells(1, row), users[i].FirstName);
            QCOMPARE(Form1->SG1->Cells(4, row), QString::number(users[i].UserID));
            QCOMPARE(Form1->SG1->Cells(5, row), QString::number(users[i].GroupID));
        }
        QCOMPARE(Form1->SG1->Row(), 1);
        const ActionStates s = CurrentStates();
        // The delete action is left out on purpose of this check: it depends on the account in the
        // current row, which deleteIsKeptFromSysdbaAndTheLoggedInAccount covers.
        QVERIFY(!s.polacz && s.rozlacz && s.dodaj && s.edytuj && s.upraw && s.programy);
    }

    void f10OpensThePrivilegesWindowWhenAttached()
    {
        ShowLoggedIn();
        bool opened = false;
        auto done = WhenDialog(Form_Uprawnienia, [&] {
            opened = true;
            Form_Uprawnienia->close();
        });
        // A window's shortcut fires only while that window is active, so the main window is
        // activated before the key is sent.
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::Key_F10));
        QVERIFY(WaitFor(done));
        QVERIFY(opened);
        QVERIFY(Form1->IBSecurityService1.Active()); // returning changes nothing
    }

    // The grid draws from the account list: what the view shows on every row
    // is what the server holds, names to the left and IDs centred, a cell
    // changed by hand leaves the other rows as they were, and a grid cut
    // short keeps the rows left.
    void theGridDrawsEveryAccountAsListed()
    {
        ShowLoggedIn();
        Form1->LoadUserList();
        const std::vector<TUserInfo> users = ListUsers();
        // The checks below read users[2] and the two last rows, so fewer than three accounts would
        // put them out of range.
        QVERIFY(users.size() >= 3);
        TAdvStringGrid *grid = Form1->SG1;
        // The model has no header row and takes the row first, while the grid counts the header
        // and takes the column first: grid cell (1, 2) is model index (1, 1), and grid cell (4, 3)
        // is model index (2, 4).
        QAbstractItemModel *model = grid->model();
        QCOMPARE(model->rowCount(), int(users.size()));
        // Takes model rows, not grid rows. The mask drops the vertical part of the alignment,
        // which would otherwise make a comparison with AlignLeft alone fail.
        const auto alignment = [model](int row, int col) {
            return model->data(model->index(row, col), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                   Qt::AlignHorizontal_Mask;
        };
        for (size_t i = 0; i < users.size(); ++i) {
            const int row = int(i);
            QCOMPARE(model->data(model->index(row, 0)).toString(), users[i].UserName);
            QCOMPARE(model->data(model->index(row, 3)).toString(), users[i].LastName);
            QCOMPARE(model->data(model->index(row, 4)).toString(), QString::number(users[i].UserID));
            QCOMPARE(alignment(row, 0), Qt::AlignLeft);
            QCOMPARE(alignment(row, 4), Qt::AlignHCenter);
            QCOMPARE(alignment(row, 5), Qt::AlignHCenter);
        }
        // A cell aligned on its own keeps it until its row goes; a row made
        // again takes its column's alignment.
        const int last = grid->RowCount() - 1;
        // With three accounts RowCount() is 4 and last is 3, so the cell set here is model row 2,
        // and model row 1 shows that its neighbour keeps the column's alignment.
        grid->SetAlignment(4, last, Qt::AlignRight);
        QCOMPARE(alignment(last - 1, 4), Qt::AlignRight);
        QCOMPARE(alignment(last - 2, 4), Qt::AlignHCenter);
        grid->SetRowCount(last);
        grid->SetRowCount(last + 1);
        QCOMPARE(alignment(last - 1, 4), Qt::AlignHCenter);
        // A column aligned whole takes over its cells aligned one by one.
        grid->SetAlignment(4, 1, Qt::AlignRight);
        grid->SetColAlignment(4, Qt::AlignLeft);
        QCOMPARE(alignment(0, 4), Qt::AlignLeft);
        Form1->LoadUserList();
        // Column 1 of row 2 belongs to users[1]. The names on rows 2 and 3 are read afterwards to
        // show that the change stayed in its own cell.
        grid->SetCell(1, 2, QStringLiteral("zmienione"));
        QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral("zmienione"));
        QCOMPARE(grid->Cells(0, 2), users[1].UserName);
        QCOMPARE(grid->Cells(0, 3), users[2].UserName);
        Form1->LoadUserList();
        // A reload replaces what was written by hand with the account's own first name.
        QCOMPARE(grid->Cells(1, 2), users[1].FirstName);
        // Three rows are the header and two accounts, so users[0] and users[1] must still be
        // drawn; the reload below brings the full count back.
        grid->SetRowCount(3);
        QCOMPARE(grid->Cells(0, 1), users[0].UserName);
        QCOMPARE(grid->Cells(0, 2), users[1].UserName);
        Form1->LoadUserList();
        QCOMPARE(grid->RowCount(), int(users.size()) + 1);
    }

    // A service listing that fails keeps no account of the list it was to
    // replace: none is shown, and none stands behind the blank row.
    void aFailedServiceListingListsNoAccount()
    {
        ShowLoggedIn();
        Form1->LoadUserList();
        QVERIFY(Form1->AccountList.size() >= 3);
        QVERIFY(!Form1->Accounts->SeesWholeAccounts());
        // Detaching the service directly, not through the window's log-out, leaves the window as
        // if logged in, so the next listing has a connection that can't answer.
        Form1->IBSecurityService1.Detach();
        ReloadListingNothing();
        // Attached again before the early return below, so that the tests after this one find the
        // service working even when this one fails.
        Form1->IBSecurityService1.Attach();
        // A check that fails inside ReloadListingNothing returns only from there, so the result is
        // asked for here before going on.
        if (QTest::currentTestFailed())
            return;
        Form1->LoadUserList();
        QCOMPARE(Form1->AccountList.size(), ListUsers().size());
    }

    void deleteIsKeptFromSysdbaAndTheLoggedInAccount_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("SYSDBA") << "SYSDBA" << false;
        QTest::newRow("sysdba") << "sysdba" << false;
        QTest::newRow("SysDba") << "SysDba" << false;
        QTest::newRow("logged in") << "KM_PLAIN" << false;
        QTest::newRow("logged in, lower case") << "km_plain" << false;
        QTest::newRow("another account") << "KM_OTHER" << true;
        QTest::newRow("blank row") << "" << false;
    }
    // The name is written straight into the grid, so "SysDba" or "km_plain" need not be an account
    // on the server. What is tested is the rule on the row's text, which must ignore case for both
    // SYSDBA and the account logged in.
    void deleteIsKeptFromSysdbaAndTheLoggedInAccount()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        // Log in as an ordinary account, so the two exclusions differ.
        if (Form1->LoginUser != QLatin1String("KM_PLAIN")) {
            // This runs for the first data row only; the later ones find KM_PLAIN still logged in.
            QTest::mouseClick(Form1->AdvGlowButton2, Qt::LeftButton);
            LoginThroughDialog(QStringLiteral("km_plain"), QStringLiteral("plain"));
            QCOMPARE(Form1->LoginUser, QStringLiteral("KM_PLAIN"));
        }
        if (Form1->SG1->RowCount() < 3)
            Form1->SG1->SetRowCount(3);
        // The rule reads the grid's current row; moving onto the row re-evaluates it.
        Form1->SG1->SetCell(0, 2, name);
        // After the first data row the grid already stands on row 2, so it goes to row 1 first to
        // make SetRow(2) a real move.
        Form1->SG1->SetRow(1);
        Form1->SG1->setFocus();
        Form1->SG1->SetRow(2);
        QCOMPARE(Form1->aUsun->isEnabled(), enabled);
        // Editing isn't held back by this rule: it stays enabled in each case, even for SYSDBA and
        // the blank row.
        QVERIFY(Form1->aEdytuj->isEnabled());
    }

    void wrongPasswordReportsAndStaysDetached()
    {
        QTest::mouseClick(Form1->AdvGlowButton2, Qt::LeftButton); // log out
        QCOMPARE(Form1->SG1->RowCount(), 2);
        // GridColumn leaves the header out, so an empty list reads as one empty string, the blank
        // row.
        QCOMPARE(GridColumn(Form1->SG1, 0), QStringList{QString()});
        VerifyDetached();

        QString text;
        QString caption;
        // Armed before the login, because the box is modal and has to be answered while the login
        // is still under way.
        auto reported = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok, &text, &caption);
        LoginThroughDialog(QStringLiteral("SYSDBA"), QStringLiteral("wrong"));
        QVERIFY(WaitFor(reported));
        QVERIFY2(text.startsWith(QStringLiteral("Błąd 'U1.P.206':\n")), qPrintable(text));
        // What follows the heading comes from the failed login and may be worded differently, so
        // only its presence is checked.
        QVERIFY(text.size() > int(QStringLiteral("Błąd 'U1.P.206':\n").size()));
        QCOMPARE(caption, QStringLiteral("Kandrell"));
        QVERIFY(!Form1->IBSecurityService1.Active());
        VerifyDetached();
    }

    void dialogReopensWithLastNameAndAFreshPassword()
    {
        // Set as the handler's last step. A failed check inside the lambda leaves it early, and
        // the flag then stays false.
        bool checked = false;
        auto done = WhenDialog(Form_Polaczenie, [&] {
            QCOMPARE(Form_Polaczenie->AdvComboBox1->currentText(), QStringLiteral("SYSDBA"));
            QCOMPARE(Form_Polaczenie->AdvEdit1->text(), QString());
            QCOMPARE(Form_Polaczenie->AdvEdit1->echoMode(), QLineEdit::Password);
            QVERIFY(!Form_Polaczenie->cbxPokazHaslo->isChecked());
            QCOMPARE(QApplication::focusWidget()->window(), Form_Polaczenie);
            QVERIFY(QApplication::focusWidget() == Form_Polaczenie->AdvComboBox1 ||
                    QApplication::focusWidget() == Form_Polaczenie->AdvComboBox1->lineEdit());

            // Show-password reveals and masks again.
            QTest::keyClicks(Form_Polaczenie->AdvEdit1, QStringLiteral("abc"));
            // A check box reacts only on its indicator and text, so the click is aimed near the
            // left edge; the middle of a wide one may be empty space.
            QTest::mouseClick(Form_Polaczenie->cbxPokazHaslo, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(Form_Polaczenie->AdvEdit1->echoMode(), QLineEdit::Normal);
            QTest::mouseClick(Form_Polaczenie->cbxPokazHaslo, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(Form_Polaczenie->AdvEdit1->echoMode(), QLineEdit::Password);

            // A blank user name keeps OK disabled; the password plays no part.
            QLineEdit *name = Form_Polaczenie->AdvComboBox1->lineEdit();
            // The whole name is selected so that the three blanks replace it; added to it, they
            // would leave a name that isn't blank.
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("   "));
            QVERIFY(!Form_Polaczenie->btnOK->isEnabled());
            name->clear();
            QVERIFY(!Form_Polaczenie->btnOK->isEnabled());
            QTest::keyClicks(name, QStringLiteral("x"));
            QVERIFY(Form_Polaczenie->btnOK->isEnabled());
            // With OK disabled, Enter from the password goes to Anuluj and cancels nothing by itself.
            name->clear();
            Form_Polaczenie->AdvEdit1->setFocus();
            KeyToFocus(Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), Form_Polaczenie->btnAnuluj);
            QVERIFY(Form_Polaczenie->isVisible());
            Form_Polaczenie->close(); // the close box cancels
            checked = true;
        });
        // The handler leaves "abc" typed as the password, so comparing Params with this copy shows
        // that cancelling takes nothing over from the dialog.
        const QStringList before = Form1->IBSecurityService1.Params;
        QTest::mouseClick(Form1->AdvGlowButton1, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(checked);
        QCOMPARE(Form_Polaczenie->ModalResult, 2);
        QCOMPARE(Form1->IBSecurityService1.Params, before);
        VerifyDetached();
    }

    void emptyPasswordIsSentAsAnEmptyLine()
    {
        auto reported = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok);
        LoginThroughDialog(QStringLiteral("SYSDBA"), QString());
        QVERIFY(WaitFor(reported));
        // The values tried stay in Params although the login failed. An empty password must keep
        // its "password=" line, not lose it.
        QCOMPARE(Form1->IBSecurityService1.Params,
                 (QStringList{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=")}));
    }

    void escapedFailuresReachTheExceptionBoxAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // The four rows fix when a full stop is added: "źle" ends in a letter and gets one,
        // "Koniec." has one already, "Uwaga!" ends in a character that sorts before it (0x21
        // against 0x2E) and stays as it is, and an empty message stays empty.
        QTest::newRow("letter gets a full stop") << "Coś poszło źle" << "Coś poszło źle.";
        QTest::newRow("full stop kept") << "Koniec." << "Koniec.";
        QTest::newRow("exclamation below the full stop") << "Uwaga!" << "Uwaga!";
        QTest::newRow("empty") << "" << "";
    }
    void escapedFailuresReachTheExceptionBoxAndTheProgramGoesOn()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QAction failing(Form1);
        failing.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
        Form1->addAction(&failing);
        // The exception leaves the slot while the key event is being handled, so the test can go
        // on only if the application catches it further up and shows its box.
        connect(&failing, &QAction::triggered, [&] { throw Exception(message); });
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        auto shownBox = WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || box->objectName() != QLatin1String("ExceptionBox"))
                return false;
            // Everything is copied out while the box is open, as it may be gone by the time the
            // checks run.
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            // The click waits for the next turn of the event loop, so the box isn't closed from
            // within the handler that is looking at it. With the box as context, the click is
            // dropped if the box goes first.
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            return true;
        });
        ShowMainWindow();
        QTest::keySequence(Form1, failing.shortcut());
        QVERIFY(WaitFor(shownBox));
        QCOMPARE(text, shown);
        QCOMPARE(caption, QStringLiteral("Kandrell"));
        QCOMPARE(icon, QMessageBox::Critical);
        Form1->removeAction(&failing);
        // Still running: the next action works.
        QTest::mouseClick(Form1->AdvGlowButton7, Qt::LeftButton);
        QVERIFY(!openedUrls.isEmpty());
    }

    void silentAbortShowsNothing()
    {
        ShowMainWindow();
        QAction aborting(Form1);
        aborting.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
        Form1->addAction(&aborting);
        // Counted because "no box" alone would also hold if the shortcut had never reached the
        // action.
        int reached = 0;
        connect(&aborting, &QAction::triggered, [&reached] {
            ++reached;
            throw EAbort();
        });
        bool anyBox = false;
        auto watcher = WhenModal([&](QWidget *w) {
            anyBox = true;
            w->close();
            return true;
        });
        QTest::keySequence(Form1, aborting.shortcut());
        QTest::qWait(100);
        *watcher = true;
        QCOMPARE(reached, 1); // the shortcut did reach the action
        QVERIFY(!anyBox);
        Form1->removeAction(&aborting);
    }

    // Each toolbar button shows its action's hint; an action without one shows none.
    void onlyGivenHintsShowAsTooltips()
    {
        auto *f = Form_Uprawnienia;
        const QList<std::pair<QToolButton *, QString>> buttons{
            {Form1->AdvGlowButton1, QStringLiteral("Połącz do FIREBIRD")},
            {Form1->AdvGlowButton2, QStringLiteral("Rozłącz od FIREBIRD")},
            {Form1->AdvGlowButton3, QString()},
            {Form1->AdvGlowButton4, QString()},
            {Form1->AdvGlowButton5, QString()},
            {Form1->AdvGlowButton6, QStringLiteral("Uprawnienia użytkowników")},
            {Form1->AdvGlowButton7, QStringLiteral("Vostmark :: Oprogramowanie na zamówienie")},
            {f->AdvGlowButton1, QStringLiteral("Wybór bazy danych")},
            {f->AdvGlowButton2, QString()},
            {f->AdvGlowButton4, QString()},
            {f->AdvGlowButton5, QString()}};
        for (const auto &[button, hint] : buttons) {
            QToolTip::hideText();
            // A tooltip may take a moment to vanish after hideText(). Without this wait the
            // previous button's hint could be read as this one's.
            QTRY_VERIFY(!QToolTip::isVisible());
            const QPoint at(5, 5);
            // The help event is sent directly, which gives the same result as resting the mouse on
            // the button but needs no real pointer and no hover delay.
            QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
            QApplication::sendEvent(button, &help);
            // A tooltip that isn't visible is read as an empty string, so a button without a hint
            // passes only if nothing at all is shown.
            QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), hint);
        }
        QToolTip::hideText();
    }

    void makersPageOpensThroughTheSeam()
    {
        // Earlier tests click the same button, so the record is emptied first; comparing whole
        // lists then shows that one click opens one page.
        openedUrls.clear();
        QTest::mouseClick(Form1->AdvGlowButton7, Qt::LeftButton);
        QCOMPARE(openedUrls, QList<QUrl>{QUrl(QString::fromLatin1(TForm1::MakerPage))});
    }

    void closingWhileAttachedDetachesAndEmptiesTheList()
    {
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        QVERIFY(Form1->IBSecurityService1.Active());
        // More than the header and a blank row must be there before closing, or the count of 2
        // afterwards would prove nothing.
        QVERIFY(Form1->SG1->RowCount() > 2);
        Form1->close();
        QVERIFY(!Form1->IBSecurityService1.Active());
        QCOMPARE(Form1->SG1->RowCount(), 2);
        QCOMPARE(Form1->LoginUser, QString());
    }
};

KANDRELL_GUI_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
