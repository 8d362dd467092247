#pragma once
// The rules of role membership and of naming a new role, apart from any
// widget: which roles an account holds and how, what toggling one runs,
// and which names a new role may not take.
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <vector>

// One role of the database as the selected grantee holds it.
struct TRoleMembership {
    QString Role;
    // "" not held, "0" held, "1" held with the admin option by some grantor:
    // the matrix's states, so the cell looks as a privilege cell does.
    QString State;
    // One record per grantor (Field is empty); GrantOption is the admin option.
    std::vector<TCellGrant> Grants;
};

// Every role of `roles` (RDB$ADMIN included), then any role the records
// name that the list lacks, each with what the grantee's own membership
// records (M) among `ownRecords` give. Sorted by name.
std::vector<TRoleMembership> RoleMemberships(const QStringList &roles, const std::vector<TPrivilegeRecord> &ownRecords);

// "R: posiadana z opcją administratora; nadał BOB" and the like, for a
// screen reader and the tooltip; grants by `login` need no grantor named.
QString MembershipText(const TRoleMembership &membership, const QString &login);

// The statements that toggle a membership of `account`: not held, one
// GRANT (WITH ADMIN OPTION when asked); held, one REVOKE per grantor, the
// login's own first and plain, the others GRANTED BY their grantor.
QStringList MembershipToggle(const TRoleMembership &membership, const QString &account, const QString &login,
                             bool adminOption);

// A new role's name as Firebird stores it: trailing blanks do not count.
QString RoleName(const QString &typed);

// Why `name` cannot be a new role's (already through RoleName), in the
// words the user is shown; empty when it can. A role named like a server
// account is refused: every TO "X" would then be ambiguous.
QString RoleNameProblem(const QString &name, const QStringList &roles, const QStringList &accounts);

// The statements that make and drop a role, its name a delimited identifier.
QString CreateRoleStatement(const QString &role);
QString DropRoleStatement(const QString &role);
