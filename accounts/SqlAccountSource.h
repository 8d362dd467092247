#pragma once
#include "accounts/AccountReader.h"
#include "accounts/TAccountSource.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include <QStringList>
#include <memory>

// The accounts as the security database keeps them, read and changed in
// SQL through an attachment to any database that uses it: inactive ones,
// the admin flag, tags, the user manager, names exactly as stored.
class TSqlAccountSource : public TAccountSource {
public:
    // Attaches to `database` with `params` and checks that it can serve:
    // it uses the server's own security database, and its SEC$USERS holds
    // every name of `listed` (the service manager's listing). Throws with
    // the reason when it cannot.
    static std::unique_ptr<TSqlAccountSource> Open(const QString &database, const QStringList &params,
                                                   const QStringList &listed);
    // The login's connection lines for an account database: a login other
    // than SYSDBA asks for RDB$ADMIN, which the server gives where it holds it.
    static QStringList AccountParams(const QStringList &params, const QString &loginUser);
    // The role that gives `loginUser` a server administrator's rights where
    // it holds them: RDB$ADMIN for any login but SYSDBA, who has them anyway.
    static QString AdminRole(const QString &loginUser);

    void ReadAccounts(std::vector<TAccount> &accounts) override;
    void AddAccount(const TAccount &account, const QString &password) override;
    void ChangeAccount(const TAccount &before, const TAccount &after, const QString &password) override;
    void DeleteAccount(const TAccount &account) override;
    // Any stored name can be changed: SQL takes it exactly.
    void CheckName(const QString &name, bool forAdd) const override;
    bool SeesWholeAccounts() const override { return true; }
    QString AccountDatabase() const override { return database.DatabaseName; }
    QString PartialReading() const override { return partial; }
    void SetLoginParams(const QStringList &params) override { loginParams = params; }
    QString LoginAuthMethod() const override { return authMethod; }

private:
    TSqlAccountSource() = default;
    void Attach();
    void CheckServes(const QStringList &listed);
    // Runs `work` in a transaction and commits it; rolled back on failure.
    // An attachment the server dropped meanwhile (cut, or the server
    // restarted) is made again once and `work` run again; what fails then
    // is thrown, marked lost when the attachment still is.
    template <class Work> void InTransaction(const Work &work);
    // Runs one statement and commits it; rolled back, it is refused as a whole.
    void Run(const QString &sql);
    QStringList loginParams;
    QString currentUser, authMethod, partial = QString::fromUtf8(NotReadYet);
    TIBDatabase database;
    TIBTransaction transaction{&database};
    TIBQuery query{&database, &transaction};
    TAccountReader reader{&database, &transaction};
};
