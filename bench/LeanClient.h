#pragma once
// The leanest client of libfbclient doing the benchmarks' work: plain C calls,
// no layer, no widgets. Each returns a count so the work cannot be skipped;
// a failure prints the server's message and exits.
#include <ibase.h>

#ifdef __cplusplus
extern "C" {
#endif

// Attach the service manager, list every account (asking again while the
// server has more), keep a copy of each account's names, detach. Returns the
// accounts; the bytes of the names kept through `nameBytes`.
int LeanListUsers(const char *user, const char *password, long *nameBytes);

// One attachment with one transaction, as the privileges window holds.
typedef struct LeanSession {
    isc_db_handle db;
    isc_tr_handle tr;
    /* The account rows, taken from the main window's list. */
    const char **accounts;
    int accountCount;
} LeanSession;

void LeanOpen(LeanSession *s, const char *database, const char *user, const char *password);
// Rolls back and detaches; lets the account rows go.
void LeanClose(LeanSession *s);
// The account rows taken from the main window's list of `count` names:
// pointed at, as the window's rows show them, nothing read or copied.
int LeanTakeAccounts(LeanSession *s, const char *const *names, int count);
void LeanRollbackRetaining(LeanSession *s);

// The matrix's object-list query: every row fetched, each name copied without padding.
int LeanLoadTables(LeanSession *s);
/* Names holding privileges as users, for those without an account, and every role. */
int LeanLoadGrantees(LeanSession *s);
// The privileges query for `account`: every row fetched and decoded.
int LeanLoadPrivileges(LeanSession *s, const char *account);
// An account name's records, owned objects and given grants: three queries.
int LeanLoadFootprint(LeanSession *s, const char *account);
// Every account and every tag read in SQL from the security database, each
// column copied out and kept until the listing is read; the number of tags
// through `tags`.
int LeanListAccountsSql(LeanSession *s, int *tags);
// One statement without parameters, one round trip.
void LeanExecute(LeanSession *s, const char *sql);

#ifdef __cplusplus
}
#endif
