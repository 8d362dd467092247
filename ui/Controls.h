#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class QAction;
class TImageList;

// A modal dialog: ModalResult 1 for OK, 2 for every other way of closing.
class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr);
    int ShowModal();
    int ModalResult = 0;
    void done(int result) override;

protected:
    // Runs at every showing, before the user can type.
    virtual void FormShow() {}
    void showEvent(QShowEvent *event) override;
    // Enter in `edit` moves the focus to the next tab stop and goes no further.
    void EnterMovesFocus(QWidget *edit);
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The strip at the bottom of a dialog: a line, then OK and Anuluj on the right.
QWidget *MakeButtonStrip(TForm *form, QFrame *&bevel, class TAdvGlowButton *ok, class TAdvGlowButton *cancel);

// Asks the focused control's window to move the focus to the next tab stop.
void MoveFocusToNextControl(QWidget *from);

// Dialog button: never a default button; Enter or Space presses it when focused.
class TAdvGlowButton : public QPushButton {
    Q_OBJECT
public:
    TAdvGlowButton(const QString &caption, QWidget *parent);
    void SetPicture(const TImageList &normal, const TImageList &disabled, int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Toolbar button bound to an action: picture above caption, at least 45 wide.
class TToolGlowButton : public QToolButton {
    Q_OBJECT
public:
    TToolGlowButton(QAction *action, QWidget *parent);

protected:
    // Shows the action's hint, and no tooltip at all for an action without one.
    bool event(QEvent *event) override;
};

// Edit box with its label to the left, vertically centred, 7 pixels away.
class TAdvEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TEditType { etString, etPassword };
    TAdvEdit(const QString &label, QWidget *parent);
    void Place(int left, int top, int width, int height);
    void SetEditType(TEditType type);
    TEditType EditType() const { return echoMode() == Password ? etPassword : etString; }
    // Typing and pasting stop at `bytes` bytes of UTF-8: what a server field stores.
    void SetMaxUtf8Bytes(int bytes);
    QLabel *Label;
    bool LabelAlwaysEnabled = false;

protected:
    void changeEvent(QEvent *event) override;
};

// Grey bar separating groups of toolbar buttons.
// A filter box: Escape clears it, and a clear button shows while it holds text.
class TFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    TFilterEdit(const QString &placeholder, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

class TShape : public QFrame {
    Q_OBJECT
public:
    explicit TShape(QWidget *parent);
};

// Toolbar strip shaded from white to light grey.
class TAdvPanel : public QFrame {
    Q_OBJECT
public:
    explicit TAdvPanel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
