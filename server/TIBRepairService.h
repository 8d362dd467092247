#pragma once
// A database's transactions left in limbo (prepared, never ended), listed
// through the service manager's repair action, as gfix -list does. An
// attachment of its own: the account service's stays as it is. Ending them
// is left to a database attachment (TIBTransaction::Reconnect): asked to
// roll back a transaction whose description names its databases, the
// service commits it, following its own two-phase advice.
#include "server/Handles.h"
#include <QStringList>
#include <cstdint>
#include <vector>

class TIBRepairService {
public:
    TIBRepairService() = default;
    TIBRepairService(const TIBRepairService &) = delete;
    TIBRepairService &operator=(const TIBRepairService &) = delete;

    // Lines "user_name=...", "password=..." and "sql_role_name=..." (when a
    // role is asked for); read at Attach.
    QStringList Params;
    void Attach();
    bool Active() const { return bool(handle); }

    // The numbers of the transactions in limbo in `database` (a path or alias).
    std::vector<int64_t> ListLimbo(const QString &database);

private:
    void Start(const QByteArray &request);
    TServiceHandle handle;
};
