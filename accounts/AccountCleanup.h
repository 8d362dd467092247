#pragma once
// Takes away everything an account name holds in several databases, so that
// no later account of that name inherits it: in each database a transaction
// of its own revokes the name's records and is prepared (the first phase of
// a two-phase commit) before the server is asked to delete (or create) the
// account; it is committed once the server has done so, or rolled back when
// the server refused or the administrator stopped, so nothing changes anywhere.
#include "accounts/AccountFootprint.h"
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
        QString CommitError;   // the commit after the account's change failed
        QString OwnedWarning;  // what the name keeps owning
        bool Held = false;     // the name held records here when it was read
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
    // prepare. SYSDBA revokes all at once (REVOKE ALL ON ALL), whoever
    // granted it; any other login record by record in each grantor's name,
    // and what stays is listed. The mappings that name it are dropped by
    // CommitAll, after the account's change (the global ones once). A
    // database that does not open, or a revoke
    // the server refuses, is named in its result. Returns false when
    // `progress` stopped it; everything is rolled back then.
    bool Prepare(const std::vector<TAccountFootprint> &footprints, const QStringList &params, const QString &login,
                 const TProgress &progress = {});
    // After the server accepted the account's change: commits each database,
    // then drops the mappings of the name; a failure is kept in that
    // database's result.
    void CommitAll(const TProgress &progress = {});
    // The account's change was refused or called off: every database rolled back.
    void RollbackAll();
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
    };
    void Revoke(TOpen &attached, const TAccountFootprint &footprint, const QString &login);
    // After the commits: the mappings of the name, each in a transaction of
    // its own that commits.
    void DropMappings();
    std::vector<TOpen> open;
    std::vector<TResult> results;
    // Per database, the mappings to drop once the account has changed.
    std::vector<std::pair<QString, std::vector<TMapping>>> mappingDrops;
    QStringList mappingParams;
};
