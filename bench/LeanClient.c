/*
 * Reads accounts, objects, grantees and privileges with plain Firebird C API calls, copying texts
 * out and returning mostly counts. LeanListUsers stands alone and talks to the service manager;
 * most of the rest works on a LeanSession, which LeanOpen attaches and gives a transaction and
 * LeanClose ends. Queries go through Select, which hands each row to a callback that copies what
 * it wants before the next fetch overwrites the buffers. LeanLoadGrantees matches against the
 * names LeanTakeAccounts left in the session, so that call comes first. An API error ends the
 * process in Check.
 */
#include "LeanClient.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The status vector reports an error when its first element is 1 and its second is not zero; a
   warning alone leaves the second at 0 and passes. The process ends here with status 2, so callers
   go on without an error path of their own. */
static void Check(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1]) {
        isc_print_status(status);
        exit(2);
    }
}

int LeanListUsers(const char *user, const char *password, long *nameBytes)
{
    ISC_STATUS_ARRAY status;
    isc_svc_handle svc = 0;
    /* Each length is written in one byte, so user and password may take up to 255 bytes each; with
       the eight fixed bytes that is at most 518 of the 600. */
    char spb[600], *p = spb;
    size_t ul = strlen(user), pl = strlen(password);
    *p++ = isc_spb_version;
    *p++ = isc_spb_current_version;
    *p++ = isc_spb_utf8_filename;
    *p++ = 0;
    *p++ = isc_spb_user_name;
    *p++ = (char)ul;
    memcpy(p, user, ul);
    p += ul;
    *p++ = isc_spb_password;
    *p++ = (char)pl;
    memcpy(p, password, pl);
    p += pl;
    isc_service_attach(status, 0, "localhost:service_mgr", &svc, (unsigned short)(p - spb), spb);
    Check(status);
    const char action[] = {isc_action_svc_display_user};
    isc_service_start(status, &svc, NULL, sizeof action, action);
    Check(status);

    /* Gather the pieces, then count the records. */
    size_t size = 0, capacity = 1 << 16;
    char *listing = malloc(capacity);
    static char answer[65000];
    const char items[] = {isc_info_svc_get_users};
    /* Each query brings the next piece of the listing. The loop ends with an answer that holds
       neither data nor a sign that more is to come. */
    for (;;) {
        isc_service_query(status, &svc, NULL, 0, NULL, sizeof items, items, sizeof answer, answer);
        Check(status);
        int more = 0;
        const char *q = answer, *end = answer + sizeof answer;
        while (q < end && *q != isc_info_end) {
            const char tag = *q++;
            /* These tags stand alone with no length after them, so the scan goes on at the next
               byte; they just note that another query is needed. */
            if (tag == isc_info_truncated || tag == isc_info_data_not_ready || tag == isc_info_svc_timeout) {
                more = 1;
                continue;
            }
            if (tag != isc_info_svc_get_users)
                break;
            /* Lengths come low byte first: the bytes 44 and 1 mean 44 + 256 = 300. Without the
               casts a byte above 127 would turn negative where char is signed. */
            const size_t length = (unsigned char)q[0] | ((unsigned char)q[1] << 8);
            q += 2;
            if (length) {
                more = 1;
                if (size + length > capacity) {
                    capacity = 2 * (size + length);
                    listing = realloc(listing, capacity);
                }
                memcpy(listing + size, q, length);
                size += length;
            }
            q += length;
        }
        if (!more)
            break;
    }
    /* Each account's names copied out and kept, as a client that shows them
       keeps them; the user, first, middle and last name in that order. */
    typedef struct Account {
        char *names[4];
    } Account;
    size_t kept = 0, room = 1024;
    Account *accounts = malloc(room * sizeof(Account));
    long bytes = 0;
    for (size_t i = 0; i < size;) {
        const char tag = listing[i++];
        /* Numbers carry four bytes and no length, unlike the texts below; reading a length here
           would put the walk out of step for the rest of the listing. */
        if (tag == isc_spb_sec_userid || tag == isc_spb_sec_groupid || tag == isc_spb_sec_admin) {
            i += 4;
            continue;
        }
        const size_t length = (unsigned char)listing[i] | ((unsigned char)listing[i + 1] << 8);
        i += 2;
        int slot = -1;
        if (tag == isc_spb_sec_username) {
            if (kept == room) {
                room *= 2;
                accounts = realloc(accounts, room * sizeof(Account));
            }
            /* A user name opens a new account and the name tags after it belong to that one.
               Zeroing it leaves absent names NULL, which free accepts later. */
            memset(&accounts[kept++], 0, sizeof(Account));
            slot = 0;
        } else if (tag == isc_spb_sec_firstname) {
            slot = 1;
        } else if (tag == isc_spb_sec_middlename) {
            slot = 2;
        } else if (tag == isc_spb_sec_lastname) {
            slot = 3;
        }
        if (slot >= 0 && length && kept) {
            char *copy = malloc(length + 1);
            memcpy(copy, listing + i, length);
            copy[length] = 0;
            accounts[kept - 1].names[slot] = copy;
            bytes += (long)length;
        }
        i += length;
    }
    const int users = (int)kept;
    for (size_t a = 0; a < kept; ++a)
        for (int n = 0; n < 4; ++n)
            free(accounts[a].names[n]);
    free(accounts);
    if (nameBytes)
        *nameBytes = bytes;
    free(listing);
    isc_service_detach(status, &svc);
    Check(status);
    return users;
}

/* Leaves the session attached and inside a transaction, which the queries rely on. The one-byte
   lengths again limit user and password to 255 bytes each, and the block then takes at most 12 + 2
   * 257 = 526 of its 600 bytes. */
void LeanOpen(LeanSession *s, const char *database, const char *user, const char *password)
{
    ISC_STATUS_ARRAY status;
    char dpb[600], *p = dpb;
    size_t ul = strlen(user), pl = strlen(password);
    *p++ = isc_dpb_version1;
    *p++ = isc_dpb_utf8_filename;
    *p++ = 0;
    *p++ = isc_dpb_lc_ctype;
    *p++ = 4;
    memcpy(p, "UTF8", 4);
    p += 4;
    *p++ = isc_dpb_sql_dialect;
    *p++ = 1;
    *p++ = 3;
    *p++ = isc_dpb_user_name;
    *p++ = (char)ul;
    memcpy(p, user, ul);
    p += ul;
    *p++ = isc_dpb_password;
    *p++ = (char)pl;
    memcpy(p, password, pl);
    p += pl;
    s->db = 0;
    s->tr = 0;
    s->accounts = NULL;
    s->accountCount = 0;
    isc_attach_database(status, 0, database, &s->db, (short)(p - dpb), dpb);
    Check(status);
    /* No parameter block means the default transaction, a snapshot: later queries on tables do not
       see what others commit after this point. */
    isc_start_transaction(status, &s->tr, 1, &s->db, 0, NULL);
    Check(status);
}

void LeanClose(LeanSession *s)
{
    ISC_STATUS_ARRAY status;
    /* The transaction has to end before the detach, which fails while one is open. What
       LeanExecute changed and nothing has committed is undone here. */
    isc_rollback_transaction(status, &s->tr);
    Check(status);
    isc_detach_database(status, &s->db);
    Check(status);
    free(s->accounts);
    s->accounts = NULL;
    s->accountCount = 0;
}

void LeanRollbackRetaining(LeanSession *s)
{
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &s->tr);
    Check(status);
}

/* Runs a select (with at most one text parameter) and hands each row's
   columns to `row`. */
static int Select(LeanSession *s, const char *sql, const char *param, void (*row)(XSQLDA *, void *), void *arg)
{
    /* The statement is described twice: a descriptor with one slot tells how many columns there
       are, a second one takes them all. Each row reuses the same buffers, so the callback must
       copy what it wants to keep. Returns the number of rows. */
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &s->db, &stmt);
    Check(status);
    XSQLDA *out = calloc(1, XSQLDA_LENGTH(1));
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    isc_dsql_prepare(status, &s->tr, &stmt, 0, sql, 3, out);
    Check(status);
    /* Described again with room for every column. */
    const short columns = out->sqld;
    free(out);
    out = calloc(1, XSQLDA_LENGTH(columns));
    out->version = SQLDA_VERSION1;
    out->sqln = columns;
    isc_dsql_describe(status, &stmt, 1, out);
    Check(status);
    char **buffers = calloc((size_t)columns, sizeof(char *));
    short *nulls = calloc((size_t)columns, sizeof(short));
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR *v = &out->sqlvar[i];
        /* Two bytes more than the column's length make room for the length that precedes a
           VARCHAR's data. */
        buffers[i] = malloc((size_t)v->sqllen + 2);
        v->sqldata = buffers[i];
        v->sqlind = &nulls[i];
        /* The low bit marks the column as one that may be NULL, so that the server reports it in
           sqlind; code that compares types has to mask it off, as Integer and CopyRow do. */
        v->sqltype |= 1;
    }
    XSQLDA *in = NULL;
    if (param) {
        /* The same text for every '?' in the statement. */
        short marks = 0;
        /* Counts question marks anywhere in the text, so a statement run with a parameter must not
           have one in a literal or a comment. */
        for (const char *c = sql; *c; ++c)
            marks += *c == '?';
        in = calloc(1, XSQLDA_LENGTH(marks));
        in->version = SQLDA_VERSION1;
        in->sqln = in->sqld = marks;
        for (short i = 0; i < marks; ++i) {
            in->sqlvar[i].sqltype = SQL_TEXT;
            in->sqlvar[i].sqllen = (short)strlen(param);
            in->sqlvar[i].sqldata = (char *)param;
        }
    }
    isc_dsql_execute(status, &s->tr, &stmt, 1, in);
    Check(status);
    int rows = 0;
    /* Ends after the last row and on an error alike, since both return something other than 0; the
       Check after the loop stops the process in the second case. */
    while (isc_dsql_fetch(status, &stmt, 1, out) == 0) {
        row(out, arg);
        ++rows;
    }
    Check(status);
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    for (int i = 0; i < out->sqld; ++i)
        free(buffers[i]);
    free(buffers);
    free(nulls);
    free(out);
    free(in);
    return rows;
}

typedef LeanNames Names;

/* Reads a fixed-width CHAR column, which comes filled up with spaces to sqllen: a padded T00001
   comes back as six characters. The caller owns the copy. */
static char *WithoutPadding(const XSQLVAR *v)
{
    int length = v->sqllen;
    while (length > 0 && v->sqldata[length - 1] == ' ')
        --length;
    char *copy = malloc((size_t)length + 1);
    memcpy(copy, v->sqldata, (size_t)length);
    copy[length] = 0;
    return copy;
}

static void KeepName(XSQLDA *out, void *arg)
{
    Names *names = arg;
    if (names->count == names->capacity) {
        names->capacity = names->capacity ? 2 * names->capacity : 256;
        names->items = realloc(names->items, sizeof(char *) * (size_t)names->capacity);
    }
    names->items[names->count++] = WithoutPadding(&out->sqlvar[0]);
}

static void KeepSecurity(XSQLDA *out, void *arg)
{
    *(char **)arg = WithoutPadding(&out->sqlvar[0]);
}

/* Stores the pointers, not copies of the names, so the caller keeps the names alive while the
   session uses them. Their order does not matter, as LeanLoadGrantees sorts its own list and looks
   each account up there. */
int LeanTakeAccounts(LeanSession *s, const char *const *names, int count)
{
    /* The list serves only where its security database is this database's. */
    char *security = NULL;
    Select(s, "select MON$SEC_DATABASE from MON$DATABASE", NULL, KeepSecurity, &security);
    if (!security || strcmp(security, "Default") != 0) {
        fprintf(stderr, "the database does not use the server's security database\n");
        exit(2);
    }
    free(security);
    s->accounts = malloc(sizeof(char *) * (size_t)(count > 0 ? count : 1));
    memcpy(s->accounts, names, sizeof(char *) * (size_t)count);
    s->accountCount = count;
    return count;
}

static void FreeNames(Names *names)
{
    for (int i = 0; i < names->count; ++i)
        free(names->items[i]);
    free(names->items);
    names->items = NULL;
    names->count = names->capacity = 0;
}

void LeanFreeNames(LeanNames *names)
{
    FreeNames(names);
}

/* GRUPA puts the kinds in a fixed order and the name sorts within a kind. Procedures and functions
   inside packages are left out by the test on RDB$PACKAGE_NAME, so a package counts once. Returns
   the row count; the copied names do not outlive the call. */
int LeanLoadTables(LeanSession *s)
{
    Names names = {0};
    /* The matrix's objects: tables and views, then procedures, functions,
       packages, sequences and exceptions, with the letter of their kind. */
    Select(s,
           "select TABELA, RODZAJ from ("
           " select RDB$RELATION_NAME as TABELA, iif(RDB$VIEW_BLR is null, 'T', 'V') as RODZAJ, 0 as GRUPA"
           " from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"
           " union all select RDB$PROCEDURE_NAME, 'P', 1 from RDB$PROCEDURES"
           " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"
           " union all select RDB$FUNCTION_NAME, 'F', 2 from RDB$FUNCTIONS"
           " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"
           " union all select RDB$PACKAGE_NAME, 'K', 3 from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
           " union all select RDB$GENERATOR_NAME, 'S', 4 from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
           " union all select RDB$EXCEPTION_NAME, 'E', 5 from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
           ") order by GRUPA, TABELA",
           NULL, KeepName, &names);
    const int count = names.count;
    FreeNames(&names);
    return count;
}

static void KeepText(Names *names, const char *text)
{
    const size_t length = strlen(text);
    if (names->count == names->capacity) {
        names->capacity = names->capacity ? 2 * names->capacity : 256;
        names->items = realloc(names->items, sizeof(char *) * (size_t)names->capacity);
    }
    names->items[names->count] = malloc(length + 1);
    memcpy(names->items[names->count++], text, length + 1);
}

/* qsort and bsearch pass pointers to elements, hence the extra level. Both need this same byte
   order, or the search would miss names. */
static int CompareTexts(const void *a, const void *b)
{
    return strcmp(*(char *const *)a, *(char *const *)b);
}

/* The roles in name order, as the query gives them; RDB$ADMIN holds every
   right already and is no row. */
static void KeepRole(XSQLDA *out, void *arg)
{
    char *name = WithoutPadding(&out->sqlvar[0]);
    if (strcmp(name, "RDB$ADMIN") != 0)
        KeepText(arg, name);
    free(name);
}

/* The code, grouped by name and kind: a kind's rows by name, the names
   whose object is gone apart until every kind is listed. */
typedef struct Code {
    Names present[5], gone[5];
} Code;

/* A small integer column, whichever width the server gave it. */
static long long Integer(const XSQLVAR *v)
{
    /* Select set the low bit as the NULL flag, so it is masked off before the type is compared. A
       type not named here is read as eight bytes. */
    switch (v->sqltype & ~1) {
    case SQL_SHORT: {
        short value;
        memcpy(&value, v->sqldata, sizeof value);
        return value;
    }
    case SQL_LONG: {
        int value;
        memcpy(&value, v->sqldata, sizeof value);
        return value;
    }
    default: {
        long long value;
        memcpy(&value, v->sqldata, sizeof value);
        return value;
    }
    }
}

static void KeepCode(XSQLDA *out, void *arg)
{
    Code *code = arg;
    const long long type = Integer(&out->sqlvar[1]);
    /* Turns the query's type code into the index used in Code; what is left over is 1, a view. A
       package (18) that still exists lands in present[2], a trigger (2) whose object is gone in
       gone[3]. */
    const int kind = type == 5 ? 0 : type == 15 ? 1 : type == 18 ? 2 : type == 2 ? 3 : 4;
    char *name = WithoutPadding(&out->sqlvar[0]);
    KeepText(Integer(&out->sqlvar[2]) == 1 ? &code->present[kind] : &code->gone[kind], name);
    free(name);
}

/* Appends to rows, which must be a valid list, in this order: roles, PUBLIC, existing code by
   kind, names of vanished code by kind, then users without an account. The caller frees rows with
   LeanFreeNames. */
int LeanLoadGrantees(LeanSession *s, LeanNames *rows)
{
    Select(s, "select RDB$ROLE_NAME from RDB$ROLES order by 1", NULL, KeepRole, rows);
    KeepText(rows, "PUBLIC");
    /* Procedures, functions, packages, triggers and views, and the names of
       those kinds that hold privileges without an object, each once. */
    Code code;
    memset(&code, 0, sizeof code);
    /* An object that also holds privileges comes up with JEST 1 and 0, and max makes it 1, so it
       is listed once as existing. A name found in the privileges alone keeps 0 and goes to the
       gone list. */
    Select(s,
           "select NAZWA, TYP, max(JEST) from ("
           " select RDB$PROCEDURE_NAME as NAZWA, 5 as TYP, 1 as JEST from RDB$PROCEDURES"
           " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"
           " union all select RDB$FUNCTION_NAME, 15, 1 from RDB$FUNCTIONS"
           " where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"
           " union all select RDB$PACKAGE_NAME, 18, 1 from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
           " union all select RDB$TRIGGER_NAME, 2, 1 from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
           " union all select RDB$RELATION_NAME, 1, 1 from RDB$RELATIONS"
           " where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is not null"
           " union all select RDB$USER, RDB$USER_TYPE, 0 from RDB$USER_PRIVILEGES"
           " where RDB$USER_TYPE in (1, 2, 5, 15, 18)"
           ") group by NAZWA, TYP",
           NULL, KeepCode, &code);
    /* Two passes, so that the existing names of every kind stand before the first one whose object
       is gone. */
    for (int kind = 0; kind < 5; ++kind) {
        for (int i = 0; i < code.present[kind].count; ++i)
            KeepText(rows, code.present[kind].items[i]);
        FreeNames(&code.present[kind]);
    }
    for (int kind = 0; kind < 5; ++kind) {
        for (int i = 0; i < code.gone[kind].count; ++i)
            KeepText(rows, code.gone[kind].items[i]);
        FreeNames(&code.gone[kind]);
    }
    /* The names holding privileges as users: the few without an account are
       rows. Each account is looked up among the names, sorted here. */
    Names users = {0};
    Select(s, "select distinct RDB$USER from RDB$USER_PRIVILEGES where RDB$USER_TYPE = 8 and RDB$USER <> 'PUBLIC'",
           NULL, KeepName, &users);
    /* The order has to be strcmp's, which the server's own sorting need not follow. */
    qsort(users.items, (size_t)users.count, sizeof(char *), CompareTexts);
    char *matched = calloc((size_t)users.count + 1, 1);
    /* An account that is found marks its name, and the loop below skips it: accounts are counted
       from accountCount instead. With 1,000 names each lookup takes about ten comparisons. */
    for (int a = 0; a < s->accountCount && users.count; ++a) {
        char **at = bsearch(&s->accounts[a], users.items, (size_t)users.count, sizeof(char *), CompareTexts);
        if (at)
            matched[at - users.items] = 1;
    }
    for (int i = 0; i < users.count; ++i)
        if (!matched[i] && users.items[i][0])
            KeepText(rows, users.items[i]);
    free(matched);
    FreeNames(&users);
    /* Without accounts one row is still counted: no accounts and 4 rows give 5, while 3 accounts
       and 4 rows give 7. */
    return (s->accountCount ? s->accountCount : 1) + rows->count;
}

/* Relies on the select list of LeanLoadPrivileges: column 1 is the privilege letter, column 2 the
   grant option as a two-byte integer. letter is volatile so that its read is carried out though
   the value goes unused. */
static void DecodePrivilege(XSQLDA *out, void *arg)
{
    Names *names = arg;
    KeepName(out, names);
    /* The privilege letter and the grant option, as the matrix reads them. */
    volatile char letter = out->sqlvar[1].sqldata[0];
    short option;
    memcpy(&option, out->sqlvar[2].sqldata, sizeof option);
    (void)letter;
    (void)option;
}

/* One query brings the sources together, marked in ZRODLO: O for the account's own records, P for
   PUBLIC's, R and Q for those of roles granted to the account or to PUBLIC. A privilege M is a
   membership whose relation name is the role, which is what the join follows. An account whose one
   record is a role with 3 rights gives 1 + 3 = 4 rows, plus whatever PUBLIC adds. */
int LeanLoadPrivileges(LeanSession *s, const char *account)
{
    Names names = {0};
    Select(s,
           /* The account's own records, PUBLIC's and its roles', as the program reads them. */
           "select RDB$RELATION_NAME as TABELA, RDB$PRIVILEGE as UPRAW, RDB$GRANT_OPTION as WART, "
           "RDB$USER as GRANTEE, RDB$USER_TYPE as TYP, RDB$GRANTOR as NADAL, RDB$FIELD_NAME as POLE, "
           "'O' as ZRODLO, RDB$OBJECT_TYPE as OBIEKT from RDB$USER_PRIVILEGES where RDB$USER = ? "
           "and RDB$GRANT_OPTION is not null and RDB$GRANTOR is not null "
           "and (RDB$RELATION_NAME not like 'RDB$%' or RDB$PRIVILEGE = 'M') "
           "union all select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, "
           "p.RDB$USER_TYPE, p.RDB$GRANTOR, p.RDB$FIELD_NAME, 'P', p.RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES p "
           "where p.RDB$USER = 'PUBLIC' and p.RDB$USER_TYPE = 8 and p.RDB$GRANT_OPTION is not null "
           "and p.RDB$GRANTOR is not null and (p.RDB$RELATION_NAME not like 'RDB$%' or p.RDB$PRIVILEGE = 'M') "
           "union all select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, "
           "p.RDB$USER_TYPE, p.RDB$GRANTOR, p.RDB$FIELD_NAME, iif(m.RDB$USER = 'PUBLIC', 'Q', 'R'), "
           "p.RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES m "
           "join RDB$USER_PRIVILEGES p on p.RDB$USER = m.RDB$RELATION_NAME and p.RDB$USER_TYPE = 13 "
           "where m.RDB$USER in (?, 'PUBLIC') and m.RDB$USER_TYPE = 8 and m.RDB$PRIVILEGE = 'M' "
           "and p.RDB$GRANT_OPTION is not null and p.RDB$GRANTOR is not null "
           "and (p.RDB$RELATION_NAME not like 'RDB$%' or p.RDB$PRIVILEGE = 'M') order by 1",
           account, DecodePrivilege, &names);
    const int count = names.count;
    FreeNames(&names);
    return count;
}

/* Runs inside the session's transaction and commits nothing itself: LeanRollbackRetaining or
   LeanClose undoes the change, while a later LeanListAccountsSql commits it. */
void LeanExecute(LeanSession *s, const char *sql)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, &s->db, &s->tr, 0, sql, 3, NULL);
    Check(status);
}

/* What one account name holds in a database, as the program reads it for
   "Dostęp konta": its records, the objects it owns, the grants it gave. */
int LeanLoadFootprint(LeanSession *s, const char *account)
{
    /* One list collects the rows of the three queries below, so the result is their sum: 2
       records, 1 owned object and 3 grants given make 6. Names that repeat count each time. */
    Names names = {0};
    Names file = {0};
    Select(s, "select MON$DATABASE_NAME from MON$DATABASE", NULL, KeepName, &file);
    FreeNames(&file);
    Select(s,
    "select RDB$RELATION_NAME, RDB$OBJECT_TYPE, RDB$PRIVILEGE, RDB$FIELD_NAME, RDB$GRANT_OPTION, RDB$GRANTOR "
    "from RDB$USER_PRIVILEGES where RDB$USER = ? and RDB$USER_TYPE = 8 and RDB$GRANT_OPTION is not null and "
    "RDB$GRANTOR is not null and (RDB$RELATION_NAME not like 'RDB$%' or RDB$PRIVILEGE = 'M')",
           account, KeepName, &names);
    Select(s,
    "select 'tabela', RDB$RELATION_NAME from RDB$RELATIONS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
    "union all select 'widok', RDB$RELATION_NAME from RDB$RELATIONS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is not null "
    "union all select 'procedura', RDB$PROCEDURE_NAME from RDB$PROCEDURES where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null "
    "union all select 'funkcja', RDB$FUNCTION_NAME from RDB$FUNCTIONS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null "
    "union all select 'pakiet', RDB$PACKAGE_NAME from RDB$PACKAGES where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'sekwencja', RDB$GENERATOR_NAME from RDB$GENERATORS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'wyjątek', RDB$EXCEPTION_NAME from RDB$EXCEPTIONS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'rola', RDB$ROLE_NAME from RDB$ROLES where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'domena', RDB$FIELD_NAME from RDB$FIELDS where RDB$OWNER_NAME = ? and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$FIELD_NAME not starting with 'RDB$' "
    "union all select 'porządek sortowania', RDB$COLLATION_NAME from RDB$COLLATIONS where RDB$OWNER_NAME = ? "
    "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'zestaw znaków', RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS where RDB$OWNER_NAME = ? "
    "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'baza danych', MON$DATABASE_NAME from MON$DATABASE where MON$OWNER = ?",
           account, KeepName, &names);
    Select(s,
    "select RDB$RELATION_NAME, RDB$OBJECT_TYPE, RDB$PRIVILEGE, RDB$FIELD_NAME, RDB$GRANT_OPTION, RDB$USER, "
    "RDB$USER_TYPE from RDB$USER_PRIVILEGES where RDB$GRANTOR = ? and RDB$USER <> ?",
           account, KeepName, &names);
    const int count = names.count;
    FreeNames(&names);
    return count;
}

/* The copies of a listing's texts, kept until the listing is done with, as
   a client that shows the rows keeps them. */
typedef struct Kept {
    char **texts;
    size_t count, capacity;
} Kept;

/* Every column of a row copied out as text and kept. */
static void CopyRow(XSQLDA *out, void *arg)
{
    Kept *kept = arg;
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR *v = &out->sqlvar[i];
        /* NULL columns add nothing, so the number of texts is not rows times columns; the row
           count comes from Select. */
        if (*v->sqlind < 0)
            continue;
        const int type = v->sqltype & ~1;
        const char *data = v->sqldata;
        int length = v->sqllen;
        /* A VARCHAR carries its own length in its first two bytes, a CHAR is cut at its trailing
           spaces, and for other types one byte is kept. */
        if (type == SQL_VARYING) {
            length = (unsigned char)data[0] | ((unsigned char)data[1] << 8);
            data += 2;
        } else if (type == SQL_TEXT) {
            while (length > 0 && data[length - 1] == ' ')
                --length;
        } else {
            length = 1;
        }
        char *copy = malloc((size_t)length + 1);
        memcpy(copy, data, (size_t)length);
        copy[length] = 0;
        if (kept->count == kept->capacity) {
            kept->capacity = kept->capacity ? 2 * kept->capacity : 4096;
            kept->texts = realloc(kept->texts, kept->capacity * sizeof(char *));
        }
        kept->texts[kept->count++] = copy;
    }
}

/* Returns the number of accounts and puts the number of attribute rows in tags, which must not be
   NULL. Both listings share one Kept, so the texts of the first are still held while the second is
   read. */
int LeanListAccountsSql(LeanSession *s, int *tags)
{
    ISC_STATUS_ARRAY status;
    Kept kept = {0};
    const int accounts = Select(s,
                                "select SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME, SEC$ACTIVE, "
                                "SEC$ADMIN, SEC$PLUGIN from SEC$USERS",
                                NULL, CopyRow, &kept);
    *tags = Select(s, "select SEC$USER_NAME, SEC$KEY, SEC$VALUE, SEC$PLUGIN from SEC$USER_ATTRIBUTES", NULL, CopyRow,
                   &kept);
    /* The next listing sees what others committed meanwhile: the server
       reads the security database anew for a new transaction only (a
       retained one keeps the accounts it read). */
    isc_commit_transaction(status, &s->tr);
    Check(status);
    /* The commit has set the handle back to 0, as a new start requires; the session goes on with
       this transaction. */
    isc_start_transaction(status, &s->tr, 1, &s->db, 0, NULL);
    Check(status);
    for (size_t i = 0; i < kept.count; ++i)
        free(kept.texts[i]);
    free(kept.texts);
    return accounts;
}
