/*
 * Keeps one attachment to a database and does all account work through it in SQL. Open attaches
 * and checks the database before anyone gets the source. After that each reading or statement runs
 * through InTransaction, which commits it at once and, when the connection was lost, attaches
 * again and repeats it a single time. The query and the account reader share one transaction, so
 * no work may leave it open.
 */
#include "accounts/SqlAccountSource.h"
#include "accounts/AccountStatements.h"
#include "server/Errors.h"
#include "server/TIBSecurityService.h"

std::unique_ptr<TSqlAccountSource> TSqlAccountSource::Open(const QString &database, const QStringList &params,
                                                           const QStringList &listed)
{
    // Owned from the start, so a failure in Attach or CheckServes destroys the half-ready source.
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<TSqlAccountSource> source(new TSqlAccountSource);
    source->database.DatabaseName = QStringLiteral("localhost:") + database;
    source->loginParams = params;
    source->Attach();
    source->CheckServes(listed);
    return source;
}

void TSqlAccountSource::Attach()
{
    // Taken from loginParams at each attaching, so a password changed through SetLoginParams is
    // used when a lost connection is made again.
    database.SetParams(loginParams);
    database.Open();
    try {
        currentUser = reader.SecurityAndUser().value(1);
        query.SQL = QStringList{QStringLiteral(
            "select MON$AUTH_METHOD from MON$ATTACHMENTS where MON$ATTACHMENT_ID = CURRENT_CONNECTION")};
        query.Open();
        authMethod = query.Fields(0).AsString().trimmed();
        query.Close();
        // Ends the transaction these two lookups used, so the first real work begins with one of
        // its own.
        transaction.Commit();
    } catch (...) {
        // An attachment that could not tell its user or method is not left open behind the error.
        database.Close();
        throw;
    }
}

QString TSqlAccountSource::AdminRole(const QString &loginUser)
{
    return loginUser == QLatin1String("SYSDBA") ? QString() : QStringLiteral("RDB$ADMIN");
}

QStringList TSqlAccountSource::AccountParams(const QStringList &params, const QString &loginUser)
{
    QStringList lines = params;
    const QString role = AdminRole(loginUser);
    // Login JAN gets the added line sql_role_name=RDB$ADMIN; for SYSDBA the lines come back
    // unchanged.
    if (!role.isEmpty())
        lines << QStringLiteral("sql_role_name=") + role;
    return lines;
}

template <class Work> void TSqlAccountSource::InTransaction(const Work &work)
{
    // `work` may run twice, so it must be repeatable from its beginning. Attempt 0 may end in a
    // new attachment; attempt 1 either succeeds or throws.
    for (int attempt = 0;; ++attempt) {
        try {
            work();
            transaction.Commit();
            return;
        } catch (const EIBError &e) {
            if (!e.ConnectionLost || attempt > 0) {
                // Rolled back only while the server can still be reached; on a lost connection the
                // call could not get through.
                if (transaction.InTransaction() && database.Connected() && !e.ConnectionLost)
                    transaction.Rollback();
                throw;
            }
        } catch (...) {
            if (transaction.InTransaction())
                transaction.Rollback();
            throw;
        }
        database.Abandon();
        try {
            Attach();
        } catch (EIBError &e) {
            // Not there again: whoever called hears of a lost attachment.
            e.ConnectionLost = true;
            // The error was caught by reference, so the object thrown on carries the mark just
            // set.
            throw;
        }
    }
}

void TSqlAccountSource::CheckServes(const QStringList &listed)
{
    std::vector<TAccount> seen;
    QString problem;
    try {
        // A database that does not serve is reported as text, not as an exception, so the
        // transaction is committed first and the reason thrown afterwards.
        problem = reader.ReadWholeList(listed, seen);
        transaction.Commit();
    } catch (...) {
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
    if (!problem.isEmpty())
        throw EIBError(problem);
    partial.clear();
}

void TSqlAccountSource::ReadAccounts(std::vector<TAccount> &accounts)
{
    // Committed, so that the next reading sees what others committed meanwhile.
    InTransaction([&] { reader.ReadAccounts(accounts); });
    // The login's rights may have changed since the last reading (its own
    // admin flag taken away): judged on what this reading holds.
    QStringList names;
    for (const TAccount &a : accounts)
        names << a.UserName;
    // Compared with the user name the server reported on attaching, not with the login as typed.
    partial = SeesEveryAccount(currentUser, names) ? QString() : PartialListReason(currentUser);
}

void TSqlAccountSource::Run(const QString &sql)
{
    InTransaction([&] {
        query.SQL = QStringList{sql};
        query.ExecSQL();
    });
}

void TSqlAccountSource::CheckName(const QString &name, bool forAdd) const
{
    // The full rules for a name apply only to an add; for an existing account it is enough that
    // the name is not empty.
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
    // An empty statement means that nothing differs, and then no transaction is started.
    if (!sql.isEmpty())
        Run(sql);
}

void TSqlAccountSource::DeleteAccount(const TAccount &account)
{
    Run(DropUserStatement(account));
}
