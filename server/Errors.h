#pragma once
#include "ui/Exception.h"
#include <ibase.h>
#include <cstdint>
#include <vector>

// One error code of a status vector with its first argument, as text
// (a number or a name), empty when it has none.
struct TStatusCode {
    ISC_STATUS Code = 0;
    QString Argument;
};

// A failure reported by the Firebird server or its client library.
class EIBError : public Exception {
public:
    explicit EIBError(QString message, long sqlCode = 0) : Exception(std::move(message)), SQLCode(sqlCode) {}
    long SQLCode;
    // The attachment the request went through no longer answers (server gone, connection cut).
    bool ConnectionLost = false;
    // Another transaction changed, or still holds, the same records (a
    // deadlock, lock or update conflict): the request itself was sound.
    bool Conflict = false;
    // A primary or unique key already holds the value (a name that exists).
    bool DuplicateKey = false;
    // The status vector's error codes in order, each with its first argument.
    std::vector<TStatusCode> Codes;
    bool Holds(ISC_STATUS code) const;
    // The number that follows `code` ("concurrent transaction number is N"); 0 when none.
    int64_t NumberOf(ISC_STATUS code) const;
};

// The error codes of a status vector, each with its first argument.
std::vector<TStatusCode> StatusCodes(const ISC_STATUS *status);

// Throws EIBError with the status vector's own text when it holds an error.
void CheckStatus(const ISC_STATUS *status);
QString StatusMessage(const ISC_STATUS *status);
// Whether the status vector reports a conflict with another transaction.
bool IsConflict(const ISC_STATUS *status);
// Whether the status vector reports a duplicate primary or unique key.
bool IsDuplicateKey(const ISC_STATUS *status);
