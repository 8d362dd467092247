#pragma once
// Mappings decide who a login becomes: a database's own (RDB$AUTH_MAPPING)
// and the server's global ones (SEC$GLOBAL_AUTH_MAPPING). These rules read
// no server: what a mapping says in words, whom it turns into whom, and the
// statements that drop or make one.
#include <QString>
#include <QStringList>
#include <vector>

struct TMapping {
    QString Name;
    bool Global = false;
    QString Using;    // RDB$MAP_USING: "P" a plugin (none named: any), "S" the services, "*" any way
    QString Plugin;   // empty: any plugin
    QString Database; // RDB$MAP_DB: only logins to that database; empty: any
    QString FromType; // "USER", "ROLE", or a plugin's own kind ("Group")
    QString From;     // "*": every name of that kind
    int ToType = 0;   // 0 a user, 1 a role
    QString To;       // empty: the login keeps its own name
};

inline constexpr int MappingToUser = 0, MappingToRole = 1;

namespace MappingRules {

// Whether the mapping comes from every user ("FROM ANY USER").
bool FromAnyUser(const TMapping &m);
// Whether the mapping applies to `login` logging in as a user: from that
// user, or from any user. Mappings of groups, of roles or of another
// plugin than the server's (Srp) are not for a user's password login.
bool Maps(const TMapping &m, const QString &login);
// Whether the mapping names `name`: maps it (not as one of "any") or turns
// someone into it.
bool Names(const TMapping &m, const QString &name);
// Whether whoever it maps can do everything in the database: it turns
// them into SYSDBA or gives them the role RDB$ADMIN.
bool MakesAdministrator(const TMapping &m);

// Who `login` becomes where `mappings` are in force (Firebird 3, measured):
// the database's own mappings are asked first and decide when any applies;
// only then the global ones. Two mappings of one kind that give different
// names refuse the login ("Multiple maps found"), a specific one and one
// from any user alike; the same name twice is no clash.
struct TMappingResult {
    QString User;                  // empty: the login keeps its name
    QString Role;                  // empty: no role is given
    bool Refused = false;          // the server refuses the login
    std::vector<TMapping> Via;     // the mappings that decided
    bool Mapped() const { return !User.isEmpty() || !Role.isEmpty() || Refused; }
};
TMappingResult Resolve(const std::vector<TMapping> &mappings, const QString &login);

// "mapowanie globalne M_JOE" / "mapowanie M_ZY".
QString Title(const TMapping &m);
// "JOE → użytkownik SYSDBA", "każdy login → rola RDB$ADMIN".
QString Route(const TMapping &m);
// What it does, in words, for the administrator, as measured on the server.
QString Effect(const TMapping &m);
// Title and route in one line.
QString Line(const TMapping &m);

// DROP MAPPING "M" / DROP GLOBAL MAPPING "M".
QString DropStatement(const TMapping &m);
// CREATE [GLOBAL] MAPPING "M" USING PLUGIN Srp FROM {ANY USER | USER "A"}
// TO {USER | ROLE} "B": empty `from` maps every user. Refuses (throws) an
// empty name or target.
QString CreateStatement(const QString &name, bool global, const QString &from, int toType, const QString &to);
// What a new mapping FROM ANY USER does before it is made: every login, SYSDBA
// too, becomes its target there, and the server then lets no one drop it.
QString AnyUserWarning(bool global, int toType, const QString &to);

// The mappings of `mappings` that name `name`, global ones last.
std::vector<TMapping> Naming(const std::vector<TMapping> &mappings, const QString &name);

} // namespace MappingRules
