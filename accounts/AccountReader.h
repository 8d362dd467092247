#pragma once
#include "accounts/TAccount.h"
#include "server/TIBQuery.h"
#include <QStringList>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// Whether SEC$USERS as `login` reads it (`names`) holds every account: the
// server shows SYSDBA and an administrator attached with RDB$ADMIN every
// account, anyone else only their own row, so a list of the login alone
// tells nothing about the others.
bool SeesEveryAccount(const QString &login, const QStringList &names);
// Why a reading by `login` that does not see every account is partial.
QString PartialListReason(const QString &login);

// Reads the server's accounts through an attachment to any database that
// uses the server's security database, in a transaction its owner starts and
// ends: SEC$USERS with inactive accounts, the admin flag, the user manager,
// and the tags of SEC$USER_ATTRIBUTES.
class TAccountReader {
public:
    TAccountReader(TIBDatabase *database, TIBTransaction *transaction);

    void ReadAccounts(std::vector<TAccount> &accounts);
    // Reads the accounts of the security database this database uses into
    // `accounts` and returns why they are not all of them, or nothing when
    // they are; `ownSecurity` tells whether that security database is
    // another than the server's.
    QString ReadVisibleAccounts(std::vector<TAccount> &accounts, bool &ownSecurity);
    // The same, and returns why they are not the server's whole list: a
    // database with a security database of its own shows another server's
    // worth of accounts, and the service manager (`listed`) may list names
    // this attachment does not see.
    QString ReadWholeList(const QStringList &listed, std::vector<TAccount> &accounts);

    // MON$SEC_DATABASE ("Default", "Self" or "Other") and CURRENT_USER.
    QStringList SecurityAndUser();

private:
    void ReadTags(std::vector<TAccount> &accounts);
    TIBDatabase *database;
    TIBQuery query;
    size_t lastCount = 0; // accounts in the last reading
};
