#pragma once
// Who can reach one object, apart from any widget: every grantee that holds
// a privilege on it or reaches one through PUBLIC or a role it holds, with
// each privilege's sources, from the records of that object alone.
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// One grantee of the audit: what it holds and reaches on the object, as
// one row of a matrix that lists this object only.
struct TAuditRow {
    TGrantee Grantee;
    bool Owner = false; // the object's owner, who may do everything with it
    TAccountAccess Access;
};

class TObjectAudit {
public:
    // `records`: every record on the object (user and role grantees),
    // Source Own; `memberships`: (account, role) of every role held;
    // `accounts`: the server's accounts, to tell a name without one.
    void Load(const TMatrixObject &object, const QString &owner, const QString &login,
              const std::vector<TPrivilegeRecord> &records,
              const std::vector<std::pair<QString, QString>> &memberships, const QStringList &accounts);
    const TMatrixObject &Object() const { return object; }
    const QString &Owner() const { return owner; }
    const std::vector<TAuditRow> &Rows() const { return rows; }
    // Accounts that hold RDB$ADMIN, sorted.
    const QStringList &Admins() const { return admins; }
    // "PUBLIC (wszyscy)", "rola", "właściciel"…: what a row's grantee is.
    QString GranteeText(int row) const;

private:
    TMatrixObject object;
    QString owner;
    std::vector<TAuditRow> rows;
    QStringList admins;
};
