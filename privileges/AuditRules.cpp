/*
 * Builds the rows of an access audit for one object and the Polish sentences that explain them.
 * Load starts afresh: it clears the rows, admins and mapping lists, then makes one row for each
 * role, account or PUBLIC that has a record on the object, reaches it through a role, or owns it.
 * AddRoutes and AddMappings then append to those rows and use the object and login that Load
 * stored, so Load has to run first. AddMappings also searches the grantee rows for the user a
 * login becomes. GranteeText turns a finished row into words, using the row's kind and the list of
 * inactive accounts.
 */
#include "privileges/AuditRules.h"
#include <algorithm>
#include <map>

namespace {

// Accounts first, then PUBLIC, roles and names without an account, each by name.
int Rank(const TGrantee &g)
{
    // Tested before the name, so a role that happens to be called PUBLIC still sorts among the
    // roles.
    if (g.Kind == TGranteeKind::Role)
        return 2;
    if (g.Name == QLatin1String("PUBLIC"))
        return 1;
    return g.Kind == TGranteeKind::Leftover || g.Kind == TGranteeKind::Unknown ? 3 : 0;
}

} // namespace

// Works in two passes: the first collects the distinct grantees and groups the records by role and
// for PUBLIC, the second builds each row's records from those groups. The list of inactive
// accounts and the database owner are left as they were, so they may be set before or after this
// call.
void TObjectAudit::Load(const TMatrixObject &what, const QString &ownerName, const QString &loginName,
                        const std::vector<TPrivilegeRecord> &records,
                        const std::vector<std::pair<QString, QString>> &memberships, const QStringList &accounts,
                        bool accountsWhole)
{
    object = what;
    owner = ownerName;
    login = loginName;
    rows.clear();
    admins.clear();
    mappedAdmins.clear();
    mappingNotes.clear();
    TPrivilegeMatrix matrix;
    matrix.SetObjects({object});

    std::map<QString, std::vector<TPrivilegeRecord>> byRole;
    std::vector<TPrivilegeRecord> publicRecords;
    std::vector<TGrantee> grantees;
    auto add = [&](const QString &name, int type) {
        // The record type decides a role first, so an account with the same name stays a separate
        // grantee. PUBLIC counts as an account although the server's list need not name it.
        // Another name missing from that list is Leftover only when the list is whole; with a
        // partial list its absence proves nothing, hence Unknown.
        const TGrantee g{name, type == GranteeRole            ? TGranteeKind::Role
                               : accounts.contains(name) || name == QLatin1String("PUBLIC") ? TGranteeKind::Account
                               : accountsWhole ? TGranteeKind::Leftover
                                                                                         : TGranteeKind::Unknown};
        if (std::find(grantees.begin(), grantees.end(), g) == grantees.end())
            grantees.push_back(g);
    };
    for (const TPrivilegeRecord &r : records) {
        add(r.Grantee, r.GranteeType);
        if (r.GranteeType == GranteeRole)
            byRole[r.Grantee].push_back(r);
        else if (r.Grantee == QLatin1String("PUBLIC"))
            publicRecords.push_back(r);
    }
    // Accounts that reach the object through a role they hold.
    for (const auto &[account, role] : memberships) {
        // Collected whether or not the role has a record on this object, since RDB$ADMIN gives
        // access without one.
        if (role == QLatin1String("RDB$ADMIN") && !admins.contains(account))
            admins << account;
        // Only roles with a record on this object matter here. If role R may read the table and
        // account A holds R, A gets a row even with no record of its own.
        if (byRole.count(role))
            add(account, GranteeUser);
    }
    // The owner gets a row even when no record names it, because ownership alone gives it full
    // access.
    if (!owner.isEmpty())
        add(owner, GranteeUser);
    admins.sort();
    std::sort(grantees.begin(), grantees.end(), [](const TGrantee &a, const TGrantee &b) {
        return Rank(a) != Rank(b) ? Rank(a) < Rank(b) : a.Name < b.Name;
    });

    for (const TGrantee &g : grantees) {
        std::vector<TPrivilegeRecord> own;
        // Name and type must both match, or a user and a role sharing a name would take each
        // other's records.
        for (const TPrivilegeRecord &r : records)
            if (r.Grantee == g.Name && r.GranteeType == g.Type())
                own.push_back(r);
        const bool isPublic = g.Name == QLatin1String("PUBLIC");
        // A role's row keeps only the role's own records; what PUBLIC has or holds is added to
        // users alone.
        if (g.Kind != TGranteeKind::Role) {
            // PUBLIC's own records were already picked up by the loop above, so copying them again
            // would list them twice.
            if (!isPublic)
                for (TPrivilegeRecord r : publicRecords) {
                    r.Source = TRecordSource::Public;
                    own.push_back(r);
                }
            // The roles it holds, and those PUBLIC holds, which every account holds.
            for (const auto &[account, role] : memberships) {
                // Both flags cannot be true for one membership: for PUBLIC's own row everyones is
                // off, so the roles it holds count as its own. For account A, a role held by A
                // gives records marked Role, and one held by PUBLIC gives the same records marked
                // PublicRole.
                const bool itsOwn = account == g.Name;
                const bool everyones = !isPublic && account == QLatin1String("PUBLIC");
                if ((!itsOwn && !everyones) || !byRole.count(role))
                    continue;
                // The membership itself is added as a record only when this grantee holds the role
                // directly; a role that comes through PUBLIC brings just its privileges.
                if (itsOwn)
                    own.push_back({role, QStringLiteral("M"), QStringLiteral("0"), g.Name, GranteeUser, QString(),
                                   QString(), TRecordSource::Own, ObjectRole});
                for (TPrivilegeRecord r : byRole[role]) {
                    r.Source = itsOwn ? TRecordSource::Role : TRecordSource::PublicRole;
                    own.push_back(r);
                }
            }
        }
        TAuditRow row;
        row.Grantee = g;
        // A role with the same name as the owner is not marked, as the owner is a user.
        row.Owner = g.Kind != TGranteeKind::Role && g.Name == owner;
        row.Access.Load(matrix, g.Name, login, std::move(own), g.Type());
        rows.push_back(std::move(row));
    }
}

bool IsRouteType(int granteeType)
{
    return granteeType == GranteeView || granteeType == GranteeTrigger || granteeType == GranteeProcedure ||
           granteeType == GranteeFunction || granteeType == GranteePackage;
}

// Database events have exact codes, while DDL triggers are recognised by the 0x4000 bit whatever
// other bits are set. Codes 8192 to 8196 do not have that bit, and table triggers, below 8192,
// fall through to an empty string.
QString DatabaseEvent(int triggerType)
{
    switch (triggerType) {
    case 8192: return QStringLiteral("ON CONNECT");
    case 8193: return QStringLiteral("ON DISCONNECT");
    case 8194: return QStringLiteral("ON TRANSACTION START");
    case 8195: return QStringLiteral("ON TRANSACTION COMMIT");
    case 8196: return QStringLiteral("ON TRANSACTION ROLLBACK");
    default: return (triggerType & 0x4000) ? QStringLiteral("DDL") : QString();
    }
}

QString TriggerPrivileges(int triggerType)
{
    // A database trigger (8192 and up, DDL from 16384) has no table.
    if (triggerType < 1 || triggerType >= 8192)
        return QString();
    // Each of up to three events sits in two bits of the type plus one: 1
    // INSERT, 2 UPDATE, 3 DELETE (17 is BEFORE INSERT OR UPDATE, 114 AFTER all three).
    QString letters;
    // For 17 the sum is 18: shifted by 1, 3 and 5 and masked it gives 1, 2 and 0, so "IU". For 114
    // the sum is 115, which gives 1, 2 and 3, so "IUD". The lowest bit, left out by the first
    // shift, tells BEFORE from AFTER and does not matter here.
    for (const int shift : {1, 3, 5}) {
        const int slot = ((triggerType + 1) >> shift) & 3;
        // An empty slot gives a null character, which the next test drops.
        const QChar letter = slot == 1 ? 'I' : slot == 2 ? 'U' : slot == 3 ? 'D' : QChar();
        if (!letter.isNull() && !letters.contains(letter))
            letters += letter;
    }
    return letters;
}

// A clause that GranteeText places after "działa dla każdego konta,", so it has to stay
// grammatical there. Anything other than "DDL" gets the wording for connecting, transaction events
// included.
QString DatabaseEventWho(const QString &event)
{
    return event == QLatin1String("DDL") ? QStringLiteral("które zmienia metadane")
                                         : QStringLiteral("które się połączy");
}

// An unlisted type is shown as its number, so the text still tells such types apart.
QString RouteWord(int granteeType)
{
    switch (granteeType) {
    case GranteeView: return QStringLiteral("widok");
    case GranteeTrigger: return QStringLiteral("wyzwalacz");
    case GranteeProcedure: return QStringLiteral("procedura");
    case GranteeFunction: return QStringLiteral("funkcja");
    case GranteePackage: return QStringLiteral("pakiet");
    default: return QString::number(granteeType);
    }
}

// For each route it appends one Route row and directly after it the Reach rows of those who may
// use it. The display depends on this order, since GranteeText speaks of the rows below. Routes
// keep the order in which they were passed.
void TObjectAudit::AddRoutes(const std::vector<TAuditRoute> &routes,
                             const std::vector<TPrivilegeRecord> &routeRecords,
                             const std::vector<TRouteReach> &reaches,
                             const std::vector<std::pair<QString, QString>> &memberships)
{
    TPrivilegeMatrix matrix;
    matrix.SetObjects({object});
    for (const TAuditRoute &key : routes) {
        // What it holds on this object: nothing of its own for a route further along a chain.
        std::vector<TPrivilegeRecord> own;
        for (const TPrivilegeRecord &r : routeRecords)
            if (r.GranteeType == key.Type && r.Grantee == key.Name)
                own.push_back(r);
        TAuditRow route;
        // The kind is only a filler here: the route is told apart by the row's Kind and RouteType,
        // which GranteeText checks before the grantee's kind.
        route.Grantee = {key.Name, TGranteeKind::Account};
        route.Kind = TAuditRow::TKind::Route;
        route.RouteType = key.Type;
        route.Via = key.Via;
        route.Event = key.Event;
        route.ByDefinition = key.ByDefinition;
        route.Access.Load(matrix, key.Name, login, std::move(own), key.Type);
        rows.push_back(std::move(route));
        // Who may use it: accounts, PUBLIC and roles, each with its privileges on it.
        std::map<std::pair<int, QString>, QStringList> users;
        for (const TRouteReach &reach : reaches)
            if (reach.Route == key.Name && reach.RouteType == key.Type) {
                QStringList &privileges = users[{reach.GranteeType == GranteeRole ? 1 : 0, reach.Grantee}];
                const QString word = PrivilegeWord(reach.Privilege);
                if (!privileges.contains(word))
                    privileges << word;
            }
        for (auto &[user, privileges] : users) {
            TAuditRow reach;
            reach.Grantee = {user.second, user.first ? TGranteeKind::Role : TGranteeKind::Account};
            reach.Kind = TAuditRow::TKind::Reach;
            reach.RouteType = key.Type;
            reach.Route = key.Name;
            reach.Via = key.Via;
            reach.Privileges = privileges.join(QStringLiteral(", "));
            // A role cannot log in itself, so its row also names the accounts that hold it, sorted
            // and without repeats. With no members the text ends after the privileges.
            if (user.first) {
                QStringList members;
                for (const auto &[account, role] : memberships)
                    if (role == user.second && !members.contains(account))
                        members << account;
                members.sort();
                if (!members.isEmpty())
                    reach.Privileges += QStringLiteral("; rolę mają: ") + members.join(QStringLiteral(", "));
            }
            rows.push_back(std::move(reach));
        }
    }
}

// Filters when called, so a later SetInactiveAccounts is taken into account without another Load.
// The order is the sorted one made by Load, and together with InactiveAdmins it covers each
// administrator exactly once.
QStringList TObjectAudit::Admins() const
{
    QStringList able;
    for (const QString &name : admins)
        if (!Inactive(name))
            able << name;
    return able;
}

QStringList TObjectAudit::InactiveAdmins() const
{
    QStringList unable;
    for (const QString &name : admins)
        if (Inactive(name))
            unable << name;
    return unable;
}

// Resolves each possible login against the whole set of mappings, then marks grantees whose login
// becomes someone else and appends a Mapped row where the resulting user is a grantee. Mapped rows
// go after all rows present at the time, so routes added earlier stay ahead of them.
void TObjectAudit::AddMappings(const std::vector<TMapping> &mappings, const QStringList &accounts,
                               const TMappingPlace &place)
{
    using namespace MappingRules;
    // Every login a mapping may apply to: the accounts, and the names mappings come from.
    QStringList logins = accounts;
    for (const TMapping &m : mappings)
        if (Maps(m, m.From) && !FromAnyUser(m) && !logins.contains(m.From))
            logins << m.From;
    logins.sort();
    // Returns a pointer into rows, which is valid only while rows does not grow. That is why new
    // rows gather in mapped and are inserted after the loop. Roles are skipped because a login
    // becomes a user here, and a role may share the name.
    auto grantee = [this](const QString &name) -> const TAuditRow * {
        for (const TAuditRow &r : rows)
            if (r.Kind == TAuditRow::TKind::Grantee && r.Grantee.Kind != TGranteeKind::Role && r.Grantee.Name == name)
                return &r;
        return nullptr;
    };
    std::vector<TAuditRow> mapped;
    QStringList everyone;
    for (const TMapping &m : mappings)
        if (FromAnyUser(m)) {
            const QString to = (m.ToType == MappingToRole ? QStringLiteral("rola ") : QString()) + m.To;
            everyone << Title(m) + QStringLiteral(" → ") + to;
        }
    if (!everyone.isEmpty())
        mappingNotes << QStringLiteral("Każdy login, także SYSDBA, jest tu mapowany: ") +
                            everyone.join(QStringLiteral(", ")) + '.';
    QStringList refused;
    bool everyoneRowAdded = false;
    for (const QString &login : logins) {
        const TMappingResult result = Resolve(mappings, login, place);
        // Uncertain mappings are reported before the check below, so the note appears even for a
        // login that no mapping surely changes.
        for (const TMapping &m : result.Maybe)
            mappingNotes << QStringLiteral("Może dotyczyć: ") + Line(m) +
                                QStringLiteral("; nie wiadomo, czy to baza kont, która sprawdza hasła logowań tutaj.");
        if (!result.Mapped())
            continue;
        QStringList titles;
        bool fromAny = false;
        for (const TMapping &m : result.Via) {
            titles << Title(m);
            fromAny = fromAny || FromAnyUser(m);
        }
        const QString mapping = titles.join(QStringLiteral(", "));
        // A login that is refused gets no further: it becomes nobody, so it must not appear among
        // the administrators or get a row.
        if (result.Refused) {
            refused << login;
            continue;
        }
        // With a mapping from any user the login's name is replaced by "każdy login", so the
        // entries for many logins come out as the same text and removeDuplicates below leaves one.
        // Three accounts turned into SYSDBA by one such mapping give a single line.
        if (result.User == QLatin1String("SYSDBA") || result.Role == QLatin1String("RDB$ADMIN"))
            mappedAdmins << (fromAny ? QStringLiteral("każdy login") : login) + QStringLiteral(" (") + mapping +
                                QStringLiteral(" → ") +
                                (result.User == QLatin1String("SYSDBA") ? QStringLiteral("SYSDBA")
                                                                        : QStringLiteral("rola RDB$ADMIN")) + ')';
        // Measured: a mapping to an ordinary role takes the role's privileges
        // away, even from an account that holds it and connects with it.
        if (!result.Role.isEmpty() && result.Role != QLatin1String("RDB$ADMIN"))
            for (const TMapping &m : result.Via)
                if (m.ToType == MappingToRole)
                    mappingNotes << Title(m) + QStringLiteral(": ") + Effect(m) + QStringLiteral("; do czego login ") +
                                        login + QStringLiteral(" sięga tu przez rolę ") + m.To +
                                        QStringLiteral(", to dla niego nie działa.");
        // A mapping that gives only a role leaves the login's user name alone, so its grantee row
        // is not marked and no Mapped row is needed.
        if (result.User.isEmpty())
            continue;
        // Marked even when the user it becomes has no row here: the login's own records stop
        // working either way.
        for (TAuditRow &r : rows)
            if (r.Kind == TAuditRow::TKind::Grantee && r.Grantee.Kind != TGranteeKind::Role && r.Grantee.Name == login) {
                r.MappedTo = result.User;
                r.Mapping = mapping;
            }
        const TAuditRow *target = grantee(result.User);
        // Without a row for the resulting user there is no access to copy. For a mapping from any
        // user the first login adds the row and later ones skip it, since that row already speaks
        // for every login.
        if (!target || (fromAny && everyoneRowAdded))
            continue;
        TAuditRow row;
        row.Kind = TAuditRow::TKind::Mapped;
        row.Grantee = {fromAny ? QStringLiteral("każdy login") : login, TGranteeKind::Account};
        // A copy, so the Mapped row shows what the target grantee has and does not depend on the
        // target row afterwards.
        row.Access = target->Access;
        row.MappedTo = result.User;
        row.Mapping = mapping;
        row.Everyone = fromAny;
        everyoneRowAdded = everyoneRowAdded || fromAny;
        mapped.push_back(std::move(row));
    }
    mappedAdmins.removeDuplicates();
    if (!refused.isEmpty())
        mappingNotes << QStringLiteral("Serwer nie wpuszcza (kilka mapowań daje różne nazwy): ") +
                            refused.join(QStringLiteral(", ")) + '.';
    rows.insert(rows.end(), mapped.begin(), mapped.end());
}

// A row number outside the list gives an empty text. Route, Mapped and Reach rows return their own
// sentences, so the part from the empty text onwards deals with plain grantees only.
QString TObjectAudit::GranteeText(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return QString();
    const TAuditRow &r = rows[static_cast<size_t>(row)];
    const QString chain = r.Via.isEmpty() ? QString() : QStringLiteral(" → ") + r.Via;
    if (r.Kind == TAuditRow::TKind::Route) {
        // Via is tested first: a route further along a chain holds nothing on the object, so it
        // must not be described as having privileges on it.
        const QString what =
            !r.Via.isEmpty()  ? QStringLiteral(": sięga do tego obiektu przez ") + r.Via
            : r.ByDefinition ? QStringLiteral(": czyta ten obiekt w swojej definicji, bez żadnego nadania na nim "
                                              "(prawami swojego właściciela)")
                             : QStringLiteral(": ma uprawnienia do tego obiektu");
        // A database trigger fires by itself for the accounts its event covers, so the sentence
        // names them instead of pointing to those who may use the route.
        if (!r.Event.isEmpty())
            return RouteWord(r.RouteType) + QStringLiteral(" bazy danych (") + r.Event + ')' + what +
                   QStringLiteral("; działa dla każdego konta, ") + DatabaseEventWho(r.Event) +
                   QStringLiteral(", i tak każde sięga do danych");
        return RouteWord(r.RouteType) + what + QStringLiteral("; kto może ") +
               (r.RouteType == GranteeView ? QStringLiteral("czytać ten widok") : r.RouteType == GranteeTrigger
                                                                                      ? QStringLiteral("zmieniać tabelę wyzwalacza")
                                                                                      : QStringLiteral("go uruchomić")) +
               QStringLiteral(", sięga przez niego do danych (wiersze niżej)");
    }
    if (r.Kind == TAuditRow::TKind::Mapped)
        return (r.Everyone ? QStringLiteral("każdy login, także SYSDBA,") : QStringLiteral("login ") + r.Grantee.Name) +
               QStringLiteral(" loguje się tu jako ") + r.MappedTo + QStringLiteral(" (") + r.Mapping +
               QStringLiteral(") i ma jego uprawnienia");
    if (r.Kind == TAuditRow::TKind::Reach) {
        // Role comes before the name tests, so a role is never taken for PUBLIC or for an inactive
        // account of the same name.
        const QString who = r.Grantee.Kind == TGranteeKind::Role ? QStringLiteral("rola")
                            : r.Grantee.Name == QLatin1String("PUBLIC") ? QStringLiteral("PUBLIC: każde konto")
                            : Inactive(r.Grantee.Name) ? QStringLiteral("konto nieaktywne, nie może się zalogować")
                                                        : QStringLiteral("konto");
        return who + QStringLiteral(", sięga do obiektu przez: ") + RouteWord(r.RouteType) + ' ' + r.Route + chain +
               QStringLiteral(" (") + r.Privileges + ')';
    }
    // The first matching case gives the base text; ownership and a mapping are then added to it,
    // so one row can show both. An account missing from the server is reported as such before
    // inactivity is considered.
    QString text;
    if (r.Grantee.Kind == TGranteeKind::Role)
        text = QStringLiteral("rola: jej uprawnienia ma konto, które ją posiada, gdy połączy się z tą rolą");
    else if (r.Grantee.Name == QLatin1String("PUBLIC"))
        text = QStringLiteral("PUBLIC: uprawnienia ma każde konto");
    else if (r.Grantee.Kind == TGranteeKind::Leftover)
        text = QStringLiteral("brak konta na serwerze");
    else if (r.Grantee.Kind == TGranteeKind::Unknown)
        text = QStringLiteral("konta nie widać z tego loginu");
    else if (Inactive(r.Grantee.Name))
        text = QStringLiteral("konto nieaktywne: nie może się zalogować, więc z tego nie korzysta");
    else
        text = QStringLiteral("konto");
    if (r.Owner)
        text += QStringLiteral("; właściciel obiektu: może z nim wszystko");
    if (!r.MappedTo.isEmpty())
        text += QStringLiteral("; te uprawnienia nie działają: login ") + r.Grantee.Name +
                QStringLiteral(" loguje się tu jako ") + r.MappedTo + QStringLiteral(" (") + r.Mapping + ')';
    return text;
}
