// What the tests need from the private server: accounts, databases, a second
// connection to check what was committed.
#include "ServerFixtures.h"
#include "server/Errors.h"
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace fbtest {

// Takes its argument by value, so the caller's text stays as it was. Only spaces go: "AB  "
// becomes "AB", while a tab or line feed at the end stays.
QString WithoutTrailingBlanks(QString text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// An empty value counts as unset, and qFatal ends the process, so a caller never goes on with a
// blank password.
QString SysdbaPassword()
{
    const QByteArray value = qgetenv("KANDRELL_FB_PASSWORD");
    if (value.isEmpty())
        qFatal("KANDRELL_FB_PASSWORD is not set: run the tests through scripts/test.sh");
    return QString::fromUtf8(value);
}

// The "name=value" form is the one TIBSecurityService::Attach splits at the first '=', so a
// password may itself hold that sign.
QStringList SysdbaParams()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + SysdbaPassword()};
}

QString DatabaseDir()
{
    const QByteArray root = qgetenv("KANDRELL_FB_ROOT");
    if (root.isEmpty())
        qFatal("KANDRELL_FB_ROOT is not set: run the tests through scripts/test.sh");
    return QString::fromUtf8(root) + QStringLiteral("/db");
}

// The service comes back already attached: a refused login throws out of Attach, and the
// unique_ptr frees the object on the way. RoleName is left empty, so no role is asked for.
std::unique_ptr<TIBSecurityService> AttachService(const QString &user, const QString &password)
{
    auto service = std::make_unique<TIBSecurityService>();
    service->Params = QStringList{QStringLiteral("user_name=") + user, QStringLiteral("password=") + password};
    service->Attach();
    return service;
}

// Any database serves for SQL on the accounts; one is made for it.
QString AccountsDatabase()
{
    // Being a static local, the database is made on the first call and its path reused for the
    // rest of the process. If creation throws, the static stays unset and the next call tries
    // again.
    static const QString scratch = CreateDatabase(QStringLiteral("accounts-oracle.fdb"), {});
    return scratch;
}

std::vector<TUserInfo> ListUsers()
{
    // Read from the security database with SQL through isql-fb, not through
    // the service listing or the query layer that the program itself uses,
    // so a fault in either can show.
    const QList<QStringList> rows = IsqlRows(
        AccountsDatabase(),
        {QStringLiteral("u.SEC$USER_NAME"), QStringLiteral("u.SEC$FIRST_NAME"), QStringLiteral("u.SEC$MIDDLE_NAME"),
         QStringLiteral("u.SEC$LAST_NAME"),
         QStringLiteral("(select a.SEC$VALUE from SEC$USER_ATTRIBUTES a where a.SEC$USER_NAME = u.SEC$USER_NAME "
                        "and upper(a.SEC$KEY) = 'UID')"),
         QStringLiteral("(select a.SEC$VALUE from SEC$USER_ATTRIBUTES a where a.SEC$USER_NAME = u.SEC$USER_NAME "
                        "and upper(a.SEC$KEY) = 'GID')")},
        QStringLiteral("from SEC$USERS u"));
    std::vector<TUserInfo> users;
    for (const QStringList &f : rows) {
        // IsqlRows hands over NULL as the text "<null>"; here it becomes an empty string, as an
        // account without that name would show.
        auto text = [](const QString &value) { return value == QLatin1String("<null>") ? QString() : value; };
        TUserInfo u;
        u.UserName = f[0];
        u.FirstName = text(f[1]);
        u.MiddleName = text(f[2]);
        u.LastName = text(f[3]);
        // An account without a UID attribute gives an empty text, which toInt turns into 0, so a
        // missing ID and an ID of 0 look alike. The same holds for GID below.
        u.UserID = text(f[4]).trimmed().toInt();
        u.GroupID = text(f[5]).trimmed().toInt();
        users.push_back(u);
    }
    return users;
}

QStringList ListUserNames()
{
    QStringList names;
    for (const TUserInfo &u : ListUsers())
        names << u.UserName;
    return names;
}

// Unlike ListUserNames this leaves out inactive accounts; a NULL in SEC$ACTIVE counts as active.
// Sorting makes the result independent of the order in which the server returns rows.
QStringList ListedUserNames()
{
    QStringList names = IsqlColumn(AccountsDatabase(), QStringLiteral("SEC$USER_NAME"),
                                   QStringLiteral("from SEC$USERS where coalesce(SEC$ACTIVE, true)"));
    names.sort();
    return names;
}

// The pointer leads into the caller's vector: it is good only while that vector lives and is not
// changed, so a list from ListUsers must be kept in a variable first. Names match exactly, case
// included; null means no such account.
const TUserInfo *FindUser(const std::vector<TUserInfo> &users, const QString &name)
{
    for (const TUserInfo &u : users)
        if (u.UserName == name)
            return &u;
    return nullptr;
}

void DropUserIfExists(const QString &name)
{
    if (!ListUserNames().contains(name))
        return;
    // By SQL: the service manager would upper-case the name or cut it at a blank.
    Connection(AccountsDatabase()).Exec(QStringLiteral("drop user ") + Quoted(name));
}

void CreateUser(const QString &name, const QString &password)
{
    // The service manager stores "jan" as "JAN", so it is the upper-case account that could stand
    // in the way and must go before the add.
    DropUserIfExists(name.toUpper());
    auto service = AttachService();
    service->UserName = name;
    service->SetPassword(password);
    service->AddUser();
}

// Tries a real attachment to the service manager and lets it go at once. An Exception from either
// step reads as false, whatever its cause, so a server that is down looks like a refused password.
bool CanLogIn(const QString &name, const QString &password)
{
    try {
        AttachService(name, password)->Detach();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

QString CreateDatabase(const QString &fileName, const QStringList &statements, const QString &owner,
                       const QString &ownerPassword, const QString &ownerRole)
{
    return CreateDatabaseAt(DatabaseDir() + '/' + fileName, statements, owner, ownerPassword, ownerRole);
}

QString CreateDatabaseAt(const QString &path, const QStringList &statements, const QString &owner,
                         const QString &ownerPassword, const QString &ownerRole)
{
    // CREATE DATABASE refuses a file that already exists, so one left from an earlier run goes
    // first. The result is not looked at, since having nothing to remove is fine.
    QFile::remove(path);
    if (owner != QLatin1String("SYSDBA") && ownerRole.isEmpty()) {
        // An ordinary account creates a database only with the server's leave.
        const QString security = QString::fromLocal8Bit(qgetenv("KANDRELL_FB_ROOT")) + QStringLiteral("/security3.fdb");
        // Exec commits before it returns, so the right is in force by the time the owner's CREATE
        // DATABASE runs below. With an owner role given, this step is skipped and the role has to
        // carry the right.
        Connection(security).Exec(QStringLiteral("grant create database to user ") + Quoted(owner));
    }
    const QString role = ownerRole.isEmpty() ? QString() : QStringLiteral(" ROLE ") + ownerRole;
    // The role brings its own leading space, so an empty one leaves no gap in the statement. All
    // four values are filled in a single pass: a "%1" inside a password is not taken for a place
    // to fill.
    const QByteArray create = QStringLiteral("CREATE DATABASE 'localhost:%1' USER %2 PASSWORD %3%4 "
                                             "DEFAULT CHARACTER SET UTF8")
                                  .arg(path, SqlText(owner), SqlText(ownerPassword), role)
                                  .toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero because there is nothing to attach to yet; the call creates the
    // database and leaves its attachment in db. Length 0 means the text ends at its null byte, and
    // 3 is the SQL dialect, where double quotes delimit names.
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.constData(), 3, nullptr);
    CheckStatus(status);
    isc_detach_database(status, &db);
    CheckStatus(status);
    // The owner's attachment has ended; the statements run as SYSDBA, so what they create belongs
    // to SYSDBA and not to the owner. Each is committed by itself, so a later one can use a table
    // made by an earlier one, and the first failure throws with the file left in place.
    Connection c(path);
    for (const QString &sql : statements)
        c.Exec(sql);
    return path;
}

Connection::Connection(const QString &path)
{
    db.DatabaseName = QStringLiteral("localhost:") + path;
    db.SetParams(SysdbaParams());
    db.Open();
}

void Connection::Exec(const QString &sql)
{
    TIBTransaction tr(&db);
    TIBQuery q(&db, &tr);
    q.SQL = QStringList{sql};
    q.ExecSQL();
    // Closed while its transaction is still open; the commit below then ends the transaction. If
    // ExecSQL throws, the commit is never reached.
    q.Close();
    // A hard commit: account statements (CREATE/DROP USER) take effect only then.
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, tr.Handle());
    CheckStatus(status);
}

QStringList Connection::Column(const QString &sql, const QString &param)
{
    TIBTransaction tr(&db); // a fresh snapshot sees what others committed since
    TIBQuery q(&db, &tr);
    q.SQL = QStringList{sql};
    // A null QString means the statement has no parameter, while an empty but non-null one is
    // bound as an empty value to :p.
    if (!param.isNull())
        q.ParamByName(QStringLiteral("p")).SetAsString(param);
    q.Open();
    QStringList values;
    while (!q.Eof()) {
        QStringList fields;
        for (int i = 0; i < q.FieldCount(); ++i)
            fields << WithoutTrailingBlanks(q.Fields(i).AsString());
        // A row of several columns becomes one string: the fields "T" and "5" give "T:5".
        values << fields.join(':');
        q.Next();
    }
    return values;
}

// The reverse of UnquotedName: a"b becomes "a""b". The copy is needed because replace changes the
// string it is called on.
QString Quoted(const QString &name)
{
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

// Makes an SQL string literal with its apostrophes doubled: O'Neil becomes 'O''Neil'.
QString SqlText(const QString &value)
{
    return '\'' + QString(value).replace('\'', QStringLiteral("''")) + '\'';
}

namespace {

// SYSDBA's credentials, and a UTF-8 locale whatever the desktop's: the text
// isql-fb reads is UTF-8, and in the C locale its line editor drops every
// byte beyond ASCII.
QProcessEnvironment IsqlEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The Firebird client takes the login from these two variables, so isql-fb needs no user or
    // password among its arguments.
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    environment.insert(QStringLiteral("ISC_PASSWORD"), SysdbaPassword());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

} // namespace

QList<QStringList> IsqlRows(const QString &path, const QStringList &columns, const QString &fromWhere)
{
    // Each value on one line: trailing padding dropped, backslashes, line
    // feeds and carriage returns escaped, NULL as <null>; fields split by
    // unit separators; every row marked with '#' to tell it from isql's own
    // output.
    QStringList encoded;
    // The innermost replace doubles backslashes before line feeds and carriage returns turn into
    // \n and \r; in the other order the backslashes of those marks would be doubled too. A value
    // that does not fit 300 characters makes the query fail instead of arriving cut.
    for (const QString &column : columns)
        encoded << QStringLiteral("coalesce(replace(replace(replace(trim(trailing from cast(%1 as varchar(300))), "
                                  "'\\', '\\\\'), ascii_char(10), '\\n'), ascii_char(13), '\\r'), '<null>')")
                       .arg(column);
    const QString sql = QStringLiteral("set heading off;\nselect '#' || ") +
                        encoded.join(QStringLiteral(" || ascii_char(31) || ")) + ' ' + fromWhere + QStringLiteral(";\n");
    QProcess isql;
    isql.setProcessEnvironment(IsqlEnvironment());
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("localhost:") + path});
    QList<QStringList> rows;
    if (!isql.waitForStarted()) {
        rows << QStringList{QStringLiteral("isql-fb did not start")};
        return rows;
    }
    isql.write(sql.toUtf8());
    // End of input is what makes isql-fb leave once it has run the query; with the channel open it
    // would wait for more.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    const QString errors = QString::fromUtf8(isql.readAllStandardError()).trimmed();
    // Both signs are checked because, without -bail, isql-fb can go on after a failed statement,
    // so the exit code alone does not tell.
    if (!errors.isEmpty() || isql.exitCode() != 0) {
        // Shows in any comparison that uses the rows.
        rows << QStringList{QStringLiteral("isql-fb failed: ") + errors};
        return rows;
    }
    for (const QString &line : QString::fromUtf8(isql.readAllStandardOutput()).split('\n')) {
        // Line feeds inside values are escaped, so a record always fits one line and a value
        // cannot start a line of its own with '#'.
        if (!line.startsWith('#'))
            continue;
        QStringList fields;
        // The blanks cut here are isql's padding of the line, since SQL has already trimmed each
        // value. Splitting keeps empty fields, so "JAN", separator, "Jan", separator gives three
        // fields with the last one empty.
        for (const QString &field : WithoutTrailingBlanks(line.mid(1)).split(QChar(31))) {
            QString value;
            for (qsizetype i = 0; i < field.size(); ++i) {
                // Reads an escape as a pair and steps over both characters, so \\n gives a
                // backslash and an n, not a line feed. A single backslash at the very end stays as
                // it is.
                if (field[i] == '\\' && i + 1 < field.size()) {
                    const QChar next = field[++i];
                    value += next == 'n' ? QChar('\n') : next == 'r' ? QChar('\r') : next;
                } else {
                    value += field[i];
                }
            }
            fields << value;
        }
        rows << fields;
    }
    return rows;
}

QStringList IsqlColumn(const QString &path, const QString &column, const QString &fromWhere)
{
    QStringList values;
    for (const QStringList &row : IsqlRows(path, {column}, fromWhere))
        values << row.join('|');
    return values;
}

// Privileges splits these records at '|' and picks fields by position, so the order of the columns
// here must change together with the indexes there.
QStringList PrivilegeRecords(const QString &path, const QString &user)
{
    QStringList rows;
    for (const QStringList &fields :
         IsqlRows(path,
                  {QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("RDB$PRIVILEGE"), QStringLiteral("RDB$GRANT_OPTION"),
                   QStringLiteral("RDB$FIELD_NAME"), QStringLiteral("RDB$GRANTOR"), QStringLiteral("RDB$USER_TYPE"),
                   QStringLiteral("RDB$OBJECT_TYPE")},
                  QStringLiteral("from RDB$USER_PRIVILEGES where RDB$USER = ") + SqlText(user)))
        rows << fields.join('|');
    rows.sort();
    return rows;
}

// The grantee comes first in each record, so sorting brings the records of one grantee together.
QStringList AllGranteeRecords(const QString &path)
{
    QStringList rows;
    for (const QStringList &fields :
         IsqlRows(path,
                  {QStringLiteral("RDB$USER"), QStringLiteral("RDB$USER_TYPE"), QStringLiteral("RDB$RELATION_NAME"),
                   QStringLiteral("RDB$OBJECT_TYPE"), QStringLiteral("RDB$PRIVILEGE"), QStringLiteral("RDB$FIELD_NAME"),
                   QStringLiteral("RDB$GRANT_OPTION"), QStringLiteral("RDB$GRANTOR")},
                  QStringLiteral("from RDB$USER_PRIVILEGES where RDB$USER_TYPE in (1, 2, 5, 8, 13, 15, 18)")))
        rows << fields.join('|');
    rows.sort();
    return rows;
}

// With -bail the script stops at its first error, and the merged channels put the message among
// the output it belongs to. exitCode stays -1 unless isql-fb ran to its end; the returned text
// then says why.
QByteArray RunIsqlScript(const QString &path, const QByteArray &script, int *exitCode)
{
    QProcess isql;
    isql.setProcessEnvironment(IsqlEnvironment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                           QStringLiteral("-bail"), QStringLiteral("localhost:") + path});
    *exitCode = -1;
    if (!isql.waitForStarted())
        return "isql-fb did not start";
    isql.write(script);
    isql.closeWriteChannel();
    // Returning here destroys the QProcess, which kills an isql-fb that is still running.
    if (!isql.waitForFinished(120000))
        return "isql-fb did not finish";
    *exitCode = isql.exitCode();
    return isql.readAll();
}

QByteArray RunIsqlFileInCLocale(const QString &path, const QString &file, int *exitCode)
{
    QProcess isql;
    QProcessEnvironment environment = IsqlEnvironment();
    // Replaces the UTF-8 locale that IsqlEnvironment has just set. No -ch is passed either, so a
    // connection character set has to come from the file itself.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-i"), file,
                                           QStringLiteral("localhost:") + path});
    *exitCode = -1;
    if (!isql.waitForStarted())
        return "isql-fb did not start";
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000))
        return "isql-fb did not finish";
    *exitCode = isql.exitCode();
    return isql.readAll();
}

// Turns each record into a short text that grows only where it differs from the plain case:
// relation T, privilege U, grant option 1, field NAME, grantor JAN and user type 8 give
// "T:U1(NAME) by JAN". The object type, the seventh field, is not shown.
QStringList Privileges(const QString &path, const QString &user)
{
    QStringList rows;
    for (const QString &record : PrivilegeRecords(path, user)) {
        const QStringList f = record.split('|');
        // Whole-table grants to the user by SYSDBA read "T:S0"; anything
        // else says what differs.
        QString row = f[0] + ':' + f[1] + f[2];
        if (f[3] != QLatin1String("<null>"))
            row += QStringLiteral("(") + f[3] + ')';
        if (f[4] != QLatin1String("SYSDBA"))
            row += QStringLiteral(" by ") + f[4];
        if (f[5] != QLatin1String("8"))
            row += QStringLiteral(" grantee type ") + f[5];
        rows << row;
    }
    rows.sort();
    return rows;
}

// Deleting a row of MON$ATTACHMENTS makes the server end that attachment. The condition spares
// only the connection running the statement, so any other one the test holds to this database is
// cut as well.
void CutOtherAttachments(const QString &path)
{
    Connection(path).Exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
}

namespace {

QString ServerRoot()
{
    const QByteArray root = qgetenv("KANDRELL_FB_ROOT");
    if (root.isEmpty())
        qFatal("KANDRELL_FB_ROOT is not set: run the tests through scripts/test.sh");
    return QString::fromLocal8Bit(root);
}

// Asks by connecting to the loopback address and closing at once. A socket that cannot be made
// counts as not listening.
bool PortListens()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(qEnvironmentVariableIntValue("KANDRELL_FB_PORT")));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listens = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

} // namespace

void StopServer()
{
    QFile file(ServerRoot() + QStringLiteral("/server.pid"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no server.pid in the private server's folder");
    const pid_t pid = static_cast<pid_t>(file.readAll().trimmed().toLong());
    // Unreadable text converts to 0, and kill with 0 or a negative number would signal a whole
    // group of processes, so such a number is refused before the signal is sent.
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        qFatal("the private server could not be stopped");
    // Signal 0 delivers nothing and only tells whether the process exists. The server has 100
    // times 100 ms, about 10 seconds, to shut down in order before SIGKILL.
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(100);
    if (::kill(pid, 0) == 0)
        ::kill(pid, SIGKILL);
    // Waits up to about 5 seconds more for the port to fall silent, so that a test which goes on
    // sees a server that no longer answers.
    for (int i = 0; i < 50 && PortListens(); ++i)
        QThread::msleep(100);
}

void StartServerAgain()
{
    // Same folder, same configuration and port: clients find it where it was.
    qint64 pid = 0;
    QProcess server;
    server.setProgram(QStringLiteral("/usr/sbin/firebird"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), ServerRoot());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), ServerRoot() + QStringLiteral("/lock"));
    server.setProcessEnvironment(environment);
    server.setStandardOutputFile(ServerRoot() + QStringLiteral("/server-again.log"));
    // Standard output opens the same log anew; the error stream has to append, or it would
    // truncate what the other wrote.
    server.setStandardErrorFile(ServerRoot() + QStringLiteral("/server-again.log"), QIODevice::Append);
    // Started detached, the server outlives this QProcess object, whose destructor would otherwise
    // kill it.
    if (!server.startDetached(&pid))
        qFatal("the private server could not be started again");
    QFile file(ServerRoot() + QStringLiteral("/server.pid"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("server.pid could not be written");
    // The new process number replaces the old one, so that StopServer can find this server next
    // time.
    file.write(QByteArray::number(pid) + '\n');
    file.close();
    // The process exists before it accepts connections, so the return waits, for about 10 seconds
    // at most, until the port answers and a caller can connect straight away.
    for (int i = 0; i < 100 && !PortListens(); ++i)
        QThread::msleep(100);
    if (!PortListens())
        qFatal("the private server did not listen again");
}

} // namespace fbtest
