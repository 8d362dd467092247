#include "accounts/UserManagers.h"
#include <QStringList>

TManagerKeeps ManagerKeeps(const QString &plugin)
{
    if (plugin.compare(QLatin1String("Legacy_UserManager"), Qt::CaseInsensitive) == 0)
        return {false, false};
    return {};
}

bool OtherAccountOfName(const std::vector<TAccount> &accounts, const TAccount &account)
{
    for (const TAccount &a : accounts)
        if (a.UserName == account.UserName && a.Plugin != account.Plugin)
            return true;
    return false;
}

QString AccountLabel(const std::vector<TAccount> &accounts, const TAccount &account)
{
    if (!OtherAccountOfName(accounts, account) || account.Plugin.isEmpty())
        return account.UserName;
    return QStringLiteral("%1 (%2)").arg(account.UserName, account.Plugin);
}

QString ManagerNote(const std::vector<TAccount> &accounts, const TAccount &account)
{
    QStringList notes;
    const TManagerKeeps keeps = ManagerKeeps(account.Plugin);
    QStringList missing;
    if (!keeps.Active)
        missing << QStringLiteral("flagi aktywności");
    if (!keeps.Tags)
        missing << QStringLiteral("znaczników");
    if (!missing.isEmpty())
        notes << QStringLiteral("%1 nie przechowuje %2.")
                     .arg(account.Plugin, missing.join(QStringLiteral(" ani ")));
    if (OtherAccountOfName(accounts, account))
        notes << QStringLiteral("Administrator i uprawnienia należą do nazwy %1: dotyczą obu jej kont.")
                     .arg(account.UserName);
    return notes.join(' ');
}
