#pragma once
// What each user manager keeps of an account, for the editor to offer only that.
#include "accounts/TAccount.h"
#include <QString>
#include <vector>

struct TManagerKeeps {
    bool Active = true; // the flag that stops logins
    bool Tags = true;
};

// The legacy user manager takes ACTIVE, INACTIVE and TAGS without an error
// and keeps none of them (its accounts read back SEC$ACTIVE null and no
// tags); Srp, and any other, is taken to keep them.
TManagerKeeps ManagerKeeps(const TAccount &account);
// Whether `account` is the one the login logged in as: its name, and where
// the server said how it authenticated the login (`authMethod`), the user
// manager of that method (one name may have an account in each).
bool IsLoginsAccount(const TAccount &account, const QString &loginUser, const QString &authMethod);
// What the editor says of `account` beside the flags and tags it cannot
// offer, and of the rights it shares with another account of its name.
QString ManagerNote(const std::vector<TAccount> &accounts, const TAccount &account);
