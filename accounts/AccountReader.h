#pragma once
#include "accounts/TAccount.h"
#include "server/TIBQuery.h"
#include <QStringList>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// Reads the server's accounts through an attachment to any database that
// uses the server's security database, in a transaction its owner starts and
// ends: SEC$USERS with inactive accounts, the admin flag, the user manager,
// and the tags of SEC$USER_ATTRIBUTES.
class TAccountReader {
public:
    TAccountReader(TIBDatabase *database, TIBTransaction *transaction);

    std::vector<TAccount> ReadAccounts();
    // Reads the accounts into `accounts` and returns why they are not the
    // server's whole list, or nothing when they are: a database with a
    // security database of its own would show another server's worth of
    // accounts, and a login without the right to see every account sees
    // fewer than the service manager lists (`listed`).
    QString ReadWholeList(const QStringList &listed, std::vector<TAccount> &accounts);

private:
    void ReadTags(std::vector<TAccount> &accounts);
    QString SecurityDatabase();
    TIBDatabase *database;
    TIBQuery query;
    size_t lastCount = 0; // accounts in the last reading
};
