#include "accounts/SqlAccountSource.h"
#include "accounts/AccountStatements.h"
#include "server/Errors.h"
#include "server/TIBSecurityService.h"
#include <QHash>
#include <QSet>

std::unique_ptr<TSqlAccountSource> TSqlAccountSource::Open(const QString &database, const QStringList &params,
                                                           const QStringList &listed)
{
    std::unique_ptr<TSqlAccountSource> source(new TSqlAccountSource);
    source->database.DatabaseName = QStringLiteral("localhost:") + database;
    source->database.SetParams(params);
    source->database.Open();
    source->CheckServes(listed);
    return source;
}

QStringList TSqlAccountSource::AccountParams(const QStringList &params, const QString &loginUser)
{
    QStringList lines = params;
    if (loginUser != QLatin1String("SYSDBA"))
        lines << QStringLiteral("sql_role_name=RDB$ADMIN");
    return lines;
}

void TSqlAccountSource::CheckServes(const QStringList &listed)
{
    // A database with a security database of its own ("Self" or "Other")
    // would show and change another server's worth of accounts.
    query.SQL = QStringList{QStringLiteral("select MON$SEC_DATABASE from MON$DATABASE")};
    query.TrimPadding = true;
    query.Open();
    const QString security = query.Fields(0).AsString().trimmed();
    query.Close();
    transaction.Commit();
    if (security != QLatin1String("Default"))
        throw EIBError(QStringLiteral("Baza %1 ma własną bazę kont serwera (%2)").arg(database.DatabaseName, security));
    QSet<QString> names;
    for (const TAccount &a : ReadAccounts())
        names.insert(a.UserName);
    for (const QString &name : listed)
        if (!names.contains(name))
            throw EIBError(QStringLiteral("Baza %1 nie widzi konta %2, które serwer wymienia")
                               .arg(database.DatabaseName, name));
}

std::vector<TAccount> TSqlAccountSource::ReadAccounts()
{
    std::vector<TAccount> accounts;
    try {
        query.SQL = QStringList{QStringLiteral(
            "select SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME, SEC$ACTIVE, SEC$ADMIN, "
            "SEC$PLUGIN from SEC$USERS")};
        query.TrimPadding = true;
        query.Open();
        for (; !query.Eof(); query.Next()) {
            TAccount a;
            a.UserName = query.Fields(0).AsString();
            a.FirstName = query.Fields(1).AsString();
            a.MiddleName = query.Fields(2).AsString();
            a.LastName = query.Fields(3).AsString();
            // NULL is what an account made before the flag existed has: active.
            a.Active = query.Fields(4).IsNull() || query.Fields(4).Text() == QLatin1String("True");
            a.Admin = query.Fields(5).Text() == QLatin1String("True");
            a.Plugin = query.Fields(6).AsString();
            accounts.push_back(std::move(a));
        }
        query.Close();
        ReadTags(accounts);
        // The next reading sees what others committed meanwhile.
        transaction.Commit();
    } catch (...) {
        query.Close();
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
    return accounts;
}

void TSqlAccountSource::ReadTags(std::vector<TAccount> &accounts)
{
    QHash<QString, size_t> byName;
    for (size_t i = 0; i < accounts.size(); ++i)
        byName.insert(accounts[i].Plugin + QLatin1Char('\n') + accounts[i].UserName, i);
    query.SQL = QStringList{QStringLiteral("select SEC$USER_NAME, SEC$KEY, SEC$VALUE, SEC$PLUGIN from SEC$USER_ATTRIBUTES")};
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const auto found = byName.constFind(query.Fields(3).Text() + QLatin1Char('\n') + query.Fields(0).Text());
        if (found == byName.constEnd())
            continue;
        TAccount &a = accounts[*found];
        TAccountTag tag{query.Fields(1).AsString(), query.Fields(2).AsString()};
        // The IDs the service manager shows are tags of these names.
        if (tag.Key == QLatin1String("uid"))
            a.UserID = tag.Value.toInt();
        else if (tag.Key == QLatin1String("gid"))
            a.GroupID = tag.Value.toInt();
        a.Tags.push_back(std::move(tag));
    }
    query.Close();
}

void TSqlAccountSource::Run(const QString &sql)
{
    try {
        query.SQL = QStringList{sql};
        query.ExecSQL();
        transaction.Commit();
    } catch (...) {
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
}

void TSqlAccountSource::CheckName(const QString &name, bool forAdd) const
{
    const QString problem = forAdd            ? NewUserNameProblem(name)
                            : name.isEmpty() ? QStringLiteral("Nazwa użytkownika nie może być pusta")
                                             : QString();
    if (!problem.isEmpty())
        throw EIBError(problem);
}

void TSqlAccountSource::AddAccount(const TAccount &account, const QString &password)
{
    CheckName(account.UserName, true);
    Run(CreateUserStatement(account, password));
}

void TSqlAccountSource::ChangeAccount(const TAccount &before, const TAccount &after, const QString &password)
{
    const QString sql = AlterUserStatement(before, after, password);
    if (!sql.isEmpty())
        Run(sql);
}

void TSqlAccountSource::DeleteAccount(const TAccount &account)
{
    Run(DropUserStatement(account));
}
