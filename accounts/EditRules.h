#pragma once
// What the account editor refuses before anything is sent, apart from any
// widget: a password the login could never type, a name the server would not
// keep as typed, and a change that would lock the administrator out.
#include <QString>

// Why `password` could never be used to log in here (empty when it could):
// the login dialog drops blanks and control characters at either end.
QString PasswordProblem(const QString &password);

// The name a new account typed as `typed` gets on the server, or empty with
// the reason in `problem`. SQL (`exactNames`) takes a name in double quotes
// exactly, as CREATE USER "jan" does, inner quotes doubled; a name without
// them the server upper-cases (ASCII letters). The service manager drops the
// quotes and upper-cases all the same, so there quotes are refused.
QString NewAccountName(const QString &typed, bool exactNames, QString *problem);

// Which flags of `account` the editor must keep as they are for `login`:
// SYSDBA deactivated, or the login's own account deactivated or stripped of
// its admin flag, could no longer log in or manage the server.
struct TLockedFlags {
    bool Active = false;
    bool Admin = false;
    QString Why; // the hint shown beside the boxes
};
TLockedFlags LockedFlags(const QString &account, const QString &login);
