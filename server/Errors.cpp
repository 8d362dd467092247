#include "server/Errors.h"
#include <QStringList>

QString StatusMessage(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join('\n');
}

bool IsConflict(const ISC_STATUS *status)
{
    // The vector is (kind, value) pairs up to isc_arg_end; only error codes count.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && (value == isc_deadlock || value == isc_lock_conflict ||
                                    value == isc_update_conflict || value == isc_lock_timeout))
            return true;
        if (kind == isc_arg_cstring)
            ++p; // a length, then the pointer
    }
    return false;
}

void CheckStatus(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0)
        throw EIBError(StatusMessage(status), isc_sqlcode(status));
}
