#pragma once
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include "server/TIBSecurityService.h"
#include <QString>
#include <QList>
#include <QStringList>
#include <memory>

// The private server the test scripts started (see scripts/fbserver.sh).
namespace fbtest {

QString SysdbaPassword();
QString WithoutTrailingBlanks(QString text);
QStringList SysdbaParams();
// A folder the private server can write databases into.
QString DatabaseDir();

// A service attachment as SYSDBA, for checking what the server holds.
std::unique_ptr<TIBSecurityService> AttachService(const QString &user = QStringLiteral("SYSDBA"),
                                                  const QString &password = SysdbaPassword());
QStringList ListUserNames();
// What the service manager lists, and so the main window without an account
// database: every name of SEC$USERS but the inactive accounts', read through
// isql-fb, sorted.
QStringList ListedUserNames();
const TUserInfo *FindUser(const std::vector<TUserInfo> &users, const QString &name);
std::vector<TUserInfo> ListUsers();
void DropUserIfExists(const QString &name);
void CreateUser(const QString &name, const QString &password);
bool CanLogIn(const QString &name, const QString &password);

// Any database, for SQL on the accounts (CREATE USER and the like) as SYSDBA.
QString AccountsDatabase();

// Creates (replacing) a database file and runs each statement as SYSDBA,
// committing after each. `owner`, when not SYSDBA, creates the database and
// so owns it: attached with `ownerRole` when given (RDB$ADMIN, for a server
// admin made with CREATE USER … GRANT ADMIN ROLE), else allowed to by a grant
// in the security database.
QString CreateDatabase(const QString &fileName, const QStringList &statements,
                       const QString &owner = QStringLiteral("SYSDBA"), const QString &ownerPassword = SysdbaPassword(),
                       const QString &ownerRole = QString());
// The same at a full path the server can write to.
QString CreateDatabaseAt(const QString &path, const QStringList &statements,
                         const QString &owner = QStringLiteral("SYSDBA"),
                         const QString &ownerPassword = SysdbaPassword(), const QString &ownerRole = QString());

// A second, independent connection for checking committed state.
struct Connection {
    explicit Connection(const QString &path);
    QStringList Column(const QString &sql, const QString &param = QString());
    void Exec(const QString &sql);
    TIBDatabase db;
};

// The tests' own quoting, shared with nothing in the program: a delimited
// identifier, and a string literal.
QString Quoted(const QString &name);
QString SqlText(const QString &value);

// Rows of `select <columns> <fromWhere>` read through isql-fb, a reader that
// shares nothing with the program: each value without trailing blanks, NULL
// as <null>. A failure comes back as a single row naming it.
QList<QStringList> IsqlRows(const QString &path, const QStringList &columns, const QString &fromWhere);
// One column of such rows.
QStringList IsqlColumn(const QString &path, const QString &column, const QString &fromWhere);

// Every record of RDB$USER_PRIVILEGES whose grantee is named `user`, read
// through isql-fb, as "RELATION|PRIVILEGE|GRANT_OPTION|FIELD|GRANTOR|USER_TYPE|
// OBJECT_TYPE" (NULL as <null>, trailing blanks dropped), sorted.
QStringList PrivilegeRecords(const QString &path, const QString &user);
// The same records, short: "TABLE:S0" for a whole-table user grant by SYSDBA,
// with "(FIELD)", " by GRANTOR" and " grantee type N" added where they differ.
QStringList Privileges(const QString &path, const QString &user);

// Every column of every record of RDB$USER_PRIVILEGES whose grantee is a
// user, a role, PUBLIC or code (user types 1, 2, 5, 8, 13, 15, 18), read through isql-fb as
// "USER|USER_TYPE|RELATION|OBJECT_TYPE|PRIVILEGE|FIELD|GRANT_OPTION|GRANTOR", sorted.
QStringList AllGranteeRecords(const QString &path);
// Runs `script` through isql-fb -bail as SYSDBA on `path`; returns what it
// printed, with its exit code in `exitCode`.
QByteArray RunIsqlScript(const QString &path, const QByteArray &script, int *exitCode);
// Runs the script `file` as its own first lines say (isql-fb -i file), in the
// C locale and with no character set given on the command line.
QByteArray RunIsqlFileInCLocale(const QString &path, const QString &file, int *exitCode);

// Cuts every other attachment to the database, as a dying server would.
void CutOtherAttachments(const QString &path);

// Stops the private server outright, and starts it again on the same port.
void StopServer();
void StartServerAgain();

} // namespace fbtest
