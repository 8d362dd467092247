#include "accounts/UserManagers.h"
#include "accounts/AccountLifeRules.h"
#include <QStringList>

TManagerKeeps ManagerKeeps(const TAccount &account)
{
    // One manager keeps neither: the one that ignores the active flag.
    const bool keeps = TAccountLifeRules::KeepsActiveFlag(account);
    return {keeps, keeps};
}

bool IsLoginsAccount(const TAccount &account, const QString &loginUser, const QString &authMethod)
{
    if (account.UserName != loginUser)
        return false;
    if (authMethod.isEmpty() || account.Plugin.isEmpty())
        return true;
    // Measured: a name in both managers logs in by Srp with the Srp
    // account's password, by Legacy_Auth with the legacy one's.
    const bool legacyLogin = authMethod == QLatin1String("Legacy_Auth");
    const bool legacyAccount = !TAccountLifeRules::KeepsActiveFlag(account);
    return legacyLogin == legacyAccount;
}

QString ManagerNote(const std::vector<TAccount> &accounts, const TAccount &account)
{
    QStringList notes;
    const TManagerKeeps keeps = ManagerKeeps(account);
    QStringList missing;
    if (!keeps.Active)
        missing << QStringLiteral("flagi aktywności");
    if (!keeps.Tags)
        missing << QStringLiteral("znaczników");
    if (!missing.isEmpty())
        notes << QStringLiteral("%1 nie przechowuje %2.").arg(account.Plugin, missing.join(QStringLiteral(" ani ")));
    // Measured: the admin flag is one per name (a membership of RDB$ADMIN in
    // the security database), set or cleared on either account for both.
    if (!TAccountLifeRules::Namesakes(account, accounts).empty())
        notes << QStringLiteral("Administrator i uprawnienia należą do nazwy %1: dotyczą obu jej kont.")
                     .arg(account.UserName);
    return notes.join(' ');
}
