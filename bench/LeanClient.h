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
// pointed at, as the window's rows show them, nothing copied. Only asked of
// the server: whether the database uses the server's own security database,
// whose accounts the list holds (exits when it does not).
int LeanTakeAccounts(LeanSession *s, const char *const *names, int count);
void LeanRollbackRetaining(LeanSession *s);

// The matrix's object-list query: every row fetched, each name copied without padding.
int LeanLoadTables(LeanSession *s);
/* The grantee rows after the accounts, each name copied without padding. */
typedef struct LeanNames {
    char **items;
    int count, capacity;
} LeanNames;
void LeanFreeNames(LeanNames *names);
/* The grantee list's rows after the accounts: the roles (RDB$ADMIN left
   out), PUBLIC, the database's code by kind and the code names whose object
   is gone, and the names holding privileges as users without an account
   (each looked up among the account rows). Kept in `rows` until freed;
   returns the whole list's rows, the accounts' included. */
int LeanLoadGrantees(LeanSession *s, LeanNames *rows);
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
