/*
 * Works out whom a login becomes under a set of mappings, and puts mappings into words and SQL,
 * without asking a server. Resolve runs Decide for the user and then for the role, each over the
 * database's mappings and, when none of them applies, over the global ones. Maps tests whether a
 * mapping applies to a login; Names only looks at whom it mentions. Title, Route and Effect are
 * text for the administrator, while DropStatement and CreateStatement quote names for the server.
 */
#include "privileges/MappingRules.h"
#include "privileges/PrivilegeRules.h"
#include "ui/Exception.h"
#include <algorithm>

namespace MappingRules {

namespace {

// Logins of this server come through Srp; a mapping of another plugin never meets them.
bool ForPasswordLogin(const TMapping &m)
{
    // A mapping for the services is out whatever its plugin. An empty Plugin means any, so it
    // passes below.
    if (m.Using == QLatin1String("S"))
        return false;
    return m.Plugin.isEmpty() || m.Plugin.compare(QLatin1String("Srp"), Qt::CaseInsensitive) == 0;
}

bool FromUser(const TMapping &m)
{
    return m.FromType.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0;
}

// One kind (user or role) of one scope: the names it gives, and the mappings.
void Decide(const std::vector<TMapping> &mappings, const QString &login, bool global, int toType, QString &name,
            bool &refused, std::vector<TMapping> &via)
{
    // Distinct names decide, not the number of mappings: JOE to A and any user to A give one name,
    // A, while JOE to A and any user to B give two and refuse the login.
    QStringList names;
    std::vector<TMapping> used;
    for (const TMapping &m : mappings)
        if (m.Global == global && m.ToType == toType && Maps(m, login)) {
            const QString to = m.To.isEmpty() ? login : m.To;
            if (!names.contains(to))
                names << to;
            used.push_back(m);
        }
    if (names.isEmpty())
        return;
    // A filled via tells Resolve that this scope has decided, even if it refused the login; name
    // then stays empty.
    via.insert(via.end(), used.begin(), used.end());
    if (names.size() > 1)
        refused = true;
    else
        name = names.first();
}

} // namespace

bool FromAnyUser(const TMapping &m)
{
    return FromUser(m) && m.From == QLatin1String("*");
}

bool Maps(const TMapping &m, const QString &login)
{
    return ForPasswordLogin(m) && FromUser(m) && (m.From == QLatin1String("*") || m.From == login);
}

bool Names(const TMapping &m, const QString &name)
{
    // Without this an empty name would match the mappings to a user that leave To empty.
    if (name.isEmpty())
        return false;
    return (FromUser(m) && m.From == name) || (m.ToType == MappingToUser && m.To == name);
}

bool MakesAdministrator(const TMapping &m)
{
    return (m.ToType == MappingToUser && m.To == QLatin1String("SYSDBA")) ||
           (m.ToType == MappingToRole && m.To == QLatin1String("RDB$ADMIN"));
}

TMappingResult Resolve(const std::vector<TMapping> &mappings, const QString &login)
{
    TMappingResult result;
    // User and role are settled apart: a database mapping that gives a user does not keep a global
    // one from giving a role.
    for (const int toType : {MappingToUser, MappingToRole}) {
        QString name;
        bool refused = false;
        std::vector<TMapping> via;
        Decide(mappings, login, false, toType, name, refused, via);
        // With JOE mapped to JOE in the database and any user to BOB globally, the first decides:
        // BOB is not considered, User is cleared below, and Via still lists the mapping.
        if (via.empty())
            Decide(mappings, login, true, toType, name, refused, via);
        result.Refused = result.Refused || refused;
        (toType == MappingToUser ? result.User : result.Role) = name;
        result.Via.insert(result.Via.end(), via.begin(), via.end());
    }
    // A mapping onto the login's own name changes nothing.
    if (result.User == login)
        result.User.clear();
    return result;
}

QString Title(const TMapping &m)
{
    return (m.Global ? QStringLiteral("mapowanie globalne ") : QStringLiteral("mapowanie ")) + m.Name;
}

QString Route(const TMapping &m)
{
    QString from;
    // FromAnyUser is asked before FromUser, which is also true for such a mapping and would print
    // the bare asterisk.
    if (FromAnyUser(m))
        from = QStringLiteral("każdy login");
    else if (FromUser(m))
        from = m.From;
    else
        from = m.FromType.toLower() + ' ' + (m.From == QLatin1String("*") ? QStringLiteral("(każda)") : m.From);
    const QString to = m.ToType == MappingToRole ? QStringLiteral("rola ") + m.To
                       : m.To.isEmpty()          ? QStringLiteral("użytkownik o tej samej nazwie")
                                                 : QStringLiteral("użytkownik ") + m.To;
    QString text = from + QStringLiteral(" → ") + to;
    if (!m.Plugin.isEmpty())
        text += QStringLiteral(" (wtyczka ") + m.Plugin + ')';
    if (!m.Database.isEmpty())
        text += QStringLiteral(" (tylko w bazie ") + m.Database + ')';
    return text;
}

QString Effect(const TMapping &m)
{
    const QString where = m.Global ? QStringLiteral("w każdej bazie serwera") : QStringLiteral("w tej bazie");
    const QString who = FromAnyUser(m) ? QStringLiteral("każdy login, także SYSDBA,")
                        : FromUser(m)  ? QStringLiteral("login ") + m.From
                                       : QStringLiteral("kto loguje się jako ") + m.FromType.toLower() + ' ' + m.From + ',';
    if (m.ToType == MappingToRole) {
        if (m.To == QLatin1String("RDB$ADMIN"))
            return who + ' ' + where + QStringLiteral(" dostaje rolę RDB$ADMIN: jest administratorem, może wszystko");
        return who + ' ' + where + QStringLiteral(" ma CURRENT_ROLE ") + m.To +
               QStringLiteral(", ale Firebird 3 nie daje mu uprawnień tej roli (ani wtedy, gdy ją posiada)");
    }
    if (m.To.isEmpty())
        return who + ' ' + where + QStringLiteral(" zostaje sobą");
    QString text = who + ' ' + where + QStringLiteral(" loguje się jako ") + m.To +
                   QStringLiteral(": ma uprawnienia ") + m.To + QStringLiteral(", a swoich nie");
    if (m.To == QLatin1String("SYSDBA"))
        text += QStringLiteral("; jako SYSDBA może wszystko");
    return text;
}

QString Line(const TMapping &m)
{
    return Title(m) + QStringLiteral(": ") + Route(m);
}

QString DropStatement(const TMapping &m)
{
    return (m.Global ? QStringLiteral("DROP GLOBAL MAPPING ") : QStringLiteral("DROP MAPPING ")) +
           QuoteIdentifier(m.Name);
}

QString CreateStatement(const QString &name, bool global, const QString &from, int toType, const QString &to)
{
    // Only the check trims: the name goes into the statement as given, in quotes, so its spaces
    // count.
    if (name.trimmed().isEmpty())
        throw Exception(QStringLiteral("Mapowanie musi mieć nazwę."));
    if (to.trimmed().isEmpty())
        throw Exception(QStringLiteral("Mapowanie musi wskazywać użytkownika albo rolę."));
    // With name M, an empty from and the role R this gives CREATE MAPPING "M" USING PLUGIN Srp
    // FROM ANY USER TO ROLE "R".
    return (global ? QStringLiteral("CREATE GLOBAL MAPPING ") : QStringLiteral("CREATE MAPPING ")) +
           QuoteIdentifier(name) + QStringLiteral(" USING PLUGIN Srp FROM ") +
           (from.isEmpty() ? QStringLiteral("ANY USER") : QStringLiteral("USER ") + QuoteIdentifier(from)) +
           (toType == MappingToRole ? QStringLiteral(" TO ROLE ") : QStringLiteral(" TO USER ")) + QuoteIdentifier(to);
}

std::vector<TMapping> Naming(const std::vector<TMapping> &mappings, const QString &name)
{
    // Two passes put the global mappings last and keep the given order within each scope.
    std::vector<TMapping> naming;
    for (const TMapping &m : mappings)
        if (!m.Global && Names(m, name))
            naming.push_back(m);
    for (const TMapping &m : mappings)
        if (m.Global && Names(m, name))
            naming.push_back(m);
    return naming;
}

// The three values go into a single arg call, so a target whose name contains %1 is not filled in
// again.
QString AnyUserWarning(bool global, int toType, const QString &to)
{
    // Measured: with FROM ANY USER TO USER X in a database, SYSDBA logs in
    // there as X, and DROP MAPPING is refused ("You must be either SYSDBA or
    // owner of the database").
    return QStringLiteral("Mapowanie z każdego loginu (FROM ANY USER) sprawi, że %1 każdy login, także SYSDBA i Ty, "
                          "zaloguje się jako %2 %3. Nikt nie zaloguje się tam już jako on sam, a serwer nie pozwoli "
                          "potem usunąć tego mapowania nawet SYSDBA.\n\nUtworzyć je mimo to?")
        .arg(global ? QStringLiteral("w każdej bazie serwera") : QStringLiteral("w tej bazie"),
             toType == MappingToRole ? QStringLiteral("rola") : QStringLiteral("użytkownik"), to);
}

} // namespace MappingRules
