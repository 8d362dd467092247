#pragma once
// A database's transactions left in limbo (prepared, never ended), through
// the service manager's repair action, as gfix -list, -commit and -rollback
// reach them. An attachment of its own: the account service's stays as it is.
#include "server/Handles.h"
#include <QStringList>
#include <cstdint>
#include <vector>

class TIBRepairService {
public:
    TIBRepairService() = default;
    TIBRepairService(const TIBRepairService &) = delete;
    TIBRepairService &operator=(const TIBRepairService &) = delete;

    // Lines "user_name=..." and "password=..."; read at Attach.
    QStringList Params;
    void Attach();
    bool Active() const { return bool(handle); }

    // The numbers of the transactions in limbo in `database` (a path or alias).
    std::vector<int64_t> ListLimbo(const QString &database);
    // Ends one of them; the server's refusal is thrown.
    void CommitLimbo(const QString &database, int64_t id);
    void RollbackLimbo(const QString &database, int64_t id);

private:
    void Start(const QByteArray &request);
    // Reads the request's text output to its end; the server's error is thrown.
    void Drain();
    void End(const QString &database, int64_t id, char tag, char tag64);
    TServiceHandle handle;
};
