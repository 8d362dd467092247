#include "accounts/ServiceAccountSource.h"
#include "server/TIBSecurityService.h"

std::vector<TAccount> TServiceAccountSource::ReadAccounts()
{
    service.DisplayUsers();
    const int n = service.UserInfoCount();
    std::vector<TAccount> accounts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TUserInfo &user = service.UserInfo(i);
        TAccount &a = accounts[static_cast<size_t>(i)];
        a.UserName = user.UserName;
        a.FirstName = user.FirstName;
        a.MiddleName = user.MiddleName;
        a.LastName = user.LastName;
        a.UserID = user.UserID;
        a.GroupID = user.GroupID;
    }
    return accounts;
}

void TServiceAccountSource::SetNames(const TAccount &account, const QString &password)
{
    service.SetFirstName(account.FirstName);
    service.SetMiddleName(account.MiddleName);
    service.SetLastName(account.LastName);
    service.SetPassword(password);
}

void TServiceAccountSource::AddAccount(const TAccount &account, const QString &password)
{
    service.UserName = account.UserName;
    SetNames(account, password);
    service.AddUser();
}

void TServiceAccountSource::ChangeAccount(const TAccount &before, const TAccount &after, const QString &password)
{
    service.UserName = before.UserName;
    SetNames(after, password);
    service.ModifyUser();
}

void TServiceAccountSource::CheckName(const QString &name, bool forAdd) const
{
    service.CheckRequestName(name, forAdd);
}

void TServiceAccountSource::DeleteAccount(const TAccount &account)
{
    service.UserName = account.UserName;
    service.DeleteUser();
}
