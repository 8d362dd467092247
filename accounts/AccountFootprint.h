#pragma once
// What one account name holds in one database, read apart from any widget:
// its privilege records (table, column, EXECUTE, USAGE, metadata), its role
// memberships with RDB$ADMIN among them, the objects it owns, and the grants
// it gave others. Firebird keeps all of it in the database, not with the
// login, so a later account of the same name gets it at once.
#include "privileges/MappingRules.h"
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBDatabase;

struct TOwnedObject {
    QString Kind; // "tabela", "procedura"…, DatabaseKind for the database itself
    QString Name;
};
inline constexpr const char *DatabaseKind = "baza danych";

// "a, b, c" up to `most` items, then how many more: a line the administrator
// can read whatever the database holds.
QString ShortList(const QStringList &items, int most = 10, const QString &separator = QStringLiteral(", "));

struct TAccountFootprint {
    QString Database; // what the server opens: a path or an alias
    QString Account;
    bool Opened = false;
    QString Error; // the server's message when it did not open
    // The file the server opened (aliases, links and macros resolved), and
    // the earlier known database that is the same file: that one speaks for it.
    QString ServerName;
    QString SameAs;
    // The account base the database uses (MON$SEC_DATABASE) when it is not
    // the server's: its accounts are other people than the server's of the
    // same name, so nothing there is read, shown or revoked for this one.
    QString OtherAccounts;
    // What is said instead of what the name holds.
    QString OtherAccountsNote() const;
    std::vector<TPrivilegeRecord> Held;  // records whose grantee is the account (as a user)
    std::vector<TOwnedObject> Owned;     // objects whose owner is the name
    std::vector<TPrivilegeRecord> Given; // records the account granted to others
    // The mappings that turn the name into another user or role, or another
    // login into it: the database's own, and the global ones it is under.
    std::vector<TMapping> Mappings;
    QString MappingError; // why the global mappings could not be read

    // Records of the name that a statement can take away (the system's are not its).
    // A mapping that names it outlives the account and maps the next one of the name.
    bool HoldsAnything() const { return !Held.empty() || !NamingMappings(false).empty(); }
    // The mappings of the database (or the global ones) that name it, from or to.
    std::vector<TMapping> NamingMappings(bool global) const;
    // Per mapping, what it does to this name ("mapowanie M: loguje się jako użytkownik B").
    QStringList MappingLines(bool global) const;
    // The name created the database: the server lets it do anything there.
    bool OwnsDatabase() const;
    // "tabela JT" and the like, the database itself left out.
    QStringList OwnedObjects() const;
    // One line a kind of holding, in words: privileges per object (kinds and
    // count, column grants apart), roles, RDB$ADMIN, metadata privileges,
    // owned objects, grants given. Empty when there is nothing.
    QStringList Lines() const;
    // What the name keeps owning, and what a later account of the name gets:
    // the database itself, and its objects; empty when it owns nothing.
    QString OwnedWarning() const;
};

// Reads `account` in `database`, attached with `params` (user_name=,
// password=), in a read-only transaction: one attachment and one query per
// kind. A database that does not open comes back with its message. With
// `keepAttached`, the attachment is handed over open instead of closed.
TAccountFootprint ReadAccountFootprint(const QString &database, const QStringList &params, const QString &account,
                                       std::unique_ptr<TIBDatabase> *keepAttached = nullptr);

// The statements that revoke each of `held` from `account` in its grantor's
// name, for a login that cannot revoke them all at once: a privilege (on a
// column where it is one), EXECUTE and USAGE, a membership, a metadata
// privilege. GRANTED BY is left out for the login's own records.
QStringList RevokeRecordStatements(const std::vector<TPrivilegeRecord> &held, const QString &account,
                                   const QString &login);
