#pragma once
// Takes away everything an account name holds in several databases, so that
// no later account of that name inherits it, as a two-phase commit
// coordinator: in each database a transaction of its own revokes the name's
// records; right before the server is asked to delete (or create) the
// account, and never across a question, each is prepared with a description
// of whose it is and the rule that ends it; it is committed once the server
// has done so, or rolled back when the server refused or the administrator
// stopped, so nothing changes anywhere. A transaction whose connection is
// lost after its prepare stays in limbo: it is ended by its rule at once
// when the server answers again, else at the next reading of that database.
#include "accounts/AccountFootprint.h"
#include "databases/LimboTransactions.h"
#include "server/TIBDatabase.h"
#include <functional>
#include <memory>
#include <vector>

class TAccountCleanup {
public:
    struct TResult {
        QString Database;
        QString Error;         // the database did not open, a revoke failed, or it was not prepared
        QStringList Remaining; // records the login could not revoke
        QString CommitError;   // the prepare, the commit or the rollback failed
        int64_t TransactionId = 0;
        bool Prepared = false;
        // After a lost connection: what became of the prepared transaction.
        QString Limbo;
        QString OwnedWarning;  // what the name keeps owning
        bool Held = false;     // the name held records here when it was read
        QString Account;
        QStringList Dropped;   // the mappings of the name dropped here ("mapowanie M")
    };

    TAccountCleanup() = default;
    ~TAccountCleanup();
    TAccountCleanup(const TAccountCleanup &) = delete;
    TAccountCleanup &operator=(const TAccountCleanup &) = delete;

    // Told before each database's step (`done` of them finished); false stops.
    using TProgress = std::function<bool(int done, int count, const QString &database)>;

    // In every database of `footprints` where the name holds anything (each
    // file once: a footprint the same as an earlier one is skipped): attach
    // with `params`, start a transaction that waits at most the privileges
    // window's lock timeout for another attachment's records, revoke, and
    // leave it open, unprepared. SYSDBA revokes all at once (REVOKE ALL ON ALL), whoever
    // granted it; any other login record by record in each grantor's name,
    // and what stays is listed. The mappings that name it are dropped by
    // CommitAll, after the account's change (the global ones once). A
    // database that does not open, or a revoke
    // the server refuses, is named in its result. Returns false when
    // `progress` stopped it; everything is rolled back then.
    bool Revoke(const std::vector<TAccountFootprint> &footprints, const QStringList &params, const QString &login,
                const TProgress &progress = {});
    // Right before the account's change: prepares every open transaction,
    // described by `rule`. False when one could not be prepared: then every
    // database is rolled back and the account must be left as it was.
    bool PrepareAll(TLimboRule rule);
    // After the server accepted the account's change: commits each database,
    // then drops the mappings of the name; a failure is kept in that
    // database's result, with what became of its transaction.
    void CommitAll(const TProgress &progress = {});
    // The account's change was refused or called off: every database rolled back.
    void RollbackAll();
    // Whether anything was prepared (and not yet ended).
    bool AnyPrepared() const;
    const std::vector<TResult> &Results() const { return results; }
    // The databases where the name held records and still will, each with
    // why: not opened, refused, or records the login could not revoke.
    QStringList Unfinished() const;
    // Per database, what was done and what was not, for the administrator.
    QStringList Report(bool committed) const;

private:
    struct TOpen {
        std::unique_ptr<TIBDatabase> Database;
        std::unique_ptr<TIBTransaction> Transaction;
        size_t Result = 0;
        QString ServerName; // the file as the server names it, for the description
    };
    void RevokeIn(TOpen &attached, const TAccountFootprint &footprint, const QString &login);
    // After a lost connection: ends the result's transaction by its rule if
    // the server answers, and says what became of it.
    void Settle(TResult &result);
    // After the commits: the mappings of the name, each in a transaction of
    // its own that commits.
    void DropMappings();
    std::vector<TOpen> open;
    QStringList params;
    TLimboRule rule = TLimboRule::CommitWhenGone;
    std::vector<TResult> results;
    // Per database, the mappings to drop once the account has changed.
    std::vector<std::pair<QString, std::vector<TMapping>>> mappingDrops;
};
