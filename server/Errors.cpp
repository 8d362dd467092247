/*
 * Turns the client library's status vectors into message text, yes-or-no answers and exceptions;
 * both predicates scan the vector through HoldsCode.
 */
#include "server/Errors.h"
#include <QStringList>
#include <algorithm>

QString StatusMessage(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    // Each call moves `vector` to the next message, and a zero return ends the list; `status`
    // keeps pointing at the start.
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join('\n');
}

namespace {
bool HoldsCode(const ISC_STATUS *status, std::initializer_list<ISC_STATUS> codes)
{
    // The vector is (kind, value) pairs up to isc_arg_end; only error codes count.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && std::find(codes.begin(), codes.end(), value) != codes.end())
            return true;
        if (kind == isc_arg_cstring)
            ++p; // a length, then the pointer
    }
    return false;
}
}

bool IsConflict(const ISC_STATUS *status)
{
    return HoldsCode(status, {isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout});
}

bool IsDuplicateKey(const ISC_STATUS *status)
{
    return HoldsCode(status, {isc_unique_key_violation, isc_no_dup});
}

void CheckStatus(const ISC_STATUS *status)
{
    // Warnings alone leave status[1] at 0 and do not throw. The error's flags keep their defaults
    // here; TIBDatabase::Check is what fills Conflict and ConnectionLost.
    if (status[0] == 1 && status[1] != 0)
        throw EIBError(StatusMessage(status), isc_sqlcode(status));
}
