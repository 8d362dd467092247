#pragma once
#include "privileges/GranteeList.h"
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;
class TPrivilegeSession;

// The privileges window's acts on a grantee as a whole: a new role, a
// role dropped, every record of a name revoked. Each asks its question,
// takes its statements from the rules and hands them to the window's run.
class TGranteeActs {
public:
    // Runs `groups` as one change; a refusal is reported under `tag`, or,
    // with `refusals`, kept there for the caller to say.
    using TRun = std::function<void(const QString &tag, const std::vector<QStringList> &groups,
                                    QStringList *refusals)>;

    TGranteeActs(QWidget *owner, TPrivilegeSession &session, TRun run);

    // Asks for a new role's name and makes it: the name made, or empty.
    QString NewRole(const QStringList &roles, const QStringList &accounts);
    // Asks, then drops `role` with everything it gives and holds: whether it ran.
    bool DropRole(const QString &role);
    // Revokes every record `grantee` holds, as `login` may: SYSDBA at once,
    // anyone else record by record, saying what stays. `accountsTaken`: the
    // account rows came from the main window, which may predate an account.
    void RevokeEverything(const TGrantee &grantee, const QString &login, bool accountsTaken);

private:
    // The records `grantee` holds as its kind, as the server has them now.
    std::vector<TPrivilegeRecord> ReadNameRecords(const TGrantee &grantee);
    // After a partly refused revoke: which records stay, and why.
    void ShowWhatStays(const TGrantee &grantee, const QStringList &refusals);

    QWidget *owner;
    TPrivilegeSession &session;
    TRun run;
};
