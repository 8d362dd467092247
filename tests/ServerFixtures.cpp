// What the tests need from the private server: accounts, databases, a second
// connection to check what was committed.
#include "ServerFixtures.h"
#include "privileges/PrivilegeRules.h"
#include "server/Errors.h"
#include <QFile>

namespace fbtest {

QString WithoutTrailingBlanks(QString text)
{
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

QString SysdbaPassword()
{
    const QByteArray value = qgetenv("KANDRELL_FB_PASSWORD");
    if (value.isEmpty())
        qFatal("KANDRELL_FB_PASSWORD is not set: run the tests through scripts/test.sh");
    return QString::fromUtf8(value);
}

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
    static const QString scratch = CreateDatabase(QStringLiteral("accounts-oracle.fdb"), {});
    return scratch;
}

std::vector<TUserInfo> ListUsers()
{
    // Read from the security database with SQL, not through the service
    // listing that the program itself uses, so a fault there can show.
    // A fresh attachment each time: one that created accounts has been seen
    // to fail reading SEC$USERS.
    Connection c(AccountsDatabase());
    TIBTransaction tr(&c.db);
    TIBQuery q(&c.db, &tr);
    q.SQL = QStringList{QStringLiteral(
        "select u.SEC$USER_NAME, u.SEC$FIRST_NAME, u.SEC$MIDDLE_NAME, u.SEC$LAST_NAME, "
        "(select a.SEC$VALUE from SEC$USER_ATTRIBUTES a where a.SEC$USER_NAME = u.SEC$USER_NAME "
        " and upper(a.SEC$KEY) = 'UID'), "
        "(select a.SEC$VALUE from SEC$USER_ATTRIBUTES a where a.SEC$USER_NAME = u.SEC$USER_NAME "
        " and upper(a.SEC$KEY) = 'GID') "
        "from SEC$USERS u")};
    q.Open();
    std::vector<TUserInfo> users;
    while (!q.Eof()) {
        TUserInfo u;
        u.UserName = WithoutTrailingBlanks(q.Fields(0).AsString());
        u.FirstName = WithoutTrailingBlanks(q.Fields(1).AsString());
        u.MiddleName = WithoutTrailingBlanks(q.Fields(2).AsString());
        u.LastName = WithoutTrailingBlanks(q.Fields(3).AsString());
        u.UserID = q.Fields(4).AsString().trimmed().toInt();
        u.GroupID = q.Fields(5).AsString().trimmed().toInt();
        users.push_back(u);
        q.Next();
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
    Connection(AccountsDatabase()).Exec(QStringLiteral("drop user ") + QuoteIdentifier(name));
}

void CreateUser(const QString &name, const QString &password)
{
    DropUserIfExists(name.toUpper());
    auto service = AttachService();
    service->UserName = name;
    service->SetPassword(password);
    service->AddUser();
}

bool CanLogIn(const QString &name, const QString &password)
{
    try {
        AttachService(name, password)->Detach();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

QString CreateDatabase(const QString &fileName, const QStringList &statements)
{
    return CreateDatabaseAt(DatabaseDir() + '/' + fileName, statements);
}

QString CreateDatabaseAt(const QString &path, const QStringList &statements)
{
    QFile::remove(path);
    const QByteArray create = QStringLiteral("CREATE DATABASE 'localhost:%1' USER 'SYSDBA' PASSWORD '%2' "
                                             "DEFAULT CHARACTER SET UTF8")
                                  .arg(path, SysdbaPassword())
                                  .toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &db, &tr, 0, create.constData(), 3, nullptr);
    CheckStatus(status);
    isc_detach_database(status, &db);
    CheckStatus(status);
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
    if (!param.isNull())
        q.ParamByName(QStringLiteral("p")).SetAsString(param);
    q.Open();
    QStringList values;
    while (!q.Eof()) {
        QStringList fields;
        for (int i = 0; i < q.FieldCount(); ++i)
            fields << WithoutTrailingBlanks(q.Fields(i).AsString());
        values << fields.join(':');
        q.Next();
    }
    return values;
}

QStringList PrivilegeRecords(const QString &path, const QString &user)
{
    Connection c(path);
    TIBTransaction tr(&c.db);
    TIBQuery q(&c.db, &tr);
    q.SQL = QStringList{QStringLiteral(
        "select RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$FIELD_NAME, RDB$GRANTOR, "
        "RDB$USER_TYPE, RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES where RDB$USER = :p")};
    q.ParamByName(QStringLiteral("p")).SetAsString(user);
    q.Open();
    QStringList rows;
    while (!q.Eof()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : WithoutTrailingBlanks(q.Fields(i).AsString()));
        rows << fields.join('|');
        q.Next();
    }
    rows.sort();
    return rows;
}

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

void CutOtherAttachments(const QString &path)
{
    Connection(path).Exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
}

} // namespace fbtest
