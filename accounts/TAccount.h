#pragma once
#include <QString>
#include <vector>

// One tag of an account, as the security database keeps it.
struct TAccountTag {
    QString Key;
    QString Value;
    bool operator==(const TAccountTag &other) const { return Key == other.Key && Value == other.Value; }
};

// One account of the server. What the service manager's listing cannot
// tell (inactive accounts, the admin flag, tags, the user manager) comes
// only from a database attachment that reads the security database.
struct TAccount {
    QString UserName;
    QString FirstName, MiddleName, LastName;
    int UserID = 0, GroupID = 0;
    bool Active = true;
    bool Admin = false;
    QString Plugin;
    std::vector<TAccountTag> Tags;
};
