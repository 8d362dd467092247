/*
 * Builds actions and toolbars from a given look. A triggered action passes its handler and failure
 * callback to RunHandler, and its hint is stored on the action itself, where ActionHint finds it
 * again.
 */
#include "ui/Actions.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Images.h"
#include <QAction>
#include <QHBoxLayout>

namespace {
// Kept apart from the tooltip, because QAction answers with its caption when the tooltip is empty.
const char *const HintProperty = "kandrellHint";
}

QAction *MakeAction(QWidget *owner, const TImageList &normal, const TImageList &disabled, const TActionLook &look,
                    std::function<void()> handler, std::function<void(const Exception &)> onFailure)
{
    auto *action = new QAction(MakeIcon(normal, disabled, look.Picture), look.Caption, owner);
    SetActionHint(action, look.Hint);
    if (!look.Shortcut.isEmpty()) {
        action->setShortcut(look.Shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action is added to a widget; being its child is not
        // enough.
        owner->addAction(action);
    }
    QObject::connect(action, &QAction::triggered, owner,
                     [handler = std::move(handler), onFailure = std::move(onFailure)] { RunHandler(handler, onFailure); });
    return action;
}

QString ActionHint(const QAction *action)
{
    return action->property(HintProperty).toString();
}

void SetActionHint(QAction *action, const QString &hint)
{
    action->setProperty(HintProperty, hint);
    action->setToolTip(hint);
}

TAdvPanel *MakeToolbar(QWidget *owner, std::initializer_list<QWidget *> left, QWidget *right)
{
    auto *panel = new TAdvPanel(owner);
    panel->setFixedHeight(41);
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(1);
    for (QWidget *w : left)
        bar->addWidget(w);
    // The stretch takes the spare width, pushing `right` to the far edge.
    bar->addStretch(1);
    if (right)
        bar->addWidget(right);
    return panel;
}
