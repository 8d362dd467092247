#pragma once
// Who can reach one object, apart from any widget: every grantee that holds
// a privilege on it or reaches one through PUBLIC or a role it holds, with
// each privilege's sources, from the records of that object alone.
#include "privileges/GranteeList.h"
#include "privileges/MappingRules.h"
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Whether `granteeType` is one of the objects that can hold privileges on
// another (GranteeView and the like): through them whoever may run or read
// them reaches its data.
bool IsRouteType(int granteeType);
// "widok", "wyzwalacz", "procedura", "funkcja", "pakiet".
QString RouteWord(int granteeType);

// A database trigger's event by its RDB$TRIGGER_TYPE ("ON CONNECT", "DDL"
// for any metadata change); empty for a table's trigger.
QString DatabaseEvent(int triggerType);
// The privileges whose use fires a table's trigger of RDB$TRIGGER_TYPE
// `triggerType`: "I", "U", "D" or several ("UD" for AFTER UPDATE OR DELETE);
// empty for a database trigger.
QString TriggerPrivileges(int triggerType);
// "które się połączy": which accounts a database trigger runs for.
QString DatabaseEventWho(const QString &event);

// Who may use one such object: a user, role or PUBLIC holding `Privilege`
// on it (for a trigger, on its table: whoever changes the table fires it).
struct TRouteReach {
    QString Route;
    int RouteType = GranteeProcedure;
    QString Grantee;
    int GranteeType = GranteeUser;
    QString Privilege;
};

// An object through which the audited one is reached: directly (it holds
// privileges on it, or a view reads it), or through a chain of others, each
// used by the next (a procedure that runs one that reads the table).
struct TAuditRoute {
    int Type = GranteeProcedure;
    QString Name;
    // The chain from this route to the object, nearest first ("procedura
    // P1"); empty for a direct route.
    QString Via;
    // A database trigger's event ("ON CONNECT"): it runs for every account
    // that connects, or that changes metadata; empty for any other route.
    QString Event;
    // A view that reads the object in its definition and holds no record on it.
    bool ByDefinition = false;
    bool operator<(const TAuditRoute &o) const { return Type != o.Type ? Type < o.Type : Name < o.Name; }
};

// One row of the audit, as one row of a matrix that lists this object only:
// a grantee with what it holds and reaches; an object that holds privileges
// on it (a procedure, view, trigger…), with what it holds; or, under such an
// object, one who may run or read it, and so reaches the data.
struct TAuditRow {
    // Mapped: a login that a mapping turns into a grantee of a row above,
    // with that grantee's access.
    enum class TKind { Grantee, Route, Reach, Mapped };
    TGrantee Grantee;
    bool Owner = false; // the object's owner, who may do everything with it
    TAccountAccess Access;
    TKind Kind = TKind::Grantee;
    int RouteType = 0;  // of a Route row, and of the route a Reach row is under
    QString Route;      // the route a Reach row is under
    QString Privileges; // of a Reach row: what it holds on the route, "EXECUTE"
    QString Via;        // of a Route or Reach row: the chain from the route to the object
    QString Event;      // of a database trigger's Route row: its event
    bool ByDefinition = false; // of a view's Route row: it reads the object with no record of its own
    // Of a Mapped row: the grantee it becomes and the mapping; of a
    // grantee's row, where a mapping turns its login into someone else
    // (its own records then give it nothing): the same, in words.
    QString MappedTo;
    QString Mapping;
    bool Everyone = false; // a Mapped row of a mapping FROM ANY USER
};

class TObjectAudit {
public:
    // `records`: every record on the object (user and role grantees),
    // Source Own; `memberships`: (account, role) of every role held;
    // `accounts`: the server's accounts, to tell a name without one; unless
    // `accountsWhole`, such a name is unknown, not left over.
    void Load(const TMatrixObject &object, const QString &owner, const QString &login,
              const std::vector<TPrivilegeRecord> &records,
              const std::vector<std::pair<QString, QString>> &memberships, const QStringList &accounts,
              bool accountsWhole = true);
    // The objects through which this one is reached (`routes`, direct ones
    // first), as rows after the grantees, each with what it holds on this
    // object (`routeRecords`, of route grantee types) and followed by the
    // users, PUBLIC and roles that may use it; a role's members are named with it.
    void AddRoutes(const std::vector<TAuditRoute> &routes, const std::vector<TPrivilegeRecord> &routeRecords,
                   const std::vector<TRouteReach> &reaches,
                   const std::vector<std::pair<QString, QString>> &memberships);
    // The logins that mappings turn into another user or a role here (the
    // database's own first, then the global ones): each grantee they become
    // gets a row of theirs after it; a grantee whose login is mapped away
    // is marked; those made SYSDBA or given RDB$ADMIN are administrators.
    // `accounts`: the server's accounts, for mappings from any user; `place`:
    // this database, for mappings restricted to one.
    void AddMappings(const std::vector<TMapping> &mappings, const QStringList &accounts, const TMappingPlace &place);
    // "KM_A (mapowanie M_A → rola RDB$ADMIN)": logins mapped to an administrator.
    const QStringList &MappedAdmins() const { return mappedAdmins; }
    // Lines on mappings for the view's head: from any user, logins refused.
    const QStringList &MappingNotes() const { return mappingNotes; }
    // The account that created the database: it reads every table with no record.
    void SetDatabaseOwner(const QString &name) { databaseOwner = name; }
    const QString &DatabaseOwner() const { return databaseOwner; }
    const TMatrixObject &Object() const { return object; }
    const QString &Owner() const { return owner; }
    const std::vector<TAuditRow> &Rows() const { return rows; }
    // Accounts that cannot log in (inactive): named as such, and not counted
    // among those who can.
    void SetInactiveAccounts(const QStringList &names) { inactive = names; }
    bool Inactive(const QString &account) const { return inactive.contains(account); }
    // Accounts that hold RDB$ADMIN and can log in, sorted; and those that cannot.
    QStringList Admins() const;
    QStringList InactiveAdmins() const;
    // "PUBLIC (wszyscy)", "rola", "właściciel"…: what a row's grantee is.
    QString GranteeText(int row) const;

private:
    TMatrixObject object;
    QString owner, databaseOwner, login;
    std::vector<TAuditRow> rows;
    QStringList admins, inactive, mappedAdmins, mappingNotes;
};
