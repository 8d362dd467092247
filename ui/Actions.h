#pragma once
#include <QKeySequence>
#include <QString>
#include <functional>
#include <initializer_list>

class Exception;
class QAction;
class QWidget;
class TAdvPanel;
class TImageList;

// What a window's action is made of; hint and shortcut may be empty.
struct TActionLook {
    QString Caption;
    int Picture;
    QString Hint;
    QKeySequence Shortcut;
};

// An action of `owner` with its picture from the two image lists. Its shortcut
// works anywhere in the window, and only while the action is enabled. The
// handler runs guarded (RunHandler), `onFailure` seeing any failure first.
// Only a given hint shows as a tooltip.
QAction *MakeAction(QWidget *owner, const TImageList &normal, const TImageList &disabled, const TActionLook &look,
                    std::function<void()> handler,
                    std::function<void(const Exception &)> onFailure = nullptr);

// The hint an action was given, empty when none.
QString ActionHint(const QAction *action);
// Gives an action another hint; an empty one shows no tooltip.
void SetActionHint(QAction *action, const QString &hint);

// A window's toolbar strip, 41 pixels high with 1-pixel margins: `left` from
// the left edge, `right` (if any) at the right edge. Takes the items over.
TAdvPanel *MakeToolbar(QWidget *owner, std::initializer_list<QWidget *> left, QWidget *right = nullptr);
