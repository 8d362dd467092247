#pragma once
#include "ServerFixtures.h"
#include "privileges/ReportExport.h"
#include "privileges/RolePanel.h"
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

class QAction;
class QCheckBox;
class TAdvStringGrid;

namespace fbtest {

// XDG_CONFIG_HOME in a folder of this test process's own, removed at the end.
class TPrivateSettings {
public:
    TPrivateSettings();
    ~TPrivateSettings();
    TPrivateSettings(const TPrivateSettings &) = delete;
    TPrivateSettings &operator=(const TPrivateSettings &) = delete;
    QString Folder() const;

private:
    std::unique_ptr<QTemporaryDir> folder;
};

// Runs `handler` on the first modal widget for which it returns true; polls
// until then. Returns a flag that turns true once it ran.
std::shared_ptr<bool> WhenModal(std::function<bool(QWidget *)> handler);
// Runs `body` once `dialog` is the active modal window; QCOMPARE and QVERIFY
// may be used inside it (a failure ends the body and fails the test).
std::shared_ptr<bool> WhenDialog(QWidget *dialog, std::function<void()> body);
// Answers the next box named "Question" (whose text begins with `start`)
// with the button whose text is `button`, keeping its text; runs `meanwhile`
// first, as another program might.
std::shared_ptr<bool> AnswerWith(const QString &button, QString *text, std::function<void()> meanwhile = {},
                                 const QString &start = QString());
// Answers the next message box with the given object name, remembering its text.
std::shared_ptr<bool> AnswerBox(const QString &objectName, QMessageBox::StandardButton button,
                                QString *text = nullptr, QString *caption = nullptr);
// Answers with OK every error report and exception box that opens while it
// lives, keeping "objectName: text" of each in order.
class ErrorBoxes {
public:
    ErrorBoxes();
    ~ErrorBoxes();
    ErrorBoxes(const ErrorBoxes &) = delete;
    ErrorBoxes &operator=(const ErrorBoxes &) = delete;
    QStringList Texts;

private:
    QTimer *timer;
    QList<QPointer<QWidget>> seen;
};

// Waits until `done` is true (events keep flowing meanwhile).
bool WaitFor(const std::shared_ptr<bool> &done, int ms = 10000);

// Sends a key to whatever has the keyboard focus.
void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeToFocus(const QString &text);
void TypeInto(QWidget *target, const QString &text);

} // namespace fbtest

// A GUI test: the application object and the program's four windows, as at
// start-up, with a settings folder of its own (the known databases start empty).
#define KANDRELL_GUI_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char **argv)                                                                                 \
    {                                                                                                               \
        fbtest::TPrivateSettings settings;                                                                          \
        TApplication app(argc, argv);                                                                               \
        app.Title = QStringLiteral("Kandrell");                                                                     \
        CreateForms();                                                                                              \
        TestClass test;                                                                                             \
        const int rc = QTest::qExec(&test, argc, argv);                                                             \
        DestroyForms();                                                                                             \
        return rc;                                                                                                  \
    }

namespace fbtest {
// Logs the main window in through its login dialog, typing as a person would:
// user name, Enter, password, Enter, Enter.
void LoginThroughDialog(const QString &user, const QString &password);
// The user names in column 0 of a grid's data rows.
QStringList GridColumn(const TAdvStringGrid *grid, int col);
} // namespace fbtest

namespace fbtest {
// Shows the main window and answers the login dialog its timer opens, as SYSDBA.
void StartAndLogIn();
// The main window on screen and active, as it is: a login dialog that its
// timer opens on the first showing is cancelled.
void ShowMainWindow();
// The same, detached: logged out through "Rozłącz" if need be.
void ShowDetached();
// The same, logged in as SYSDBA through the login dialog if need be.
void ShowLoggedIn();
// Brings the main window to the front, as a click on it would.
void ActivateMainWindow();
// Moves the main window's grid to the row holding `name`; returns the row or 0.
int SelectAccount(const QString &name);
// Reloads the account list, expecting it to fail: the error report is
// answered, and neither a row nor an account behind one is left.
void ReloadListingNothing();
} // namespace fbtest

namespace fbtest {
// Runs this test program again with `arguments`, as user nobody when this
// process is root (else as itself), from copies every user can read: the
// program, the client configuration FIREBIRD names, and the leak
// suppressions. `extra` is added to the child's environment. True when the
// child exited with 0 and printed `passLine`; what it printed goes to `output`.
bool RunThisTestWithoutRoot(const QStringList &arguments, const QProcessEnvironment &extra, const QByteArray &passLine,
                            QByteArray *output);
// Fills the user editor, once it opens, with `name`, `firstName` when given,
// and the password "x" twice, and presses OK; the flag turns true then.
std::shared_ptr<bool> WhenEditorAdds(const QString &name, const QString &firstName = QString());
// Picks `account` in the main window, opens the privileges window with its button,
// runs `body` while it is open, then closes it if it is still open.
void InPrivilegesWindow(const QString &account, std::function<void()> body);
// Chooses a file through the window's open dialog, typing its name.
void ChooseDatabase(const QString &path);
// The matrix as "TABLE:states" rows, states one character per privilege
// column: '-' not held, '0' or '1'.
QStringList MatrixRows();
// The matrix row holding `table`, or 0.
int MatrixRow(const QString &table);
// Chooses an entry of the "Wykonaj" popup, as a person would: the button,
// then the entry; checks the popup opens under the button.
void RunFromPopup(QAction *action);
// Ticks or clears a check box by clicking it.
void SetChecked(QCheckBox *box, bool checked);
// Clicks a matrix cell, then presses the space bar on it.
void PressSpaceOn(int col, int row);
// The text a screen reader gets for a grid cell.
QString Accessible(TAdvStringGrid *grid, int col, int row);
// The privileges window active again, as the window manager leaves it when
// a dialog over it closes; the offscreen platform does not.
void BackInPrivilegesWindow();
// Clicks, or double-clicks, a matrix cell as the administrator would.
void ClickMatrixCell(int col, int row);
void DoubleClickMatrixCell(int col, int row);
} // namespace fbtest
