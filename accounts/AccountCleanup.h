#pragma once
// Takes away everything an account name holds in several databases, so that
// no later account of that name inherits it: in each database a transaction
// of its own revokes the name's records, and is committed only once the
// server has accepted the account's deletion (or creation), or rolled back
// when it refused, so nothing changes anywhere.
#include "accounts/AccountFootprint.h"
#include "server/TIBDatabase.h"
#include <memory>
#include <vector>

class TAccountCleanup {
public:
    struct TResult {
        QString Database;
        QString Error;        // the database did not open, or a revoke failed
        QStringList Remaining; // records the login could not revoke
        QString CommitError;  // the commit after the account's change failed
        QString OwnedWarning; // objects the name keeps owning
    };

    TAccountCleanup() = default;
    ~TAccountCleanup();
    TAccountCleanup(const TAccountCleanup &) = delete;
    TAccountCleanup &operator=(const TAccountCleanup &) = delete;

    // In every database of `footprints` where the name holds anything: attach
    // with `params`, start a transaction and revoke. SYSDBA revokes all at
    // once (REVOKE ALL ON ALL), whoever granted it; any other login record
    // by record in each grantor's name, and what stays is listed. Nothing is
    // committed yet. A database that does not open is named in its result.
    void Prepare(const std::vector<TAccountFootprint> &footprints, const QStringList &params, const QString &login);
    // After the server accepted the account's change: commits each database;
    // a failed commit is kept in that database's result.
    void CommitAll();
    // The account's change was refused: every database rolled back.
    void RollbackAll();
    const std::vector<TResult> &Results() const { return results; }
    // Per database, what was done and what was not, for the administrator.
    QStringList Report(bool committed) const;

private:
    struct TOpen {
        std::unique_ptr<TIBDatabase> Database;
        std::unique_ptr<TIBTransaction> Transaction;
        size_t Result = 0;
    };
    std::vector<TOpen> open;
    std::vector<TResult> results;
};
