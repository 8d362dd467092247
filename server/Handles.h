#pragma once
#include <ibase.h>

// Owns one client-library handle and releases it exactly once: when replaced,
// reset or destroyed. Release ignores what the server says; code that must
// report a failed release calls the library itself and then Forget()s.
template <typename Handle, void (*Release)(Handle *)>
class TFbHandle {
public:
    TFbHandle() = default;
    ~TFbHandle() { Reset(); }
    TFbHandle(const TFbHandle &) = delete;
    TFbHandle &operator=(const TFbHandle &) = delete;
    TFbHandle(TFbHandle &&other) noexcept : handle(other.handle) { other.handle = 0; }
    TFbHandle &operator=(TFbHandle &&other) noexcept
    {
        if (this != &other) {
            Reset();
            handle = other.handle;
            other.handle = 0;
        }
        return *this;
    }

    explicit operator bool() const { return handle != 0; }
    // For the library's calls, which take the handle by address and may fill it.
    Handle *Ptr() { return &handle; }
    void Reset()
    {
        if (handle) {
            Release(&handle);
            handle = 0;
        }
    }
    // The library has already let go of it (or can no longer be asked to).
    void Forget() { handle = 0; }

private:
    Handle handle = 0;
};

namespace fbhandles {
inline void DetachService(isc_svc_handle *h)
{
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, h);
}
inline void DetachDatabase(isc_db_handle *h)
{
    ISC_STATUS_ARRAY ignored;
    isc_detach_database(ignored, h);
}
inline void RollbackTransaction(isc_tr_handle *h)
{
    ISC_STATUS_ARRAY ignored;
    isc_rollback_transaction(ignored, h);
}
inline void DropStatement(isc_stmt_handle *h)
{
    ISC_STATUS_ARRAY ignored;
    isc_dsql_free_statement(ignored, h, DSQL_drop);
}
} // namespace fbhandles

using TServiceHandle = TFbHandle<isc_svc_handle, fbhandles::DetachService>;
using TAttachmentHandle = TFbHandle<isc_db_handle, fbhandles::DetachDatabase>;
using TTransactionHandle = TFbHandle<isc_tr_handle, fbhandles::RollbackTransaction>;
using TStatementHandle = TFbHandle<isc_stmt_handle, fbhandles::DropStatement>;
