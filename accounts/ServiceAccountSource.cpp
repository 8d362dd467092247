#include "accounts/ServiceAccountSource.h"
#include "accounts/AccountReader.h"
#include "server/Errors.h"
#include "server/TIBSecurityService.h"

void TServiceAccountSource::ReadAccounts(std::vector<TAccount> &accounts)
{
    ParseUserListing(service.ReadUserListing(), accounts);
    QStringList names;
    for (const TAccount &a : accounts)
        names << a.UserName;
    const QString login = ServiceFoldedName(service.LoginName());
    partial = SeesEveryAccount(login, names) ? QString() : PartialListReason(login);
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
    try {
        service.AddUser();
    } catch (const EIBError &e) {
        // The listing leaves inactive accounts out, so a name it does not
        // show may still be taken; the server only names its key.
        if (!e.DuplicateKey)
            throw;
        throw EIBError(QStringLiteral("Konto %1 już istnieje na serwerze. Jeśli nie ma go na liście, jest nieaktywne: "
                                      "bez bazy kont serwer takich kont nie podaje. Aktywować je można po wybraniu "
                                      "bazy kont („Baza kont…”).")
                           .arg(ServiceFoldedName(account.UserName)),
                       e.SQLCode);
    }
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
