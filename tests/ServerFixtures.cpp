// What the tests need from the private server: accounts, databases, a second
// connection to check what was committed.
#include "ServerFixtures.h"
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

std::vector<TUserInfo> ListUsers()
{
    auto service = AttachService();
    service->DisplayUsers();
    std::vector<TUserInfo> users;
    for (int i = 0; i < service->UserInfoCount(); ++i)
        users.push_back(service->UserInfo(i));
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
    auto service = AttachService();
    service->UserName = name;
    service->DeleteUser();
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

QStringList Privileges(const QString &path, const QString &user)
{
    Connection c(path);
    // Only trailing blanks are padding; a leading blank is part of a name.
    QStringList rows = c.Column(QStringLiteral("select distinct trim(trailing from RDB$RELATION_NAME), trim(RDB$PRIVILEGE) || "
                                               "RDB$GRANT_OPTION from RDB$USER_PRIVILEGES where RDB$USER = :p and "
                                               "RDB$RELATION_NAME not like 'RDB$%' and RDB$PRIVILEGE in "
                                               "('S','I','U','D','R')"),
                                user);
    rows.sort();
    return rows;
}

void CutOtherAttachments(const QString &path)
{
    Connection(path).Exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
}

} // namespace fbtest
