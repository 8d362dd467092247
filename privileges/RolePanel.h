#pragma once
#include "privileges/GranteeList.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/RoleRules.h"
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class TAdvStringGrid;
class TImageList;

// Below the matrix: every role of the database and whether the selected
// grantee holds it, with what a membership gives, and the buttons that make
// and drop roles. It draws; the window runs what a toggle asks for.
class TRolePanel : public QWidget {
    Q_OBJECT
public:
    TRolePanel(QWidget *owner, const TImageList &pictures, QAction *newRole, QAction *dropRole);
    ~TRolePanel() override;

    TAdvStringGrid *SG3;
    // What a membership gives, or why the list is inert.
    QLabel *lblRole;
    QPushButton *btnNowaRola, *btnUsunRole;

    // Space or a double click on a role's row (1-based).
    std::function<void(int row)> OnToggle;

    // The roles with what the grantee holds of each; `login` for the hints.
    void ShowMemberships(std::vector<TRoleMembership> memberships, const QString &login);
    // The grantee the memberships are of; none when `shown` is false.
    void ShowGrantee(bool shown, TGranteeKind kind);
    const std::vector<TRoleMembership> &Memberships() const { return memberships; }

private:
    void DrawCell(int col, int row, const QRect &rect, QPainter &painter) const;
    QString RowText(int row) const;
    void FocusChanged();

    const TImageList &pictures;
    std::vector<TRoleMembership> memberships;
    QString login;
};
