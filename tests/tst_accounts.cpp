// Adding, editing and deleting accounts through the editor and the question box.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "server/Errors.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>

using namespace fbtest;

namespace {

// Selects the old content first, so that typing replaces it whole. An empty `text` has nothing to
// type, so Delete removes the selection instead. The change goes through key events, as a user's
// would, and not through setText(), which does not emit textEdited.
void Type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        TypeInto(edit, text);
}

// Answers the standard exception box, returning its text through `text`.
std::shared_ptr<bool> AnswerExceptionBox(QString *text)
{
    // `text` is filled only when the box turns up, so the caller's string must live until the
    // returned flag has been waited for.
    return AnswerBox(QStringLiteral("ExceptionBox"), QMessageBox::Ok, text);
}

// The status bar counts the reloaded grid, and the grid holds what the
// service manager lists now: inactive accounts, which SEC$USERS also holds,
// are not listed and not counted.
void CheckCountShowsTheListing()
{
    // The rows stand in the order the server listed them. They are sorted here only to compare the
    // two sets, so this check says nothing about row order.
    QStringList grid = GridColumn(Form1->SG1, 0);
    grid.sort();
    QCOMPARE(grid, ListedUserNames());
    // The expected count comes from the grid, which was just matched with the server's listing;
    // together the two checks tie the status bar to the server.
    QCOMPARE(Form1->PanelText(2), QString::number(grid.size()));
}

} // namespace

// The tests share one server, the main window Form1 and the single editor Form_EdycjaUsera, and
// accounts made by one test may still be there in the next. Each test first queues what is to
// happen inside a modal window, then triggers the action, then waits for the returned flag: the
// editor's call returns only once it is closed, so nothing could be queued after it. A failed
// check inside a queued lambda leaves only that lambda, not the test. Qt Test runs the slots in
// the order they are declared.
class AccountsTest : public QObject {
    Q_OBJECT

private slots:
    // Leftovers of an interrupted run are dropped before the login. The first test reads the row
    // count without reloading the list, so an account dropped later would still be counted there.
    void initTestCase()
    {
        for (const char *name : {"KA_NEW", "KA_D1", "KA_D2", "KA_D3", "KA_EDIT", "KA_GONE"})
            DropUserIfExists(QString::fromLatin1(name));
        StartAndLogIn();
    }
    // Runs after the last test, also when tests failed, so accounts a test left halfway are
    // dropped here. It needs a running server, which the last test has to bring back.
    void cleanupTestCase()
    {
        for (const char *name : {"KA_NEW", "KA_D1", "KA_D2", "KA_D3", "KA_EDIT", "KA_GONE"})
            DropUserIfExists(QString::fromLatin1(name));
    }

    void addThroughTheEditorWithEnterBetweenFields()
    {
        // Row 0 is the header, so RowCount() is the number of accounts plus one. Only the
        // difference of one matters below.
        const int countBefore = Form1->SG1->RowCount();
        auto done = WhenDialog(Form_EdycjaUsera, [] {
            auto *f = Form_EdycjaUsera;
            QCOMPARE(f->windowTitle(), QStringLiteral("Edycja Użytkownika"));
            // When adding, the name can be typed and has the focus; when editing, the field is
            // disabled and the focus starts on AdvEdit2.
            QVERIFY(f->AdvEdit1->isEnabled());
            QCOMPARE(QApplication::focusWidget(), f->AdvEdit1);
            QVERIFY(!f->btnOK->isEnabled());
            QCOMPARE(f->AdvEdit5->echoMode(), QLineEdit::Password);
            const QList<std::pair<QLineEdit *, QString>> typing{{f->AdvEdit1, "ka_new"}, {f->AdvEdit2, "Zażółć"},
                                                               {f->AdvEdit3, "Gęślą"},   {f->AdvEdit4, "Jaźń"},
                                                               {f->AdvEdit5, "tajne"},   {f->AdvEdit6, "tajne"}};
            // The focus is checked before each text is typed, so every Enter must have moved on by
            // exactly one field in this order. The texts go to whatever has the focus, not to a
            // given edit, so a wrong step would also put them in the wrong field.
            for (const auto &[edit, text] : typing) {
                QCOMPARE(QApplication::focusWidget(), edit);
                TypeToFocus(text);
                KeyToFocus(Qt::Key_Return); // moves on, never presses OK
                QVERIFY(f->isVisible());
            }
            // The sixth Enter, in the confirmation field, must not have accepted the editor
            // either: OK is enabled by now, and only the click below presses it.
            QVERIFY(f->btnOK->isEnabled());
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Insert));
        QVERIFY(WaitFor(done));
        // ModalResult is 1 after OK and 2 after a cancel.
        QCOMPARE(Form_EdycjaUsera->ModalResult, 1);

        const auto users = ListUsers();
        // Typed as ka_new, the account is on the server as KA_NEW.
        const TUserInfo *u = FindUser(users, QStringLiteral("KA_NEW"));
        QVERIFY(u);
        // Polish letters in all three names show that the text keeps its characters on the way to
        // the server and back.
        QCOMPARE(u->FirstName, QStringLiteral("Zażółć"));
        QCOMPARE(u->MiddleName, QStringLiteral("Gęślą"));
        QCOMPARE(u->LastName, QStringLiteral("Jaźń"));
        QVERIFY(CanLogIn(QStringLiteral("KA_NEW"), QStringLiteral("tajne")));
        QCOMPARE(Form1->SG1->RowCount(), countBefore + 1);
        // After an add the selection goes to the last row of the reloaded grid.
        QCOMPARE(Form1->SG1->Row(), Form1->SG1->RowCount() - 1);
        CheckCountShowsTheListing();
    }

    // The space stands at a different place in each row. The leading and trailing cases make sure
    // such a name is refused and not quietly trimmed into a valid one.
    void nameWithSpaceIsRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("inner") << "ka bad";
        QTest::newRow("leading") << " kabad";
        QTest::newRow("trailing") << "kabad ";
    }
    void nameWithSpaceIsRefusedBeforeSending()
    {
        QFETCH(QString, name);
        // Both the grid and the server are recorded, so the refusal has to leave each of them as
        // it was.
        const QStringList before = GridColumn(Form1->SG1, 0);
        const QStringList onServer = ListUserNames();
        auto done = WhenEditorAdds(name);
        QString text;
        // Two windows follow one click, the editor and then the exception box, so both answers
        // must be queued before it.
        auto shown = AnswerExceptionBox(&text);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(shown));
        QVERIFY2(text.contains(QStringLiteral("spacji")) && text.endsWith('.'), qPrintable(text));
        QCOMPARE(ListUserNames(), onServer);
        QCOMPARE(GridColumn(Form1->SG1, 0), before);
        // A refusal of the name alone must not cost the login.
        QVERIFY(Form1->IBSecurityService1.Active());
    }

    // Through the service manager an edit sends only what changed: a first
    // name another tool set while the editor was open stays, an emptied
    // middle name is cleared on the server, and the password stays.
    void editSendsOnlyWhatChangedAndClearsAnEmptiedName()
    {
        CreateUser(QStringLiteral("KA_EDIT"), QStringLiteral("stare"));
        {
            auto s = AttachService();
            s->UserName = QStringLiteral("KA_EDIT");
            s->SetFirstName(QStringLiteral("Anna"));
            s->SetMiddleName(QStringLiteral("Środek"));
            // IDs other than zero are needed here: an edit that sent zeros for the fields the
            // editor does not show would otherwise go unnoticed.
            s->SetUserID(5);
            s->SetGroupID(6);
            s->ModifyUser();
        }
        // The account was changed past the main window, so its grid must be reloaded before the
        // row can be found and the editor filled from it.
        Form1->LoadUserList();
        const int row = SelectAccount(QStringLiteral("KA_EDIT"));
        QVERIFY(row > 0);
        // Cells() takes the column first, then the row. Column 4 holds the user ID, columns 0, 1
        // and 2 the account name, first name and middle name.
        QCOMPARE(Form1->SG1->Cells(4, row), QStringLiteral("5"));
        auto done = WhenDialog(Form_EdycjaUsera, [] {
            auto *f = Form_EdycjaUsera;
            QVERIFY(!f->AdvEdit1->isEnabled());
            // Only the edit is disabled; its caption stays enabled.
            QVERIFY(f->AdvEdit1->Label->isEnabled());
            QCOMPARE(f->AdvEdit1->text(), QStringLiteral("KA_EDIT"));
            QCOMPARE(f->AdvEdit3->text(), QStringLiteral("Środek"));
            QCOMPARE(QApplication::focusWidget(), f->AdvEdit2);
            // Nothing has been changed yet, so there is nothing for OK to send.
            QVERIFY(!f->btnOK->isEnabled());
            Type(f->AdvEdit3, QString());
            Type(f->AdvEdit4, QStringLiteral("Nowak"));
            QVERIFY(f->btnOK->isEnabled());
            // Meanwhile another tool changes the first name.
            auto other = AttachService();
            // This runs while the editor is open and still holds "Anna". The request sets the
            // first name alone, so the other fields stay for the editor to change.
            other->UserName = QStringLiteral("KA_EDIT");
            other->SetFirstName(QStringLiteral("Inna"));
            other->ModifyUser();
            f->btnOK->setFocus();
            KeyToFocus(Qt::Key_Return); // a focused button presses with Enter
        });
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Return));
        QVERIFY(WaitFor(done));
        QCOMPARE(Form_EdycjaUsera->ModalResult, 1);
        const auto users = ListUsers();
        const TUserInfo *u = FindUser(users, QStringLiteral("KA_EDIT"));
        QVERIFY(u);
        // Read with isql-fb from SEC$USERS: the middle name is empty, not NULL.
        const auto rows = IsqlRows(AccountsDatabase(),
                                   {QStringLiteral("SEC$FIRST_NAME"), QStringLiteral("'['||SEC$MIDDLE_NAME||']'"),
                                    QStringLiteral("SEC$LAST_NAME")},
                                   QStringLiteral("from SEC$USERS where SEC$USER_NAME = 'KA_EDIT'"));
        // "Inna" is the other tool's value: had the editor sent all its fields, "Anna" would be
        // back. "[]" is the cleared middle name; a NULL would make the whole concatenation NULL
        // and lose the brackets. "Nowak" is what the editor typed.
        QCOMPARE(rows, (QList<QStringList>{{"Inna", "[]", "Nowak"}}));
        // QString compares null and empty as equal, so this line alone could not tell an empty
        // name from NULL.
        QCOMPARE(u->MiddleName, QString());
        QCOMPARE(u->LastName, QStringLiteral("Nowak"));
        // The editor has no ID fields: the IDs the account had stay.
        QCOMPARE(u->UserID, 5);
        QCOMPARE(u->GroupID, 6);
        // Both password fields were left empty, which means keep the password and not set an empty
        // one.
        QVERIFY(CanLogIn(QStringLiteral("KA_EDIT"), QStringLiteral("stare")));
        QCOMPARE(Form1->SG1->Row(), row);
        QCOMPARE(Form1->SG1->Cells(1, row), QStringLiteral("Inna"));
        QCOMPARE(Form1->SG1->Cells(2, row), QString());
    }

    // Only the two password fields are filled, so a new password by itself must be enough to
    // enable OK and be sent.
    void doubleClickEditsWithANewPassword()
    {
        CreateUser(QStringLiteral("KA_EDIT"), QStringLiteral("stare"));
        Form1->LoadUserList();
        const int row = SelectAccount(QStringLiteral("KA_EDIT"));
        auto done = WhenDialog(Form_EdycjaUsera, [] {
            Type(Form_EdycjaUsera->AdvEdit5, QStringLiteral("nowe"));
            Type(Form_EdycjaUsera->AdvEdit6, QStringLiteral("nowe"));
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        });
        // The mouse event goes to the viewport, so the cell's rectangle is used in the viewport's
        // coordinates.
        const QRect cell = Form1->SG1->CellRect(1, row);
        ActivateMainWindow();
        QTest::mouseDClick(Form1->SG1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(WaitFor(done));
        QVERIFY(CanLogIn(QStringLiteral("KA_EDIT"), QStringLiteral("nowe")));
        // Without this check an edit that left the old password working as well would pass.
        QVERIFY(!CanLogIn(QStringLiteral("KA_EDIT"), QStringLiteral("stare")));
    }

    void doubleClickOnTheHeaderDoesNothing()
    {
        bool opened = false;
        // Nothing should open here. If a window does, it is closed at once, so that the test fails
        // on `opened` and does not hang in a modal loop.
        auto watcher = WhenModal([&](QWidget *w) {
            opened = true;
            w->close();
            return true;
        });
        QHeaderView *header = Form1->SG1->horizontalHeader();
        // The header is a widget of its own with its own viewport. The point lies 10 pixels inside
        // column 1, clear of the section's edge, where a double click would concern resizing.
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 10, 10));
        // There is no event to wait for when nothing happens, so a window that would open a little
        // late is given 100 ms.
        QTest::qWait(100);
        *watcher = true;
        QVERIFY(!opened);
    }

    // The rows spell out when OK is enabled. Adding needs a name that is not blank and two equal
    // passwords that are not blank. Editing needs an account name, at least one typed change, and
    // two equal passwords, where both left empty also counts as equal.
    void editorOkRule_data()
    {
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<QString>("startName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("enabled");
        // A null text means: leave the edit untouched.
        const QString keep;
        // Three spaces count as no name, although the passwords match. The "" for startName is
        // empty but not null, unlike `keep`.
        QTest::newRow("add: blank name") << true << "" << "   " << keep << "a" << "a" << false;
        QTest::newRow("add: no password") << true << "" << "x" << keep << keep << keep << false;
        // The two entries are equal, yet a password of spaces only is treated as missing.
        QTest::newRow("add: spaces as password") << true << "" << "x" << keep << "  " << "  " << false;
        // A password with a blank at either end is refused after OK (the login trims it): see tst_accountflags.
        QTest::newRow("add: name with spaces around kept") << true << "" << " x " << keep << "a b" << "a b" << true;
        // The confirmation is compared with case, so "a" and "A" do not match.
        QTest::newRow("add: case differs") << true << "" << "x" << keep << "a" << "A" << false;
        QTest::newRow("edit: nothing typed") << false << "KA_EDIT" << keep << keep << keep << keep << false;
        QTest::newRow("edit: name change only") << false << "KA_EDIT" << keep << "Z" << keep << keep << true;
        QTest::newRow("edit: one password") << false << "KA_EDIT" << keep << keep << "a" << keep << false;
        // Nothing is trimmed before the comparison: "a" and "a " differ.
        QTest::newRow("edit: trailing space") << false << "KA_EDIT" << keep << keep << "a" << "a " << false;
        QTest::newRow("edit: same passwords") << false << "KA_EDIT" << keep << keep << "a" << "a" << true;
        // editorOkRule() opens the editor with the last name "L". Typing the same "L" over it
        // leaves the value equal, yet OK is enabled: the typing counts, not a difference from the
        // start value.
        QTest::newRow("edit: typed and undone") << false << "KA_EDIT" << keep << "L" << keep << keep << true;
        // The last name was changed, but with no account name there is nobody to send the change
        // for.
        QTest::newRow("edit: row without name") << false << "" << keep << "Z" << keep << keep << false;
    }
    void editorOkRule()
    {
        QFETCH(bool, addMode);
        QFETCH(QString, startName);
        QFETCH(QString, name);
        QFETCH(QString, lastName);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(bool, enabled);
        auto *f = Form_EdycjaUsera;
        // ShowEditor() takes its starting values from these members. They outlive each showing, so
        // every row sets them anew and does not inherit those of the row before.
        f->UserName = startName;
        f->FirstName = f->MiddleName = QString();
        f->LastName = QStringLiteral("L");
        // Kept to prove that a cancel leaves the stored password alone.
        const QString before = f->Password;
        // Starts as the opposite of what is expected, so if the lambda never gets to read the
        // button, the comparison below fails instead of passing by chance.
        bool okState = !enabled;
        auto done = WhenDialog(f, [&] {
            if (!name.isNull())
                Type(f->AdvEdit1, name);
            if (!lastName.isNull())
                Type(f->AdvEdit4, lastName);
            if (!password.isNull())
                Type(f->AdvEdit5, password);
            if (!confirm.isNull())
                Type(f->AdvEdit6, confirm);
            okState = f->btnOK->isEnabled();
            if (okState) {
                QTest::mouseClick(f->btnOK, Qt::LeftButton);
            } else {
                // With OK disabled, Escape is used to close the editor, or ShowEditor() would not
                // return. It goes to the focused widget, as a real key would.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        });
        const int result = f->ShowEditor(addMode);
        QVERIFY(WaitFor(done));
        QCOMPARE(okState, enabled);
        // An enabled OK was clicked and gives 1; otherwise Escape gives 2.
        QCOMPARE(result, enabled ? 1 : 2);
        if (enabled) {
            // Stored exactly as typed, nothing trimmed.
            if (!name.isNull())
                QCOMPARE(f->UserName, name);
            // After OK with no password typed, the member is empty, which also clears a password
            // left there by an earlier row.
            QCOMPARE(f->Password, password.isNull() ? QString() : password);
        } else {
            QCOMPARE(f->UserName, startName);
            QCOMPARE(f->Password, before);
        }
    }

    void showPasswordMasksBothAndStartsUnticked()
    {
        auto *f = Form_EdycjaUsera;
        f->UserName = QStringLiteral("X");
        // The first showing leaves the box ticked and a "p" in the password field. The second must
        // start masked, unticked and empty again, which a single showing could not prove.
        for (int showing = 0; showing < 2; ++showing) {
            auto done = WhenDialog(f, [f] {
                QVERIFY(!f->cbxPokazHaslo->isChecked());
                QCOMPARE(f->AdvEdit5->echoMode(), QLineEdit::Password);
                QCOMPARE(f->AdvEdit6->echoMode(), QLineEdit::Password);
                QCOMPARE(f->AdvEdit5->text(), QString());
                // The click is aimed near the left edge, at the tick itself, and not at the centre
                // of the widget, which may lie beyond its text.
                QTest::mouseClick(f->cbxPokazHaslo, Qt::LeftButton, {}, QPoint(5, 5));
                QCOMPARE(f->AdvEdit5->echoMode(), QLineEdit::Normal);
                QCOMPARE(f->AdvEdit6->echoMode(), QLineEdit::Normal);
                // Showing the password changes nothing in the account, so it must not count as a
                // change and enable OK.
                QVERIFY(!f->Modified);
                QVERIFY(!f->btnOK->isEnabled());
                Type(f->AdvEdit5, QStringLiteral("p"));
                f->close(); // the close box cancels
            });
            QCOMPARE(f->ShowEditor(false), 2);
            QVERIFY(WaitFor(done));
        }
    }

    void deleteKeepsTheRowIndexOrTakesTheLastRow()
    {
        for (const char *name : {"KA_D1", "KA_D2", "KA_D3"})
            CreateUser(QString::fromLatin1(name), QStringLiteral("x"));
        Form1->LoadUserList();
        const int row = SelectAccount(QStringLiteral("KA_D2"));
        // KA_D2 must not be on the last row, or the index could not be kept. With accounts on rows
        // 1 to 5 and KA_D2 on row 3, deleting it leaves rows 1 to 4, and row 3 stays selected with
        // the next account on it.
        QVERIFY(row > 0 && row < Form1->SG1->RowCount() - 1);
        QString text, caption;
        QStringList buttons;
        bool noIsDefault = false;
        // The box is read into local variables while it is open and checked afterwards, where a
        // failed check ends the test itself.
        auto answered = WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return false;
            text = box->text();
            caption = box->windowTitle();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            // The click is posted, so this lambda returns before the box closes. With the button
            // as context, the call is dropped if the button is destroyed first.
            QTimer::singleShot(0, yes, [yes] { yes->click(); });
            return true;
        });
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QVERIFY(WaitFor(answered));
        QVERIFY(noIsDefault);
        QCOMPARE(text, QStringLiteral("Na pewno usunąć użytkownika: KA_D2"));
        QCOMPARE(caption, QStringLiteral("Usunięcie użytkownika"));
        // Sorted because the order of a message box's buttons depends on the platform's style.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Nie", "&Tak"}));
        QVERIFY(!ListUserNames().contains(QStringLiteral("KA_D2")));
        QCOMPARE(Form1->SG1->Row(), row);
        CheckCountShowsTheListing();

        // The last row: the selection moves to the new last row.
        Form1->SG1->SetRow(Form1->SG1->RowCount() - 1);
        // Read before the deletion, since afterwards this row is gone.
        const QString last = Form1->SG1->Cells(0, Form1->SG1->Row());
        // The server decides the order of the list. Should SYSDBA stand last, the test stops here
        // and does not try to delete it.
        QVERIFY(last != QLatin1String("SYSDBA"));
        auto yes = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(yes));
        QVERIFY(!ListUserNames().contains(last));
        // The old index no longer exists: with a RowCount() of 6 the selected row was 5; after the
        // deletion RowCount() is 5 and the selection must be on 4.
        QCOMPARE(Form1->SG1->Row(), Form1->SG1->RowCount() - 1);
    }

    void noOrEnterAtTheQuestionDeletesNothing()
    {
        CreateUser(QStringLiteral("KA_D1"), QStringLiteral("x"));
        Form1->LoadUserList();
        QVERIFY(SelectAccount(QStringLiteral("KA_D1")) > 0);
        const QStringList before = ListUserNames();
        auto no = AnswerBox(QStringLiteral("Question"), QMessageBox::No);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(no));
        // The second round presses Enter without choosing a button, so the default button answers.
        // That must be No.
        auto enter = WhenModal([](QWidget *w) {
            if (!qobject_cast<QMessageBox *>(w))
                return false;
            QTimer::singleShot(0, w, [] { KeyToFocus(Qt::Key_Return); });
            return true;
        });
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(enter));
        // Checked once for both rounds: neither of them may have removed an account.
        QCOMPARE(ListUserNames(), before);
        QVERIFY(Form1->IBSecurityService1.Active());
    }

    // The empty row names no account: Usuń is off there, its shortcut does nothing.
    void deleteIsOffOnAnEmptyRow()
    {
        CreateUser(QStringLiteral("KA_D1"), QStringLiteral("x"));
        Form1->LoadUserList();
        const int row = SelectAccount(QStringLiteral("KA_D1"));
        QVERIFY(row > 0);
        // Only the grid's cell is emptied; the account stays on the server. The actions must
        // follow what the row shows.
        Form1->SG1->SetCell(0, row, QString());
        // The cell was set directly and not by a reload or a new selection, so the actions are
        // refreshed by hand.
        Form1->UpdateMainActions();
        QVERIFY(!Form1->aUsun->isEnabled());
        QVERIFY(!Form1->AdvGlowButton5->isEnabled());
        const QStringList before = ListUserNames();
        ErrorBoxes boxes;
        ActivateMainWindow();
        QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Delete));
        // Time for a question or an error box to appear, since the expected outcome gives nothing
        // to wait for.
        QTest::qWait(300);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(boxes.Texts, QStringList());
        QCOMPARE(ListUserNames(), before);
        // Puts the emptied name back in the grid, which later tests use too.
        Form1->LoadUserList();
    }

    // Each hint the editor shows fits it at its own size, with the fonts this
    // machine has: a line too wide wraps, and what is below it moves down.
    // Every hint the editor shows fits it: without an account database, and
    // beside the flags of SYSDBA and of the login's own account.
    void theEditorsHintsFitTheEditor_data()
    {
        // The three columns go into the editor's UserName, WholeAccount and Login. Together they
        // decide which hint is shown, so each row gives the labels another text to fit.
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("login");
        QTest::newRow("no account database") << "X" << false << "SYSDBA";
        QTest::newRow("SYSDBA") << "SYSDBA" << true << "KA_ADMIN";
        QTest::newRow("own account") << "KA_ADMIN" << true << "KA_ADMIN";
    }
    void theEditorsHintsFitTheEditor()
    {
        QFETCH(QString, account);
        QFETCH(bool, whole);
        QFETCH(QString, login);
        auto *f = Form_EdycjaUsera;
        f->UserName = account;
        f->WholeAccount = whole;
        f->Login = login;
        auto done = WhenDialog(f, [f] {
            for (QLabel *label : {f->lblLimit, f->lblBezBazyKont}) {
                QVERIFY(!label->text().isEmpty());
                const QRect room = label->contentsRect();
                // The text is wrapped at the label's real width in a rectangle 1000 high, so the
                // height found is what the text needs and not what the label offers. The width can
                // still exceed the room when a single word is too long to wrap.
                const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1000),
                                                                       Qt::TextWordWrap, label->text());
                QVERIFY2(needed.height() <= room.height() && needed.width() <= room.width(),
                         qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                                        .arg(label->text())
                                        .arg(needed.width())
                                        .arg(needed.height())
                                        .arg(room.width())
                                        .arg(room.height())));
                // A label may be large enough for its text and still reach past the editor's edge,
                // so its position is checked as well.
                QVERIFY(f->rect().contains(label->geometry()));
            }
            // Labels that grow with their text must push down what stands below them: each has to
            // end above the next element.
            QVERIFY(f->lblLimit->geometry().bottom() < f->GroupBox1->geometry().top());
            QVERIFY(f->lblBezBazyKont->geometry().bottom() < f->Bevel1->geometry().top());
            f->close();
        });
        QCOMPARE(f->ShowEditor(false), 2);
        QVERIFY(WaitFor(done));
        // The editor is shared, so the members set for this row are put back before other tests
        // open it.
        f->WholeAccount = false;
        f->Login.clear();
    }

    // The editor stops each of the three names where the server's field ends
    // (32 bytes of UTF-8, measured), and says so; what it took is stored whole.
    void namesStopWhereTheServerFieldEnds()
    {
        // Earlier tests may have left KA_NEW on the server, and an add under an existing name is
        // refused.
        DropUserIfExists(QStringLiteral("KA_NEW"));
        const QString path = CreateDatabase(QStringLiteral("accounts.fdb"), {});
        QString limit;
        auto done = WhenDialog(Form_EdycjaUsera, [&limit] {
            auto *f = Form_EdycjaUsera;
            limit = f->lblLimit->text();
            Type(f->AdvEdit1, QStringLiteral("ka_new"));
            Type(f->AdvEdit2, QString(40, 'a'));
            Type(f->AdvEdit3, QString(20, QChar(0x017C))); // ż, two bytes
            Type(f->AdvEdit4, QString(11, QChar(0x20AC))); // €, three bytes
            // The limit counts bytes, not characters. 40 letters "a" stop at 32. 20 letters of two
            // bytes would be 40 bytes and stop at 16, exactly 32 bytes. 11 signs of three bytes
            // would be 33 bytes and stop at 10, which is 30: a character is never cut in half to
            // fill the last two bytes.
            QCOMPARE(f->AdvEdit2->text(), QString(32, 'a'));
            QCOMPARE(f->AdvEdit3->text(), QString(16, QChar(0x017C)));
            QCOMPARE(f->AdvEdit4->text(), QString(10, QChar(0x20AC)));
            Type(f->AdvEdit5, QStringLiteral("x"));
            Type(f->AdvEdit6, QStringLiteral("x"));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        ErrorBoxes boxes;
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY2(limit.contains(QStringLiteral("najwyżej 32 bajty")), qPrintable(limit));
        // No error box may appear: whatever the editor lets in must be accepted by the server.
        QCOMPARE(boxes.Texts, QStringList());
        QCOMPARE(IsqlRows(path, {QStringLiteral("SEC$FIRST_NAME"), QStringLiteral("SEC$MIDDLE_NAME"),
                                 QStringLiteral("SEC$LAST_NAME")},
                          QStringLiteral("from SEC$USERS where SEC$USER_NAME = 'KA_NEW'")),
                 (QList<QStringList>{{QString(32, 'a'), QString(16, QChar(0x017C)), QString(10, QChar(0x20AC))}}));
        // The service layer refuses a longer one with words, not the server's truncation.
        auto service = AttachService();
        service->UserName = QStringLiteral("KA_NEW");
        // 17 letters of two bytes make 34 bytes, one letter more than fits. The editor would not
        // let this through, so the service is called directly.
        service->SetLastName(QString(17, QChar(0x017C)));
        QString refusal;
        try {
            service->ModifyUser();
        } catch (const EIBError &e) {
            refusal = e.Message;
        }
        // Had ModifyUser() not thrown, `refusal` would still be empty and fail here.
        QVERIFY2(refusal.startsWith(QStringLiteral("Nazwisko jest za długie")), qPrintable(refusal));
        DropUserIfExists(QStringLiteral("KA_NEW"));
        Form1->LoadUserList();
    }

    void editAfterTheListShrankSelectsTheLastRow()
    {
        // Two accounts of ours; the server decides the order it lists them in.
        CreateUser(QStringLiteral("KA_D1"), QStringLiteral("x"));
        CreateUser(QStringLiteral("KA_GONE"), QStringLiteral("x"));
        Form1->LoadUserList();
        Form1->SG1->SetRow(Form1->SG1->RowCount() - 1);
        const int lastRow = Form1->SG1->Row();
        const QString edited = Form1->SG1->Cells(0, lastRow);
        // The account to remove must be another one than the one being edited. If the last row is
        // neither of the two, KA_D1 is taken.
        const QString removed = edited == QLatin1String("KA_D1") ? QStringLiteral("KA_GONE") : QStringLiteral("KA_D1");
        // The list counts from 0 and the rows from 1 because of the header. A name that is not
        // found gives -1 + 1 = 0, which the next check rejects.
        const int removedRow = static_cast<int>(GridColumn(Form1->SG1, 0).indexOf(removed)) + 1;
        QVERIFY(removedRow > 0 && removedRow < lastRow);
        auto done = WhenDialog(Form_EdycjaUsera, [removed] {
            // Meanwhile another program removes an account listed above.
            DropUserIfExists(removed);
            Type(Form_EdycjaUsera->AdvEdit2, QStringLiteral("Inny"));
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        });
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        // The list lost one account: with the last row at 5, RowCount() was 6 and is now 5. The
        // old index 5 is past the end, so the selection has to move to row 4.
        QCOMPARE(Form1->SG1->RowCount(), lastRow);
        QCOMPARE(Form1->SG1->Row(), Form1->SG1->RowCount() - 1);
        const auto users = ListUsers();
        // The edit must have reached the account by its name, although its row moved up in the
        // meantime.
        QCOMPARE(FindUser(users, edited)->FirstName, QStringLiteral("Inny"));
    }

    void modifyRefusedByTheServerReachesTheExceptionBox()
    {
        CreateUser(QStringLiteral("KA_GONE"), QStringLiteral("x"));
        Form1->LoadUserList();
        QVERIFY(SelectAccount(QStringLiteral("KA_GONE")) > 0);
        // The account disappears while its editor is open, so the request is sent for a name the
        // server no longer has.
        auto done = WhenDialog(Form_EdycjaUsera, [] {
            DropUserIfExists(QStringLiteral("KA_GONE"));
            Type(Form_EdycjaUsera->AdvEdit2, QStringLiteral("Nikt"));
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        });
        QString text;
        auto shown = AnswerExceptionBox(&text);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(shown));
        QVERIFY(!text.isEmpty());
        // The server refused the request and still serves the login.
        QVERIFY(Form1->IBSecurityService1.Active());
        // Polacz off and Dodaj on is how the main window looks while logged in.
        QVERIFY(!Form1->aPolacz->isEnabled());
        QVERIFY(Form1->aDodaj->isEnabled());
    }

    void aRefusedAddKeepsTheLogin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("a name that exists") << QStringLiteral("KA_D1") << QString();
        // "KA_" and 30 letters make 33 bytes, two over the limit of 31.
        QTest::newRow("a name over 31 bytes") << QStringLiteral("KA_") + QString(30, QLatin1Char('X')) << QString();
    }
    void aRefusedAddKeepsTheLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, firstName);
        // KA_D1 must exist for the first row to be refused, and KA_NEW must not, as it is added at
        // the end to show that the login still works.
        CreateUser(QStringLiteral("KA_D1"), QStringLiteral("x"));
        DropUserIfExists(QStringLiteral("KA_D2"));
        DropUserIfExists(QStringLiteral("KA_NEW"));
        Form1->LoadUserList();
        // Besides the account names it takes the first and last names, so an add that overwrote
        // the existing KA_D1 would show, although the list of names stayed the same.
        auto snapshot = [] {
            QStringList users;
            for (const TUserInfo &u : ListUsers())
                users << u.UserName + '|' + u.FirstName + '|' + u.LastName;
            users.sort();
            return users;
        };
        const QStringList before = snapshot();
        auto done = WhenEditorAdds(name, firstName);
        QString text;
        auto shown = AnswerExceptionBox(&text);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(shown));
        QVERIFY(!text.isEmpty());
        QCOMPARE(snapshot(), before);
        // Still logged in, and the window says so.
        QVERIFY(Form1->IBSecurityService1.Active());
        QCOMPARE(Form1->PanelText(0), QStringLiteral("SYSDBA"));
        QVERIFY(Form1->aRozlacz->isEnabled());
        QVERIFY(!Form1->aPolacz->isEnabled());

        // The next Dodaj works without a new login.
        auto again = WhenEditorAdds(QStringLiteral("KA_NEW"), QStringLiteral("Nowy"));
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(again));
        QVERIFY(ListUserNames().contains(QStringLiteral("KA_NEW")));
        QVERIFY(GridColumn(Form1->SG1, 0).contains(QStringLiteral("KA_NEW")));
        DropUserIfExists(QStringLiteral("KA_NEW"));
        Form1->LoadUserList();
    }

    // Last: it stops the server and starts it again.
    void aFailureOnAStoppedServerShowsTheDetachedStateAtOnce()
    {
        // With the account gone beforehand, its absence at the end proves that the failed add did
        // not take effect.
        DropUserIfExists(QStringLiteral("KA_NEW"));
        Form1->LoadUserList();
        QVERIFY(Form1->IBSecurityService1.Active());
        StopServer();
        auto done = WhenEditorAdds(QStringLiteral("KA_NEW"));
        QString text;
        auto shown = AnswerExceptionBox(&text);
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton3, Qt::LeftButton);
        QVERIFY(WaitFor(done));
        QVERIFY(WaitFor(shown));
        // Detached, shown at once: no stale Rozłącz, no stale login in the status bar.
        const bool detached = !Form1->IBSecurityService1.Active();
        // The window's state is only recorded here and checked after the server is running again.
        // A check that failed at this point would leave the test with the server stopped, and
        // cleanupTestCase() needs it.
        const bool shownDetached = Form1->aPolacz->isEnabled() && !Form1->aRozlacz->isEnabled() &&
                                   !Form1->aDodaj->isEnabled() && Form1->PanelText(0).isEmpty();
        StartServerAgain();
        QVERIFY2(detached, qPrintable(text));
        QVERIFY(shownDetached);
        // The old login ended with the server, so a new one is made through the dialog, which also
        // shows that the window recovers from the detached state.
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        QVERIFY(Form1->IBSecurityService1.Active());
        QVERIFY(!ListUserNames().contains(QStringLiteral("KA_NEW")));
    }
};

KANDRELL_GUI_TEST_MAIN(AccountsTest)
#include "tst_accounts.moc"
