#pragma once
#include "server/Handles.h"
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

class TIBTransaction;
class TIBQuery;

// One attachment to a database file, as "host:path".
//
// A database, its transactions and its queries may be destroyed in any order:
// each side of a link tells the other when it goes, so nothing is left
// pointing at a destroyed object, and the attachment frees every statement
// and transaction of its own before it detaches.
class TIBDatabase {
public:
    TIBDatabase() = default;
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase &) = delete;
    TIBDatabase &operator=(const TIBDatabase &) = delete;

    QString DatabaseName;
    const QStringList &Params() const { return params; }
    // Refused while connected: the open attachment was made with the old ones.
    void SetParams(const QStringList &value);

    void Open();
    // Attaches to `file` on the local server (localhost:file) with `params`.
    void OpenLocal(const QString &file, const QStringList &params);
    // Rolls back an open transaction, then detaches; not connected afterwards
    // even when the server reports an error.
    void Close();
    bool Connected() const { return bool(handle); }

    // True while the server still answers on this attachment.
    bool Ping();
    // Frees every handle of an attachment the server has already dropped,
    // ignoring what the client library says; not connected afterwards.
    void Abandon();

    isc_db_handle *Handle() { return handle.Ptr(); }
    void CheckConnected() const;
    // Throws the status vector's error, marked when the attachment is gone.
    void Check(const ISC_STATUS *status);

private:
    friend class TIBTransaction;
    friend class TIBQuery;
    void ReleaseStatements();
    QStringList params;
    TAttachmentHandle handle;
    std::vector<TIBTransaction *> transactions;
    std::vector<TIBQuery *> queries;
};

// The one transaction of a connection; started by the first query on it and
// rolled back when the connection closes or the object goes away.
class TIBTransaction {
public:
    explicit TIBTransaction(TIBDatabase *database = nullptr);
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction &) = delete;
    TIBTransaction &operator=(const TIBTransaction &) = delete;

    void SetDefaultDatabase(TIBDatabase *database);
    TIBDatabase *DefaultDatabase() const { return database; }

    // Seconds a statement waits for a record that another transaction holds,
    // taken when the transaction starts; 0 waits without limit.
    int LockTimeout = 0;
    // Changes nothing. Alone, a snapshot: one consistent view of what was
    // committed when it started. With ReadCommitted, the server counts it as
    // committed from the start, so however long it stays open it holds back
    // no garbage collection. Taken when the transaction starts.
    bool ReadOnly = false;
    // Read committed, record version: each statement sees what other
    // attachments have committed by then, and a record another attachment
    // changed and committed can be changed again. Read-write, it holds back
    // the server's garbage collection while it stays open, as a snapshot
    // does. Taken when the transaction starts.
    bool ReadCommitted = false;

    bool InTransaction() const { return bool(handle); }
    void StartTransaction();
    void CommitRetaining();
    void RollbackRetaining();
    // The first phase of a two-phase commit: the server writes everything
    // down and keeps its locks, so the Commit that follows can hardly fail;
    // Rollback still undoes it.
    void Prepare();
    // The same, leaving `description` with the server (RDB$TRANSACTIONS), so
    // that whoever finds the transaction in limbo knows whose it is and how
    // to end it.
    void Prepare(const QByteArray &description);
    // The server's number of the running transaction (what gfix -list names).
    int64_t Id();
    // Takes over transaction `id` left in limbo in this database (prepared
    // by a program or a connection that is gone), so that Commit or Rollback
    // ends it as this program decides.
    void Reconnect(int64_t id);
    // Ends the transaction; the next query starts a new one, which sees what
    // other attachments committed meanwhile.
    void Commit();
    void Rollback();

    isc_tr_handle *Handle() { return handle.Ptr(); }

private:
    friend class TIBDatabase;
    friend class TIBQuery;
    void CloseQueries();
    TIBDatabase *database = nullptr;
    TTransactionHandle handle;
    std::vector<TIBQuery *> queries;
};
