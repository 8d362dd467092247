/*
 * Adds keyboard, closing and painting behaviour to Qt's widgets for the dialogs and their
 * toolbars. A dialog runs through ShowModal and closes through done, which turns Qt's result into
 * ModalResult; FormShow runs guarded when the program shows the dialog. Enter in an edit
 * registered with EnterMovesFocus reaches eventFilter and leaves as a made-up Tab, while on a
 * focused TAdvGlowButton it becomes a click. MakeButtonStrip and TAdvEdit::Place compute fixed
 * positions once, so the form's size and the label's text must be set before them.
 */
#include "ui/Controls.h"
#include <QValidator>
#include "ui/Actions.h"
#include "ui/Application.h"
#include <QToolTip>
#include "ui/Images.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QHBoxLayout>

TForm::TForm(QWidget *parent) : QDialog(parent) {}

int TForm::ShowModal()
{
    // Cleared so that a second showing cannot return the last answer. It stays 0 if the dialog is
    // hidden without passing through done.
    ModalResult = 0;
    exec();
    return ModalResult;
}

void TForm::done(int result)
{
    // Rejected and any custom code give 2, so done(5) makes ShowModal return 2. It is set before
    // the base call, so slots of finished() already see it.
    ModalResult = result == QDialog::Accepted ? 1 : 2;
    QDialog::done(result);
}

void TForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimised, and
    // must not run FormShow again.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TForm::EnterMovesFocus(QWidget *edit)
{
    edit->installEventFilter(this);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MoveFocusToNextControl(static_cast<QWidget *>(watched));
            // Stops the key here: passed on, Enter could press the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MoveFocusToNextControl(QWidget *from)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = from;
    // QWidget's own handling of Tab does the move, so the tab order applies. sendEvent delivers at
    // once, which lets the event live on the stack.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &tab);
}

TAdvGlowButton::TAdvGlowButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in another
    // control would then press one of them.
    setAutoDefault(false);
    setDefault(false);
}

void TAdvGlowButton::SetPicture(const TImageList &normal, const TImageList &disabled, int index)
{
    setIcon(MakeIcon(normal, disabled, index));
}

void TAdvGlowButton::keyPressEvent(QKeyEvent *event)
{
    // QPushButton answers Enter only for default or auto-default buttons, and the constructor
    // switches both off.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TToolGlowButton::TToolGlowButton(QAction *action, QWidget *parent) : QToolButton(parent)
{
    setDefaultAction(action);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    setMinimumWidth(45);
    // A click on the toolbar leaves the focus in the control the user was working in.
    setFocusPolicy(Qt::NoFocus);
}

bool TToolGlowButton::event(QEvent *event)
{
    // QAction offers its caption as the tooltip when it has none of its own, so an empty hint has
    // to be caught before the base class shows that.
    if (event->type() == QEvent::ToolTip && defaultAction() && ActionHint(defaultAction()).isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QToolButton::event(event);
}

// The label is a child of `parent`, not of the edit, because it lies outside the edit's rectangle.
// It therefore does not follow when the edit is moved, hidden or disabled by itself.
TAdvEdit::TAdvEdit(const QString &label, QWidget *parent) : QLineEdit(parent), Label(new QLabel(label, parent))
{
    Label->setBuddy(this);
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(238, 238, 238));
    setPalette(p);
}

void TAdvEdit::Place(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    Label->adjustSize();
    // Place(100, 10, 200, 21) with a label of 60 by 13 puts it at x = 100 - 7 - 60 = 33 and y = 10
    // + 8 / 2 = 14.
    Label->move(left - 7 - Label->width(), top + (height - Label->height()) / 2);
}

void TAdvEdit::SetEditType(TEditType type)
{
    setEchoMode(type == etPassword ? Password : Normal);
}

namespace {

// Refuses a text longer than the server's field holds; it counts bytes of
// UTF-8, so a Polish letter takes two of them.
class TUtf8LengthValidator : public QValidator {
public:
    TUtf8LengthValidator(int bytes, QObject *parent) : QValidator(parent), bytes(bytes) {}
    State validate(QString &input, int &) const override
    {
        // "żółw" is 4 characters but 7 bytes, so a limit of 6 refuses it. Invalid makes the edit
        // undo the change, so a paste that is too long is refused whole, not cut.
        return input.toUtf8().size() <= bytes ? Acceptable : Invalid;
    }

private:
    int bytes;
};

} // namespace

void TAdvEdit::SetMaxUtf8Bytes(int bytes)
{
    setValidator(new TUtf8LengthValidator(bytes, this));
}

void TAdvEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // The change also arrives when a parent is disabled. Setting LabelAlwaysEnabled has no effect
    // until the next such change.
    if (event->type() == QEvent::EnabledChange)
        Label->setEnabled(LabelAlwaysEnabled || isEnabled());
}

TShape::TShape(QWidget *parent) : QFrame(parent)
{
    setFixedWidth(5);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(p);
}

TAdvPanel::TAdvPanel(QWidget *parent) : QFrame(parent) {}

void TAdvPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, QColor(214, 214, 214));
    painter.fillRect(rect(), shade);
}

// The strip at the bottom of the dialogs: a line, then OK and Anuluj on the right.
QWidget *MakeButtonStrip(TForm *form, QFrame *&bevel, TAdvGlowButton *ok, TAdvGlowButton *cancel)
{
    bevel = new QFrame(form);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    auto *panel = new QWidget(form);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addStretch(1);
    for (TAdvGlowButton *b : {ok, cancel}) {
        b->setParent(panel);
        b->setFixedSize(97, 25);
        layout->addWidget(b);
    }
    const int w = form->width();
    // In a form of 400 by 300 the line starts at y = 259 and the panel at 267. The panel's 33
    // pixels are the 25 of a button and two margins of 4.
    bevel->setGeometry(0, form->height() - 33 - 8, w, 8);
    panel->setGeometry(0, form->height() - 33, w, 33);
    return panel;
}


TFilterEdit::TFilterEdit(const QString &placeholder, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
}

void TFilterEdit::showEvent(QShowEvent *event)
{
    // The clear button's picture comes from the desktop's icon theme, a
    // search that costs a fifth of the program's start: paid when the box
    // first shows, not for a window built at start and shown later.
    if (!isClearButtonEnabled())
        setClearButtonEnabled(true);
    QLineEdit::showEvent(event);
}

void TFilterEdit::keyPressEvent(QKeyEvent *event)
{
    // The first Escape only clears the text and goes no further, since it would close a
    // surrounding dialog. In an empty box it passes on.
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
