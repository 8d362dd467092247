#include "privileges/AuditRules.h"
#include <algorithm>
#include <map>

namespace {

// Accounts first, then PUBLIC, roles and names without an account, each by name.
int Rank(const TGrantee &g)
{
    if (g.Kind == TGranteeKind::Role)
        return 2;
    if (g.Name == QLatin1String("PUBLIC"))
        return 1;
    return g.Kind == TGranteeKind::Leftover ? 3 : 0;
}

} // namespace

void TObjectAudit::Load(const TMatrixObject &what, const QString &ownerName, const QString &login,
                        const std::vector<TPrivilegeRecord> &records,
                        const std::vector<std::pair<QString, QString>> &memberships, const QStringList &accounts)
{
    object = what;
    owner = ownerName;
    rows.clear();
    admins.clear();
    TPrivilegeMatrix matrix;
    matrix.SetObjects({object});

    std::map<QString, std::vector<TPrivilegeRecord>> byRole;
    std::vector<TPrivilegeRecord> publicRecords;
    std::vector<TGrantee> grantees;
    auto add = [&](const QString &name, int type) {
        const TGrantee g{name, type == GranteeRole            ? TGranteeKind::Role
                               : accounts.contains(name) || name == QLatin1String("PUBLIC") ? TGranteeKind::Account
                                                                                         : TGranteeKind::Leftover};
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
        if (role == QLatin1String("RDB$ADMIN") && !admins.contains(account))
            admins << account;
        if (byRole.count(role))
            add(account, GranteeUser);
    }
    if (!owner.isEmpty())
        add(owner, GranteeUser);
    admins.sort();
    std::sort(grantees.begin(), grantees.end(), [](const TGrantee &a, const TGrantee &b) {
        return Rank(a) != Rank(b) ? Rank(a) < Rank(b) : a.Name < b.Name;
    });

    for (const TGrantee &g : grantees) {
        std::vector<TPrivilegeRecord> own;
        for (const TPrivilegeRecord &r : records)
            if (r.Grantee == g.Name && r.GranteeType == g.Type())
                own.push_back(r);
        if (g.Kind != TGranteeKind::Role && g.Name != QLatin1String("PUBLIC")) {
            for (TPrivilegeRecord r : publicRecords) {
                r.Source = TRecordSource::Public;
                own.push_back(r);
            }
            for (const auto &[account, role] : memberships) {
                if (account != g.Name || !byRole.count(role))
                    continue;
                own.push_back({role, QStringLiteral("M"), QStringLiteral("0"), g.Name, GranteeUser, QString(), QString(),
                               TRecordSource::Own, ObjectRole});
                for (TPrivilegeRecord r : byRole[role]) {
                    r.Source = TRecordSource::Role;
                    own.push_back(r);
                }
            }
        }
        TAuditRow row{g, g.Kind != TGranteeKind::Role && g.Name == owner, {}};
        row.Access.Load(matrix, g.Name, login, std::move(own), g.Type());
        rows.push_back(std::move(row));
    }
}

QString TObjectAudit::GranteeText(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return QString();
    const TAuditRow &r = rows[static_cast<size_t>(row)];
    QString text;
    if (r.Grantee.Kind == TGranteeKind::Role)
        text = QStringLiteral("rola: jej uprawnienia ma konto, które ją posiada, gdy połączy się z tą rolą");
    else if (r.Grantee.Name == QLatin1String("PUBLIC"))
        text = QStringLiteral("PUBLIC: uprawnienia ma każde konto");
    else if (r.Grantee.Kind == TGranteeKind::Leftover)
        text = QStringLiteral("brak konta na serwerze");
    else
        text = QStringLiteral("konto");
    if (r.Owner)
        text += QStringLiteral("; właściciel obiektu: może z nim wszystko");
    return text;
}
