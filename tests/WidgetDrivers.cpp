// Driving the real windows as a person would: keys, clicks, modal dialogs
// answered while they are open.
#include "WidgetDrivers.h"
#include "ServerFixtures.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>

namespace fbtest {

TPrivateSettings::TPrivateSettings() : folder(std::make_unique<QTemporaryDir>())
{
    // Other users (a child run as nobody) read and write it too.
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::WriteOther | QFile::ExeOther);
    // KANDRELL_GUI_TEST_MAIN builds this object ahead of TApplication, so the variable is set
    // before the program looks for its settings. It holds for the whole process and the destructor
    // does not undo it.
    qputenv("XDG_CONFIG_HOME", folder->path().toLocal8Bit());
}

TPrivateSettings::~TPrivateSettings() = default;

QString TPrivateSettings::Folder() const
{
    return folder->path();
}

} // namespace fbtest

namespace fbtest {

// Returns at once and polls from the event loop every 5 ms, so it must be called before the step
// that opens the dialog: a dialog run with exec() keeps that step from returning, while the timer
// goes on firing in the dialog's own loop. A handler that returns false is asked again at the next
// tick, with whatever modal widget is active by then.
std::shared_ptr<bool> WhenModal(std::function<bool(QWidget *)> handler)
{
    auto done = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, done, handler] {
        // Setting the flag from outside withdraws the handler.
        if (!*done) {
            QWidget *modal = QApplication::activeModalWidget();
            // Keys go where a person's would only once the dialog is active.
            if (!modal || !modal->isVisible() || QApplication::activeWindow() != modal || !handler(modal))
                return;
            *done = true;
        }
        // deleteLater works only once control is back in the event loop, so the timer is stopped
        // first to rule out another tick.
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
    return done;
}

// Other modal windows are passed over until `dialog` itself is the active one. The flag turns true
// after `body` has returned, so waiting on it covers dialogs answered inside the body too.
std::shared_ptr<bool> WhenDialog(QWidget *dialog, std::function<void()> body)
{
    return WhenModal([=](QWidget *w) {
        if (w != dialog)
            return false;
        body();
        // A failed check skipped the rest of the body: do not leave the dialog hanging.
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->close();
        return true;
    });
}

std::shared_ptr<bool> AnswerWith(const QString &button, QString *text, std::function<void()> meanwhile,
                                 const QString &start)
{
    return WhenModal([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || box->objectName() != QLatin1String("Question") || !box->text().startsWith(start))
            return false;
        if (text)
            *text = box->text();
        if (meanwhile)
            meanwhile();
        // The click is queued rather than made here: it happens after this handler has returned
        // and the flag is set, so whatever the answer sets off runs outside the polling callback.
        // With the button as context, the click is dropped if the box is destroyed first.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button)
                QTimer::singleShot(0, b, [b] { b->click(); });
        return true;
    });
}

std::shared_ptr<bool> AnswerBox(const QString &objectName, QMessageBox::StandardButton button, QString *text,
                                QString *caption)
{
    return WhenModal([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || box->objectName() != objectName)
            return false;
        if (text)
            *text = box->text();
        if (caption)
            *caption = box->windowTitle();
        QAbstractButton *b = box->button(button);
        // A box with the right name but without this button is left open and polled again, so the
        // wait ends in a timeout instead of a different answer.
        if (!b)
            return false;
        QTimer::singleShot(0, b, [b] { b->click(); });
        return true;
    });
}

// Unlike WhenModal, this keeps polling after an answer, for as long as the object lives. The timer
// has no parent and its lambda uses `this`, so the destructor has to delete it.
ErrorBoxes::ErrorBoxes() : timer(new QTimer)
{
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen.contains(box))
            return;
        if (box->objectName() != QLatin1String("ErrorReport") && box->objectName() != QLatin1String("ExceptionBox"))
            return;
        // The box stays visible until the queued click arrives, and further ticks may find it
        // again; the list keeps it from being recorded and clicked twice. A QPointer turns null
        // when its box is destroyed, so a later box at the same address still counts as new.
        seen << box;
        Texts << box->objectName() + QStringLiteral(": ") + box->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        QTimer::singleShot(0, ok, [ok] { ok->click(); });
    });
    timer->start();
}

ErrorBoxes::~ErrorBoxes()
{
    delete timer;
}

bool WaitFor(const std::shared_ptr<bool> &done, int ms)
{
    return QTest::qWaitFor([&] { return *done; }, ms);
}

// Tries the focused widget, then the modal window, then the active window. A failed QVERIFY2
// leaves only this function; the caller carries on with its next step.
void KeyToFocus(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QVERIFY2(target, "no widget to send a key to");
    QTest::keyClick(target, key, modifiers);
}

void TypeInto(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        // 'A' is 65 and goes through keyClick, which works out the key code from the character;
        // 'ł' is 322 and takes the other branch.
        if (c.unicode() < 128) {
            QTest::keyClick(target, static_cast<char>(c.unicode()));
        } else {
            // Letters beyond ASCII arrive as text with no key code, as from an input method.
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void TypeToFocus(const QString &text)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "no focused widget to type into");
    TypeInto(target, text);
}

} // namespace fbtest

#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "ui/StringGrid.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <grp.h>
#include <unistd.h>

namespace fbtest {

void LoginThroughDialog(const QString &user, const QString &password)
{
    auto done = WhenModal([=](QWidget *w) {
        if (w != Form_Polaczenie)
            return false;
        QLineEdit *name = Form_Polaczenie->AdvComboBox1->lineEdit();
        name->selectAll();
        TypeInto(name, user);
        KeyToFocus(Qt::Key_Return);
        // Nothing names the password field here: the text lands in it only because Return has
        // moved the focus on from the user name.
        TypeToFocus(password);
        KeyToFocus(Qt::Key_Return);
        KeyToFocus(Qt::Key_Return);
        return true;
    });
    QTest::mouseClick(Form1->AdvGlowButton1, Qt::LeftButton);
    QVERIFY(WaitFor(done));
}

QStringList GridColumn(const TAdvStringGrid *grid, int col)
{
    QStringList values;
    for (int row = 1; row < grid->RowCount(); ++row)
        values << grid->Cells(col, row);
    return values;
}

} // namespace fbtest

namespace fbtest {

void StartAndLogIn()
{
    auto done = WhenDialog(Form_Polaczenie, [] {
        QLineEdit *name = Form_Polaczenie->AdvComboBox1->lineEdit();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("SYSDBA"));
        Form_Polaczenie->AdvEdit1->setFocus();
        QTest::keyClicks(Form_Polaczenie->AdvEdit1, SysdbaPassword());
        QTest::mouseClick(Form_Polaczenie->btnOK, Qt::LeftButton);
    });
    Form1->show();
    QVERIFY(WaitFor(done));
    QVERIFY(Form1->IBSecurityService1.Active());
    ActivateMainWindow();
}

void ShowMainWindow()
{
    // Only the first showing brings the login dialog. Waiting for it with the window already
    // visible would end in a timeout.
    if (!Form1->isVisible()) {
        auto cancelled = WhenDialog(Form_Polaczenie, [] { KeyToFocus(Qt::Key_Escape); });
        Form1->show();
        QVERIFY(WaitFor(cancelled));
    }
    ActivateMainWindow();
}

void ShowDetached()
{
    ShowMainWindow();
    if (Form1->IBSecurityService1.Active())
        QTest::mouseClick(Form1->AdvGlowButton2, Qt::LeftButton);
    QVERIFY(!Form1->IBSecurityService1.Active());
}

void ShowLoggedIn()
{
    if (!Form1->isVisible())
        StartAndLogIn();
    else if (!Form1->IBSecurityService1.Active())
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
    QVERIFY(Form1->IBSecurityService1.Active());
    ActivateMainWindow();
}

void ActivateMainWindow()
{
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

int SelectAccount(const QString &name)
{
    // indexOf gives -1 for a missing name, so the sum is 0, the header row, and the selection
    // stays as it was. A name at index 2 is in row 3.
    const int row = static_cast<int>(GridColumn(Form1->SG1, 0).indexOf(name)) + 1;
    if (row > 0)
        Form1->SG1->SetRow(row);
    return row;
}

void ReloadListingNothing()
{
    QString text;
    auto reported = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok, &text);
    Form1->LoadUserList();
    QVERIFY(WaitFor(reported));
    QVERIFY2(text.contains(QStringLiteral("U1.PLU.266")), qPrintable(text));
    QVERIFY(Form1->AccountList.empty());
    // An empty list still leaves two rows, the header and one blank row, so row 1 exists and must
    // have neither a name nor an account.
    QCOMPARE(Form1->SG1->RowCount(), 2);
    QCOMPARE(Form1->SG1->Cells(0, 1), QString());
    QVERIFY(!Form1->AccountAt(1));
}

} // namespace fbtest

#include "privileges/Unit_Uprawnienia.h"
#include "ui/Dialogs.h"
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>

namespace fbtest {

namespace {

// Copies `file` into `folder` for every user to read (and run, if `program`).
QString ReadableCopy(const QString &file, const QString &folder, bool program = false)
{
    const QString copy = folder + '/' + QFileInfo(file).fileName();
    QFile::copy(file, copy);
    QFile::Permissions read = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (program)
        read |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(copy, read);
    return copy;
}

} // namespace

bool RunThisTestWithoutRoot(const QStringList &arguments, const QProcessEnvironment &extra, const QByteArray &passLine,
                            QByteArray *output)
{
    // Everything the child needs where it may read it: the checkout (and the
    // server's folder) may be closed to other users.
    QTemporaryDir client(QDir::tempPath() + QStringLiteral("/kandrell-client-XXXXXX"));
    QFile::setPermissions(client.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString root = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
    ReadableCopy(root + QStringLiteral("/firebird.conf"), client.path());
    QFile::link(QFileInfo(root + QStringLiteral("/firebird.msg")).canonicalFilePath(),
                client.path() + QStringLiteral("/firebird.msg"));
    const QString program = ReadableCopy(QCoreApplication::applicationFilePath(), client.path(), true);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Order matters: `extra` overrides the inherited environment, and the settings below override
    // `extra`, so a caller cannot redirect FIREBIRD or HOME.
    env.insert(extra);
    env.insert(QStringLiteral("FIREBIRD"), client.path());
    env.insert(QStringLiteral("HOME"), QDir::tempPath());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // The sanitizer's suppressions, if any, from a copy the child can read.
    const QRegularExpression suppressions(QStringLiteral("suppressions=([^:]+)"));
    // The pattern stops at the next colon: from "suppressions=/a/leaks.txt:verbosity=1" it
    // captures "/a/leaks.txt", and only that path is replaced.
    const QRegularExpressionMatch match = suppressions.match(env.value(QStringLiteral("LSAN_OPTIONS")));
    if (match.hasMatch())
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   env.value(QStringLiteral("LSAN_OPTIONS"))
                       .replace(match.captured(1), ReadableCopy(match.captured(1), client.path())));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(client.path());
    if (geteuid() == 0)
        child.setChildProcessModifier([] {
            // This runs between fork and exec. The user id goes last, because after setuid the
            // process may no longer change its groups. If a step fails, _exit ends the child
            // before the program starts, and code 97 makes the run count as failed.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(97);
        });
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    if (!child.waitForFinished(120000))
        child.kill();
    *output = child.readAll();
    // Exit code 0 alone is not enough, since Qt Test also returns it when a test is skipped;
    // `passLine` shows that the wanted test ran.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && output->contains(passLine);
    if (!passed)
        qWarning("child: %s, exit %d\n%s", qPrintable(child.errorString()), child.exitCode(), output->constData());
    return passed;
}

std::shared_ptr<bool> WhenEditorAdds(const QString &name, const QString &firstName)
{
    return WhenDialog(Form_EdycjaUsera, [name, firstName] {
        auto typeOver = [](QLineEdit *edit, const QString &text) {
            edit->setFocus();
            edit->selectAll();
            TypeInto(edit, text);
        };
        typeOver(Form_EdycjaUsera->AdvEdit1, name);
        if (!firstName.isEmpty())
            typeOver(Form_EdycjaUsera->AdvEdit2, firstName);
        typeOver(Form_EdycjaUsera->AdvEdit5, QStringLiteral("x"));
        typeOver(Form_EdycjaUsera->AdvEdit6, QStringLiteral("x"));
        QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
    });
}

void InPrivilegesWindow(const QString &account, std::function<void()> body)
{
    ActivateMainWindow();
    // The window opens for the account selected in the main grid, so the selection comes before
    // the click.
    QVERIFY2(SelectAccount(account) > 0, qPrintable(account));
    auto done = WhenDialog(Form_Uprawnienia, [body] {
        body();
        // After a failed check nothing may be left to ask about on closing.
        if (Form_Uprawnienia->Session().ChangesPending() && Form_Uprawnienia->aOdrzuc->isEnabled())
            Form_Uprawnienia->aOdrzuc->trigger();
        if (Form_Uprawnienia->isVisible())
            Form_Uprawnienia->close();
    });
    QTest::mouseClick(Form1->AdvGlowButton6, Qt::LeftButton);
    QVERIFY(WaitFor(done, 60000));
    QVERIFY(!Form_Uprawnienia->isVisible());
}

void ChooseDatabase(const QString &path)
{
    auto chosen = WhenDialog(Form_Uprawnienia->OpenDialog(), [path] {
        // "fileNameEdit" is the name inside Qt's own file dialog; a native one has no such child,
        // and the check below would fail.
        auto *edit = Form_Uprawnienia->OpenDialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(Form_Uprawnienia->AdvGlowButton1, Qt::LeftButton);
    QVERIFY(WaitFor(chosen));
}

QStringList MatrixRows()
{
    const TAdvStringGrid *grid = Form_Uprawnienia->SG2;
    QStringList rows;
    for (int row = 1; row < grid->RowCount(); ++row) {
        QString states;
        // A column counts when the privilege applies to the object or the cell holds something. A
        // row with "1", an empty but applicable cell, "0" and an empty inapplicable cell gives
        // "NAME:1-0", so a character's position depends on which columns apply.
        for (int col = 1; col < grid->ColCount(); ++col)
            if (Form_Uprawnienia->Access().Applies(row, col) || !grid->Cells(col, row).isEmpty())
                states += grid->Cells(col, row).isEmpty() ? QStringLiteral("-") : grid->Cells(col, row);
        rows << grid->Cells(0, row) + ':' + states;
    }
    return rows;
}

int MatrixRow(const QString &table)
{
    const TAdvStringGrid *grid = Form_Uprawnienia->SG2;
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->Cells(0, row) == table)
            return row;
    return 0;
}

void RunFromPopup(QAction *action)
{
    auto *f = Form_Uprawnienia;
    QTest::mouseClick(f->AdvGlowButton4, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([f] { return f->popmenuWykonaj->isVisible(); }));
    QCOMPARE(f->popmenuWykonaj->pos(), f->AdvGlowButton4->mapToGlobal(QPoint(0, f->AdvGlowButton4->height())));
    QTest::mouseClick(f->popmenuWykonaj, Qt::LeftButton, {}, f->popmenuWykonaj->actionGeometry(action).center());
    QVERIFY(QTest::qWaitFor([f] { return !f->popmenuWykonaj->isVisible(); }));
}

void SetChecked(QCheckBox *box, bool checked)
{
    // A check box reacts only to clicks on its indicator or label, and the widget may be wider, so
    // its centre could miss. Five pixels in at half height is (5, 10) for a box 20 high. A box
    // already in the wanted state is left alone, since a click toggles it.
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(box->isChecked(), checked);
}

void PressSpaceOn(int col, int row)
{
    ClickMatrixCell(col, row);
    QTest::keyClick(Form_Uprawnienia->SG2, Qt::Key_Space);
}

QString Accessible(TAdvStringGrid *grid, int col, int row)
{
    // The model has no header row: grid row 1 is model row 0, while columns keep their numbers.
    return grid->model()->index(row - 1, col).data(Qt::AccessibleTextRole).toString();
}

void BackInPrivilegesWindow()
{
    Form_Uprawnienia->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form_Uprawnienia));
}

void ClickMatrixCell(int col, int row)
{
    TAdvStringGrid *grid = Form_Uprawnienia->SG2;
    // CellRect is in viewport coordinates, so a cell scrolled out of view would be missed;
    // scrolling comes first and the rectangle is read after it.
    grid->ScrollToCell(col, row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
}

void DoubleClickMatrixCell(int col, int row)
{
    ClickMatrixCell(col, row);
    TAdvStringGrid *grid = Form_Uprawnienia->SG2;
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
}

} // namespace fbtest

