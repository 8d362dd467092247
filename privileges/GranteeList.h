#pragma once
// The grantee list of the privileges window without a widget: who is listed,
// in which order, under which kind, and how each row is named, tagged and
// spoken. Every kind's statements name it through GranteeClause.
#include "accounts/TAccount.h"
#include <QString>
#include <QStringList>
#include <vector>

// The kinds of grantee, in the order the list shows them: the server's
// accounts, the database's roles, PUBLIC, the database's code (procedures,
// functions, packages, triggers, views), then names that hold privileges but
// have no account (left over after a deleted one where every account is
// seen, unknown where the login sees only some of them).
enum class TGranteeKind { Account, Role, Public, Procedure, Function, Package, Trigger, View, Leftover, Unknown };

struct TGrantee {
    QString Name;
    TGranteeKind Kind = TGranteeKind::Account;
    // A grantee of code whose object the database no longer has: its
    // records stay until revoked.
    bool Gone = false;
    // RDB$USER_TYPE of its records and the kind its statements name.
    int Type() const;
    bool IsCode() const;
    bool operator==(const TGrantee &o) const { return Name == o.Name && Kind == o.Kind && Gone == o.Gone; }
};

// The kind of code grantee of an RDB$USER_TYPE (1, 2, 5, 15, 18); Account for any other.
TGranteeKind CodeGranteeKind(int userType);
// "procedura", "rola", "konto"…: what a grantee is, in words.
QString GranteeKindWord(TGranteeKind kind);
// "procedura P_RAPORT": the row as a screen reader says it; an account by its name alone.
QString GranteeSpoken(const TGrantee &grantee);
// The short tag drawn at the right of its row ("R", "proc"…); empty for an account.
QString GranteeTag(const TGrantee &grantee);
// Firebird 3 refuses WITH GRANT OPTION to procedures, functions, packages,
// triggers and views ("Using GRANT OPTION on procedures not allowed").
bool TakesGrantOption(const TGrantee &grantee);
// Firebird 3 gives roles to accounts and PUBLIC only ("GRANT R TO PROCEDURE P" is a syntax error).
bool TakesRoles(const TGrantee &grantee);
// Every record it holds may be taken at once: a name without an account,
// and any code grantee whose object exists (the server names no other in a
// REVOKE). Never PUBLIC: that would take the system tables from everyone.
bool RevokesEverything(const TGrantee &grantee);

// One name that can be a code grantee: an object of the database (Exists),
// or a name its records still give.
struct TCodeGrantee {
    QString Name;
    int Type = 0; // RDB$USER_TYPE
    bool Exists = true;
};

// The rows after the accounts: the database's roles (RDB$ADMIN, which holds
// every right already, left out), PUBLIC, its code by kind (procedures,
// functions, packages, triggers, views), the code whose object is gone, and
// last the names without an account, each kind sorted. Names without an
// account are Unknown, not Leftover, unless `accounts` is every account.
std::vector<TGrantee> ExtraGrantees(const QStringList &roles, const QStringList &granteeNames,
                                    const QStringList &accounts, bool accountsWhole = true,
                                    const std::vector<TCodeGrantee> &code = {}, bool withPublic = false);

// Names that hold privileges as users but have no account among `accounts`;
// PUBLIC is everyone's, never left over. Sorted, each once.
QStringList LeftoverGrantees(const QStringList &granteeNames, const QStringList &accounts);

// The rows of the grantee list, row 1 first: the accounts (one blank row
// when there are none), then the database's rows.
class TGranteeList {
public:
    TGranteeList() = default;
    // It may point at its own accounts: never copied.
    TGranteeList(const TGranteeList &) = delete;
    TGranteeList &operator=(const TGranteeList &) = delete;
    // The accounts as rows, kept here.
    void SetAccounts(std::vector<TAccount> list);
    // The accounts as rows, shown where they are (thousands of them, the
    // main window's): `list` must outlive the rows or the next call.
    void ShowAccounts(const std::vector<TAccount> &list);
    void SetExtra(std::vector<TGrantee> rows) { extra = std::move(rows); }
    void ClearExtra() { extra.clear(); }
    const std::vector<TAccount> &Accounts() const { return *accounts; }
    QStringList AccountNames() const;
    // The rows that are accounts, the blank one included.
    int AccountRows() const { return accounts->empty() ? 1 : static_cast<int>(accounts->size()); }
    int Count() const { return AccountRows() + static_cast<int>(extra.size()); }
    // Row from 1; none outside the list.
    TGrantee Grantee(int row) const;
    const TAccount *Account(int row) const;
    // The row of `grantee`, 0 when it is not listed.
    int Find(const TGrantee &grantee) const;
    // What the row's name shows, in row order.
    QStringList Names() const;
    // What row `row` shows (from 1); empty outside the list and for the
    // blank row of no accounts.
    const QString &Name(int row) const;
    // What the row's hint says beyond its name: its kind and what that means;
    // `inactiveUnseen`: a name without an account may be an inactive one.
    QString Hint(int row, bool inactiveUnseen) const;
    // How a row is drawn.
    enum class TLook { Plain, Marked, Faded, Inactive, Role, Code };
    TLook Look(int row) const;

private:
    std::vector<TAccount> own;
    const std::vector<TAccount> *accounts = &own;
    std::vector<TGrantee> extra;
};
