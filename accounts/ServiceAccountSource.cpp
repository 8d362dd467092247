/*
 * Reads and changes accounts through a service manager connection that the caller owns and that
 * must outlive this object. A request is built up in the shared service object: first the user
 * name, then the fields, then the call that sends it, so the setters have to run before AddUser or
 * ModifyUser. A separate helper tries accounts one by one to find the one the server cannot read.
 */
#include "accounts/ServiceAccountSource.h"
#include "accounts/AccountReader.h"
#include "accounts/TagRules.h"
#include "server/Errors.h"
#include "server/TIBSecurityService.h"

void TServiceAccountSource::ReadAccounts(std::vector<TAccount> &accounts)
{
    ParseUserListing(service.ReadUserListing(), accounts);
    QStringList names;
    for (const TAccount &a : accounts)
        names << a.UserName;
    // Judged again on the names just parsed, so the reason for a partial list disappears once a
    // later reading shows every account.
    const QString login = LoginServerName(service.LoginName());
    partial = SeesEveryAccount(login, names) ? QString() : PartialListReason(login);
}

void TServiceAccountSource::SetNames(const TAccount &account, const QString &password)
{
    // All the names are set, empty ones too, because a new account has no earlier values to keep.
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
        // The name is shown folded, as the server would keep it, and the SQL code of the first
        // error is carried over. Any other error passes through unchanged.
        throw EIBError(QStringLiteral("Konto %1 już istnieje na serwerze. Jeśli nie ma go na liście, jest nieaktywne: "
                                      "bez bazy kont serwer takich kont nie podaje. Aktywować je można po wybraniu "
                                      "bazy kont („Baza kont…”).")
                           .arg(ServiceFoldedName(account.UserName)),
                       e.SQLCode);
    }
}

void TServiceAccountSource::SetChangedNames(const TAccount &before, const TAccount &after, const QString &password)
{
    if (after.FirstName != before.FirstName)
        service.SetFirstName(after.FirstName);
    if (after.MiddleName != before.MiddleName)
        service.SetMiddleName(after.MiddleName);
    if (after.LastName != before.LastName)
        service.SetLastName(after.LastName);
    // Set even when empty, which stands for keeping the password. With only the last name changed,
    // SetLastName and this are the only setters called.
    service.SetPassword(password);
}

void TServiceAccountSource::ChangeAccount(const TAccount &before, const TAccount &after, const QString &password)
{
    const bool namesSame = after.FirstName == before.FirstName && after.MiddleName == before.MiddleName &&
                           after.LastName == before.LastName;
    // Flags and tags are not compared, since this source does not handle them. With the names
    // equal and no password there is nothing to send.
    if (namesSame && password.isEmpty())
        return;
    // The account is addressed by its name before the edit; a different name in `after` has no
    // effect.
    service.UserName = before.UserName;
    SetChangedNames(before, after, password);
    service.ModifyUser();
}

QString FindUnreadableAccount(TIBSecurityService &service, const QStringList &names)
{
    // The records themselves are thrown away, only the failure matters. An error of another kind
    // moves on to the next name while the service is still attached. An empty result means no
    // culprit was found, not that all records are readable.
    for (const QString &name : names) {
        try {
            service.ReadUserRecord(name);
        } catch (const EIBError &e) {
            if (IsUnreadableTagError(e.Message))
                return name;
            // The attachment itself failed: nothing more to learn from it.
            if (!service.Active())
                return QString();
        }
    }
    return QString();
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
