/*
 * Reads and changes accounts in SQL over a database attachment of its own. Open creates the
 * object, attaches and checks the list of accounts before it hands anything out. After that, each
 * reading and each statement is committed or rolled back before its method returns, so no
 * transaction stays open between calls.
 */
#include "accounts/SqlAccountSource.h"
#include "accounts/AccountStatements.h"
#include "server/Errors.h"
#include "server/TIBSecurityService.h"

std::unique_ptr<TSqlAccountSource> TSqlAccountSource::Open(const QString &database, const QStringList &params,
                                                           const QStringList &listed)
{
    // The constructor is private, so std::make_unique could not call it. If a later step throws,
    // the unique_ptr destroys the half-opened source.
    std::unique_ptr<TSqlAccountSource> source(new TSqlAccountSource);
    // With the prefix, the path is resolved by the server on this machine; AccountDatabase()
    // returns the name with the prefix.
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
    std::vector<TAccount> seen;
    QString problem;
    try {
        problem = reader.ReadWholeList(listed, seen);
        transaction.Commit();
    } catch (...) {
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
    // The problem is thrown only after the commit, so a refused database is left with no open
    // transaction.
    if (!problem.isEmpty())
        throw EIBError(problem);
}

void TSqlAccountSource::ReadAccounts(std::vector<TAccount> &accounts)
{
    try {
        reader.ReadAccounts(accounts);
        // The next reading sees what others committed meanwhile.
        transaction.Commit();
    } catch (...) {
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
}

void TSqlAccountSource::Run(const QString &sql)
{
    try {
        query.SQL = QStringList{sql};
        query.ExecSQL();
        transaction.Commit();
    } catch (...) {
        // The failure may have come before a transaction was started, or after it ended, so there
        // may be nothing to roll back.
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
}

// A new name must meet the full rules, while an existing one only has to be non-empty.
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
    // With no difference there is no statement, and the server is not contacted.
    if (!sql.isEmpty())
        Run(sql);
}

void TSqlAccountSource::DeleteAccount(const TAccount &account)
{
    Run(DropUserStatement(account));
}
