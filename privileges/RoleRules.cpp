/*
 * Turns membership records into rows, and those rows into text and SQL, without running anything:
 * the caller executes the returned statements. RoleMemberships builds the TRoleMembership values
 * that MembershipText and MembershipToggle read, and both take an empty Grants as not held. The
 * remaining functions serve making and dropping a role, where a typed name goes through RoleName,
 * then RoleNameProblem, then CreateRoleStatement.
 */
#include "privileges/RoleRules.h"
#include <algorithm>

std::vector<TRoleMembership> RoleMemberships(const QStringList &roles, const std::vector<TPrivilegeRecord> &ownRecords)
{
    // The memberships alone, once: the other records are many and say nothing here.
    std::vector<const TPrivilegeRecord *> held;
    for (const TPrivilegeRecord &record : ownRecords)
        if (record.Code == QLatin1String("M"))
            held.push_back(&record);
    // A record may name a role missing from the list; adding it here gives it a row, so what is
    // held can still be seen and revoked.
    QStringList names = roles;
    for (const TPrivilegeRecord *record : held)
        if (!names.contains(record->Table))
            names << record->Table;
    names.removeAll(QString());
    names.removeDuplicates();
    names.sort();
    std::vector<TRoleMembership> memberships;
    memberships.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : names) {
        TRoleMembership membership{name, QString(), {}};
        bool adminOption = false;
        for (const TPrivilegeRecord *record : held) {
            if (record->Table != name)
                continue;
            // The server stores the admin option as 2; any non-zero value holds it.
            const bool option = !record->GrantOption.isEmpty() && record->GrantOption != QLatin1String("0");
            membership.Grants.push_back({QString(), record->Grantor, option});
            adminOption = adminOption || option;
        }
        std::sort(membership.Grants.begin(), membership.Grants.end(),
                  [](const TCellGrant &a, const TCellGrant &b) { return a.Grantor < b.Grantor; });
        // State stays empty for a role without records. One grantor with the option is enough for
        // "1": option 0 from ANNA and 2 from BOB give "1".
        if (!membership.Grants.empty())
            membership.State = adminOption ? QStringLiteral("1") : QStringLiteral("0");
        memberships.push_back(std::move(membership));
    }
    return memberships;
}

QString MembershipText(const TRoleMembership &membership, const QString &login)
{
    if (membership.Grants.empty())
        return membership.Role + QStringLiteral(": nie posiadana");
    QString text = membership.Role + QStringLiteral(": posiadana");
    if (membership.State == QLatin1String("1"))
        text += QStringLiteral(" z opcją administratora");
    for (const TCellGrant &grant : membership.Grants) {
        // A single grant made by the login itself adds nothing to the text; with two or more, each
        // grantor is named with its own option, the login included.
        if (grant.Grantor == login && membership.Grants.size() == 1)
            continue;
        text += QStringLiteral("; nadał ") + grant.Grantor;
        if (membership.Grants.size() > 1)
            text += grant.GrantOption ? QStringLiteral(" z opcją administratora")
                                      : QStringLiteral(" bez opcji administratora");
    }
    return text;
}

QStringList MembershipToggle(const TRoleMembership &membership, const QString &account, const QString &login,
                             bool adminOption)
{
    const QString role = QuoteIdentifier(membership.Role), grantee = GranteeClause(account, GranteeUser);
    if (membership.Grants.empty())
        return {QStringLiteral("GRANT ") + role + QStringLiteral(" TO ") + grantee +
                (adminOption ? QStringLiteral(" WITH ADMIN OPTION") : QString())};
    QStringList grantors;
    // The login's own grant becomes an empty string, which sorts ahead of any name and yields a
    // REVOKE without GRANTED BY. With login ANNA and grantors BOB and ANNA, the list is "", BOB:
    // the plain REVOKE, then the one granted by BOB.
    for (const TCellGrant &grant : membership.Grants)
        grantors << (grant.Grantor == login ? QString() : grant.Grantor);
    grantors.removeDuplicates();
    grantors.sort(); // the plain statement, if any, first
    QStringList statements;
    for (const QString &grantor : grantors)
        statements << QStringLiteral("REVOKE ") + role + QStringLiteral(" FROM ") + grantee +
                          (grantor.isEmpty() ? QString() : GrantedByClause(grantor));
    return statements;
}

QString RoleName(const QString &typed)
{
    return WithoutPadding(typed);
}

QString RoleNameProblem(const QString &name, const QStringList &roles, const QStringList &accounts)
{
    // Trimming serves this test only; the comparisons below use the name as given and are
    // case-sensitive, so Kasa passes beside KASA.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Podaj nazwę roli.");
    if (roles.contains(name))
        return QStringLiteral("Rola „%1” już istnieje w tej bazie.").arg(name);
    if (accounts.contains(name))
        return QStringLiteral("Na serwerze jest konto „%1”. Rola o tej samej nazwie uczyniłaby niejednoznacznym "
                              "każde nadanie TO \"%1\"; wybierz inną nazwę.")
            .arg(name);
    return QString();
}

QString CreateRoleStatement(const QString &role)
{
    return QStringLiteral("CREATE ROLE ") + QuoteIdentifier(role);
}

QString DropRoleStatement(const QString &role)
{
    return QStringLiteral("DROP ROLE ") + QuoteIdentifier(role);
}
