#pragma once
#include "accounts/AccountReader.h"
#include "privileges/AuditRules.h"
#include "privileges/GranteeList.h"
#include "privileges/MappingReader.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/ReportRules.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include <functional>
#include <vector>

class Exception;

// What dropping a role takes with it.
struct TRoleCounts {
    QString Accounts;   // accounts that hold it, PUBLIC left out
    QString Privileges; // the role's own records
    bool Public = false; // PUBLIC holds it: every account does
};

// One database's privileges, with no widget: the attachment and its one
// transaction, the reads the privileges window draws from, and changes run
// as undo steps between savepoints. Every statement runs through RunChange.
class TPrivilegeSession {
public:
    TPrivilegeSession();
    TPrivilegeSession(const TPrivilegeSession &) = delete;
    TPrivilegeSession &operator=(const TPrivilegeSession &) = delete;

    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    // The report reads what the server holds, never the pending changes.
    TIBTransaction IBTransactionRaport;
    // How long a statement waits for a record another attachment holds.
    static constexpr int LockTimeoutSeconds = 5;

    bool Connected() const { return IBDatabase1.Connected(); }
    void Open();
    // Ends the attachment; anything uncommitted goes with it.
    void Close();
    // When `e` says the attachment is gone, lets it go with everything
    // pending (the server has discarded it already). True when it did.
    bool DropIfLost(const Exception &e);

    // --- Reads, in the open transaction ---
    // Tables and views, then procedures, functions, packages, sequences and
    // exceptions, each kind by name.
    std::vector<TMatrixObject> ReadObjects();
    // Every name that holds privileges as a user.
    QStringList ReadGranteeNames();
    // Every role, RDB$ADMIN included.
    QStringList ReadRoles();
    // The database's procedures, functions, packages, triggers and views,
    // and the names of those kinds that hold privileges without an object.
    std::vector<TCodeGrantee> ReadCodeGrantees();
    // The columns of a table or view, in their order.
    QStringList ReadColumns(const QString &relation);
    // A grantee's own records, PUBLIC's, and those of the roles it (or
    // PUBLIC) holds, each with its source.
    std::vector<TPrivilegeRecord> ReadRecords(const QString &grantee);
    // The same, written over `records` one by one: each old record's texts
    // are freed as the new ones come, and the list keeps its room. After an
    // error `records` holds part of each reading; the caller drops it.
    void ReadRecords(const QString &grantee, std::vector<TPrivilegeRecord> &records);
    TRoleCounts ReadRoleCounts(const QString &role);
    // Whether this database uses the server's own security database, so
    // that its accounts are the ones the server lists. Asked of the server
    // once an attachment: it cannot change while the attachment lives.
    bool UsesServerSecurity();
    // The names and active flags of the accounts of the security database
    // this database uses, inactive ones included, as this attachment reads
    // them now: the accounts that can use it, whichever security database
    // that is (`ownSecurity` when not the server's). Nothing else of them is
    // read. False, with the reason in `why` and no accounts, where the login
    // sees only some of them.
    bool ReadAccounts(std::vector<TAccount> &accounts, QString &why, bool &ownSecurity);
    // Whether the security database this database uses holds an account
    // `name` now, as this attachment sees it.
    bool AccountExists(const QString &name);
    // Who holds or reaches `object`, directly, through a role or a route.
    // `accountsWhole`: whether `accounts` is every account (see TObjectAudit::Load).
    TObjectAudit ReadAudit(const TMatrixObject &object, const QString &login, const QStringList &accounts,
                           bool accountsWhole = true);
    // Every record of the database, in a read-only snapshot of its own: what
    // the server holds, never the pending changes. `progress` hears the count
    // now and then; false from it stops the reading, and so does the result.
    bool ReadReport(std::vector<TReportRecord> &records, const std::function<bool(int)> &progress);

    // The database's mappings and the server's global ones, read committed:
    // what holds for the next login.
    TMappingReading ReadMappings();
    // Makes or drops a mapping at once, in a transaction of its own that
    // commits: the server applies a global mapping's change only at commit,
    // and a savepoint does not take it back, so it cannot wait with the
    // window's changes or be undone.
    void ChangeMapping(const QString &statement);

    // --- Changes ---
    // Told of each statement or savepoint the server refused, as it happens.
    using TFailure = std::function<void(const Exception &)>;
    // Runs the groups as one change, after a savepoint. A group is one act:
    // it stops at its first refused statement (the rest build on it) and is
    // undone whole, and the next group still runs; a lost attachment ends it
    // all. When the server took any statement the change is one undo step.
    // Returns how many statements it kept.
    int RunChange(const std::vector<QStringList> &groups, const TFailure &failed);
    // Takes the last change back to its savepoint.
    void Undo();
    // Ends the transaction for real: the next read sees what others committed.
    // A clash with another attachment, and a commit the server did not
    // confirm, are explained.
    void Commit();
    // The transaction a conflict names (isc_concurrent_transaction), looked
    // up: still open in another attachment, or in limbo; Unknown otherwise.
    TOtherTransaction ReadOtherTransaction(const Exception &conflict);
    // A conflict's text for the administrator, with its other transaction.
    QString ConflictReport(const Exception &conflict, bool atCommit);
    // Told once a commit has landed, before anything is read again.
    std::function<void()> OnCommitted;
    void Rollback();

    // The statements the server took since the last commit, roll-back or
    // connection, in order.
    const QStringList &PendingStatements() const { return pending; }
    bool ChangesPending() const { return !pending.isEmpty(); }

    // One step of undo: the savepoint set before a change, and how many
    // statements were pending then.
    struct TUndoStep {
        QString Savepoint;
        qsizetype Pending = 0;
    };
    const std::vector<TUndoStep> &UndoSteps() const { return undoSteps; }

private:
    void Execute(const QString &statement);
    // One group of RunChange, between savepoints of its own.
    void RunAct(const QStringList &statements, const TFailure &failed);
    // Who may use `route`: users, roles and PUBLIC go to `reaches`; objects
    // that use it (a procedure running it, a view over it) to `routeUsers`.
    // A database trigger gets its event, and PUBLIC as its user.
    void ReadRouteUsers(TAuditRoute &route, std::vector<TRouteReach> &reaches,
                        std::vector<std::pair<int, QString>> &routeUsers);
    QString ReadOwner(TObjectKind kind, const QString &name);
    // The views that select from the object `name` of `kind`: a table or a
    // view, a procedure outside any package, or any procedure of a package;
    // none for other kinds.
    QStringList ReadViewsOver(TObjectKind kind, const QString &name);
    // The window reads in a read-only transaction, which holds back no
    // garbage collection however long the window stays open; the first
    // change ends it and starts a read-write one, and once nothing is left
    // to commit or undo that one ends too.
    void StartWriting();
    void StopWritingIfIdle();
    void Forget();

    TIBQuery sqlTabele, sqlUprawnienia, sqlQuery1, sqlGrantees, sqlRole, sqlRoleCounts, sqlRaport, sqlDostep,
        sqlCzlonkowie, sqlWlasciciel, sqlDrogi, sqlKod, sqlKolumny;
    // The server keeps one picture of SEC$USERS for a transaction's whole
    // life: the accounts are read in a short transaction of their own.
    TIBTransaction accountTransaction{&IBDatabase1};
    TIBQuery sqlKonta{&IBDatabase1, &accountTransaction};
    // MON$SEC_DATABASE ("Default", "Self" or "Other") and CURRENT_USER of
    // this attachment; empty until first asked.
    void ReadSecurity();
    QString securityDatabase, currentUser;
    QStringList pending;
    std::vector<TUndoStep> undoSteps;
    int savepointSerial = 0;
    // How many records the last grantee had: room made for as many the next time.
    size_t lastRecordCount = 256;
};
