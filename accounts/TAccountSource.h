#pragma once
#include "accounts/TAccount.h"
#include <QString>
#include <vector>

// Said where inactive accounts, flags and tags cannot be shown.
inline constexpr char NoAccountDatabaseHint[] =
    "Konta nieaktywne i flagi kont widać po otwarciu dowolnej bazy na tym serwerze";

// What a source says of its list before the first reading.
inline constexpr char NotReadYet[] = "kont jeszcze nie wczytano";

// Where the main window reads and changes the server's accounts: the
// service manager, or SQL on a database that uses the server's security
// database. The window works the same with either.
class TAccountSource {
public:
    virtual ~TAccountSource() = default;

    // Every account this source can see, in the server's order, in place of
    // what `accounts` held: a reload reuses the room of the list it replaces.
    // Failing, it leaves `accounts` for the caller to drop.
    virtual void ReadAccounts(std::vector<TAccount> &accounts) = 0;
    virtual void AddAccount(const TAccount &account, const QString &password) = 0;
    // Runs what differs between `before` and `after`; an empty password keeps it.
    virtual void ChangeAccount(const TAccount &before, const TAccount &after, const QString &password) = 0;
    virtual void DeleteAccount(const TAccount &account) = 0;
    // Throws what a request about `name` (an add when `forAdd`) would be
    // refused with, before anything is sent or read.
    virtual void CheckName(const QString &name, bool forAdd) const = 0;

    // Whether inactive accounts, the admin flag and tags are seen and changed,
    // and names are taken exactly as stored.
    virtual bool SeesWholeAccounts() const = 0;
    // The database that answers; empty for the service manager.
    virtual QString AccountDatabase() const = 0;
    // Why the last reading is not every account this source can show (the
    // login saw only its own rows); empty when it is. Judged anew at every
    // reading: a login's rights may change between two.
    virtual QString PartialReading() const = 0;
    // The login's connection lines from now on (its password changed): any
    // later attachment uses them.
    virtual void SetLoginParams(const QStringList &params) = 0;
    // How the server authenticated the login (MON$AUTH_METHOD: "Srp",
    // "Legacy_Auth"); empty where the source cannot tell.
    virtual QString LoginAuthMethod() const = 0;
};
