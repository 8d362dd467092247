#pragma once
#include "accounts/TAccountSource.h"

class TIBSecurityService;

// The accounts as the service manager lists them: active ones only, names
// upper-cased, no flags or tags.
class TServiceAccountSource : public TAccountSource {
public:
    explicit TServiceAccountSource(TIBSecurityService &service) : service(service) {}

    void ReadAccounts(std::vector<TAccount> &accounts) override;
    void AddAccount(const TAccount &account, const QString &password) override;
    void ChangeAccount(const TAccount &before, const TAccount &after, const QString &password) override;
    void DeleteAccount(const TAccount &account) override;
    void CheckName(const QString &name, bool forAdd) const override;
    bool SeesWholeAccounts() const override { return false; }
    QString AccountDatabase() const override { return QString(); }
    QString PartialReading() const override { return partial; }
    // The attachment stays; the service's own Params are the caller's.
    void SetLoginParams(const QStringList &) override {}
    QString LoginAuthMethod() const override { return QString(); }

private:
    void SetNames(const TAccount &account, const QString &password);
    TIBSecurityService &service;
    QString partial = QString::fromUtf8(NotReadYet);
};
