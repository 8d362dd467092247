#pragma once
// What each user manager keeps of an account, and how an account is told
// apart from another of its name under another user manager.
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
TManagerKeeps ManagerKeeps(const QString &plugin);
// Whether `accounts` holds another account of `account`'s name, under
// another user manager. Grants and the server administrator's right belong
// to the name: both such accounts hold them.
bool OtherAccountOfName(const std::vector<TAccount> &accounts, const TAccount &account);
// The account as the administrator is told of it: its name, with its user
// manager where another account of that name exists.
QString AccountLabel(const std::vector<TAccount> &accounts, const TAccount &account);
// What the editor says of `account` beside the flags and tags it cannot
// offer, and of the right it shares with another account of its name.
QString ManagerNote(const std::vector<TAccount> &accounts, const TAccount &account);
