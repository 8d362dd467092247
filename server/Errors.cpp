/*
 * Turns the Firebird client's raw status vectors into readable text, a list of error codes with
 * arguments, yes-or-no answers and exceptions. CheckStatus ties these together: it throws only on
 * a real error, with the message, the SQL code and the codes attached. EIBError's own lookups then
 * search that stored list, so they work after the vector itself is gone.
 */
#include "server/Errors.h"
#include <QStringList>
#include <algorithm>

QString StatusMessage(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    // Each call interprets one message and moves `vector` past it; zero ends the chain, so
    // `status` itself stays untouched.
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

std::vector<TStatusCode> StatusCodes(const ISC_STATUS *status)
{
    std::vector<TStatusCode> codes;
    // True means no code is waiting for an argument. A vector of gds A, gds B, number 42 yields A
    // with an empty text and B with "42"; a further argument of B is dropped.
    bool argumentTaken = true;
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds) {
            codes.push_back({*p++, QString()});
            argumentTaken = false;
            continue;
        }
        QString argument;
        // A counted string takes three slots instead of two; reading it as a pair would put every
        // later kind and value out of step.
        if (kind == isc_arg_cstring) {
            const ISC_STATUS length = *p++;
            argument = QString::fromUtf8(reinterpret_cast<const char *>(*p++), static_cast<int>(length));
        } else {
            const ISC_STATUS value = *p++;
            if (kind == isc_arg_number)
                argument = QString::number(static_cast<qint64>(value));
            else if (kind == isc_arg_string || kind == isc_arg_interpreted)
                argument = QString::fromUtf8(reinterpret_cast<const char *>(value));
            else if (kind == isc_arg_warning)
                argumentTaken = true; // a warning's arguments are not the error's
        }
        if (!argumentTaken && !codes.empty()) {
            codes.back().Argument = argument;
            argumentTaken = true;
        }
    }
    return codes;
}

bool EIBError::Holds(ISC_STATUS code) const
{
    return std::any_of(Codes.begin(), Codes.end(), [code](const TStatusCode &c) { return c.Code == code; });
}

// The first entry with `code` decides; an argument that is not a number also gives 0.
int64_t EIBError::NumberOf(ISC_STATUS code) const
{
    for (const TStatusCode &c : Codes)
        if (c.Code == code)
            return c.Argument.toLongLong();
    return 0;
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
    // A vector that opens with code 0 is success, possibly followed by warnings, and does not
    // throw.
    if (status[0] == 1 && status[1] != 0) {
        EIBError error(StatusMessage(status), isc_sqlcode(status));
        error.Codes = StatusCodes(status);
        throw error;
    }
}
