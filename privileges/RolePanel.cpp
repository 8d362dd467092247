/*
 * Shows a grantee's role memberships in a two-column grid, beside an explanatory label and the
 * buttons for making and dropping roles. ShowMemberships stores the list and fills the grid;
 * ShowGrantee separately sets whether the grid is enabled and which text the label holds. The
 * drawing, hint and accessibility callbacks read the stored list rather than the cells, so grid
 * row n must stay membership n-1. Toggling is only passed on through OnToggle, and the panel
 * changes no membership itself.
 */
#include "privileges/RolePanel.h"
#include "ui/Images.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These texts hold Polish letters in plain char literals, so they have to be read with
// QString::fromUtf8, as ShowGrantee does.
const char *const AccountRoleText =
    "Uprawnienia roli działają, gdy konto połączy się z tą rolą. RDB$ADMIN czyni konto administratorem tej "
    "bazy, gdy połączy się z tą rolą. Spacja lub dwuklik nadaje albo odbiera rolę; zaznaczone „With grant "
    "option” nadaje ją z opcją administratora.";
const char *const RoleRoleText = "Firebird 3 nadaje role tylko kontom: rola nie posiada innych ról.";
const char *const CodeRoleText =
    "Firebird 3 nadaje role tylko kontom i PUBLIC: procedura, funkcja, pakiet, wyzwalacz ani widok nie "
    "posiada ról.";
const char *const LeftoverRoleText =
    "Tej nazwy nie ma wśród kont serwera: jej role można tylko odebrać. Uprawnienia roli działają, gdy konto "
    "połączy się z tą rolą.";

// A button that is enabled exactly when its action is.
QPushButton *ButtonFor(QAction *action, QWidget *owner)
{
    auto *button = new QPushButton(action->text(), owner);
    // The starting state is copied by hand, because enabledChanged reports only later changes. The
    // caption is also copied, but once: a later change of the action's text does not reach the
    // button.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
    return button;
}

} // namespace

// The image list is held by reference and must outlive the panel. Both actions must exist already,
// since their text and state are read here.
TRolePanel::TRolePanel(QWidget *owner, const TImageList &pictures, QAction *newRole, QAction *dropRole)
    : QWidget(owner), pictures(pictures)
{
    setObjectName(QStringLiteral("RolePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    SG3 = new TAdvStringGrid(2, this);
    SG3->SetCell(0, 0, QStringLiteral("Rola"));
    SG3->SetCell(1, 0, QStringLiteral("Posiada"));
    SG3->SetColWidth(0, 220);
    SG3->SetColWidth(1, 80);
    SG3->horizontalHeader()->setStretchLastSection(true);
    SG3->setAccessibleName(QStringLiteral("Role konta"));
    // The state is stored in the cell as text such as "0" or "1". It is blanked for display
    // because DrawCell paints a picture there; row 0 keeps its heading.
    SG3->OnGetDisplText = [](int col, int row, QString &text) {
        if (col == 1 && row > 0)
            text.clear();
    };
    SG3->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) {
        DrawCell(col, row, rect, painter);
    };
    // The state column shows no text, so a screen reader is given the whole membership sentence
    // instead.
    SG3->OnGetAccessibleText = [this](int col, int row, QString &text) {
        if (col == 1 && row > 0)
            text = RowText(row);
    };
    SG3->OnGetHint = [this](int, int row, QString &hint) { hint = RowText(row); };
    // The row comes first in this callback, while the drawing and text callbacks take the column
    // first.
    SG3->OnDblClickCell = [this](int row, int) {
        if (OnToggle)
            OnToggle(row);
    };
    SG3->OnKeyPress = [this](QChar &key) {
        if (key != QLatin1Char(' '))
            return;
        // The key is blanked before the toggle runs, and even when no handler is set.
        key = QChar();
        if (OnToggle)
            OnToggle(SG3->Row());
    };
    // One handler serves both events, since FocusChanged looks up where the focus is.
    SG3->OnEnter = SG3->OnExit = [this] { FocusChanged(); };

    lblRole = new QLabel(this);
    lblRole->setObjectName(QStringLiteral("lblRole"));
    lblRole->setWordWrap(true);
    lblRole->setContentsMargins(4, 0, 4, 0);
    btnNowaRola = ButtonFor(newRole, this);
    btnUsunRole = ButtonFor(dropRole, this);
    auto *side = new QVBoxLayout;
    side->addWidget(lblRole, 1, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNowaRola);
    buttons->addWidget(btnUsunRole);
    buttons->addStretch(1);
    side->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->addWidget(SG3, 3);
    row->addLayout(side, 2);
    layout->addLayout(row);
}

TRolePanel::~TRolePanel()
{
    // Destroyed while shown, the grid reports losing the focus.
    SG3->DisconnectEvents();
}

void TRolePanel::ShowMemberships(std::vector<TRoleMembership> shown, const QString &loginName)
{
    // The list and the login are replaced together, because RowText words a membership from both.
    memberships = std::move(shown);
    login = loginName;
    TAdvStringGrid::TUpdate update(SG3);
    // At least a heading and one row remain: three roles give 4 rows, none gives 2.
    SG3->SetRowCount(std::max<int>(2, static_cast<int>(memberships.size()) + 1));
    // Row 1 is emptied first, so an empty list does not leave the previous grantee's first role on
    // show.
    SG3->SetCell(0, 1, QString());
    SG3->SetCell(1, 1, QString());
    for (size_t i = 0; i < memberships.size(); ++i) {
        SG3->SetCell(0, static_cast<int>(i) + 1, memberships[i].Role);
        SG3->SetCell(1, static_cast<int>(i) + 1, memberships[i].State);
    }
}

void TRolePanel::ShowGrantee(bool shown, TGranteeKind kind)
{
    // Firebird 3 gives roles to accounts and PUBLIC only: a role's and code's lists are inert.
    const TGrantee grantee{QString(), kind};
    // With no grantee shown the grid is disabled whatever the kind.
    SG3->setEnabled(shown && TakesRoles(grantee));
    // The kinds are tested in turn, and whatever is not a role, code or a leftover gets the
    // account text. The label explains a disabled list too.
    if (!shown)
        lblRole->clear();
    else
        lblRole->setText(QString::fromUtf8(kind == TGranteeKind::Role       ? RoleRoleText
                                           : grantee.IsCode()               ? CodeRoleText
                                           : kind == TGranteeKind::Leftover ? LeftoverRoleText
                                                                            : AccountRoleText));
}

// Row 1 is the first membership. The heading and the blank row of an empty list give an empty
// string.
QString TRolePanel::RowText(int row) const
{
    return row > 0 && row <= static_cast<int>(memberships.size())
               ? MembershipText(memberships[static_cast<size_t>(row - 1)], login)
               : QString();
}

void TRolePanel::DrawCell(int col, int row, const QRect &rect, QPainter &painter) const
{
    if (col != 1 || row <= 0 || row > static_cast<int>(memberships.size()))
        return;
    // The state is the membership's, never the cell's text.
    const int index = CellState(memberships[static_cast<size_t>(row - 1)].State);
    // A state without a valid picture leaves the cell blank.
    if (!pictures.Valid(index))
        return;
    // Centres a 32 by 16 area and shifts it 10 to the right: in a cell 80 wide and 20 high the
    // picture starts 34 from the left and 2 from the top.
    painter.drawPixmap(rect.left() + (rect.width() - 32) / 2 + 10, rect.top() + (rect.height() - 16) / 2,
                       pictures.Picture(index));
}

void TRolePanel::FocusChanged()
{
    // The window's focus widget, not the application's: a message box or a
    // popup deactivating the window does not take the keyboard off the grid.
    SG3->ShowFocused(window()->focusWidget() == SG3);
}
