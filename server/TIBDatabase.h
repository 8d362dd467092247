#pragma once
#include <QStringList>
#include <ibase.h>
#include <vector>

class TIBTransaction;
class TIBQuery;

// One attachment to a database file, as "host:path".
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
    // Rolls back an open transaction, then detaches; not connected afterwards
    // even when the server reports an error.
    void Close();
    bool Connected() const { return handle != 0; }

    // True while the server still answers on this attachment.
    bool Ping();
    // Frees every handle of an attachment the server has already dropped,
    // ignoring what the client library says; not connected afterwards.
    void Abandon();

    isc_db_handle *Handle() { return &handle; }
    void CheckConnected() const;
    // Throws the status vector's error, marked when the attachment is gone.
    void Check(const ISC_STATUS *status);

private:
    friend class TIBTransaction;
    friend class TIBQuery;
    QStringList params;
    isc_db_handle handle = 0;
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

    bool InTransaction() const { return handle != 0; }
    void StartTransaction();
    void CommitRetaining();
    void RollbackRetaining();
    void Rollback();

    isc_tr_handle *Handle() { return &handle; }

private:
    friend class TIBDatabase;
    TIBDatabase *database = nullptr;
    isc_tr_handle handle = 0;
};
