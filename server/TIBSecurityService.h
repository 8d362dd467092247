#pragma once
#include "server/Handles.h"
#include "server/ServiceBuffers.h"
#include <QStringList>
#include <ibase.h>

// The name the service manager acts on when given `name`: it upper-cases
// the ASCII letters and leaves every other character as it is.
QString ServiceFoldedName(const QString &name);
// The inside of a delimited name `"…"`, doubled quotes made single; false
// when `typed` is not one delimited name.
bool UnquotedName(const QString &typed, QString *name);
// The name the server knows a login typed as `typed` by: a name typed whole
// in double quotes exactly as it stands inside them ("jan" logs in as jan),
// any other upper-cased as the service manager does.
QString LoginServerName(const QString &typed);
// Why a new account may not take `name` (empty when it may).
QString NewUserNameProblem(const QString &name);

// User management through the local server's service manager.
class TIBSecurityService {
public:
    TIBSecurityService() = default;
    TIBSecurityService(const TIBSecurityService &) = delete;
    TIBSecurityService &operator=(const TIBSecurityService &) = delete;

    // Lines "user_name=..." and "password=..."; read at every Attach.
    QStringList Params;
    // The role asked for at every Attach (isc_spb_sql_role_name); none when empty.
    QString RoleName;
    // The user name of Params, as given.
    QString LoginName() const;

    void Attach();
    void Detach();
    bool Active() const { return bool(handle); }

    void DisplayUsers();
    int UserInfoCount() const { return static_cast<int>(users.size()); }
    const TUserInfo &UserInfo(int index) const;
    // Every account's record as the server sends it, for ParseUserListing:
    // a caller that keeps richer records builds them without a copy. Valid
    // until the next listing.
    const QByteArray &ReadUserListing();
    // The record of `name` alone, or nothing when the server has no such
    // account; throws what the server says when it cannot read it.
    const QByteArray &ReadUserRecord(const QString &name);

    // The account a request is about.
    QString UserName;
    // Values marked as set for the next request, cleared after it.
    void SetFirstName(const QString &value) { firstName = value; setFlags |= FirstNameSet; }
    void SetMiddleName(const QString &value) { middleName = value; setFlags |= MiddleNameSet; }
    void SetLastName(const QString &value) { lastName = value; setFlags |= LastNameSet; }
    void SetUserID(int32_t value) { userID = value; setFlags |= UserIDSet; }
    void SetGroupID(int32_t value) { groupID = value; setFlags |= GroupIDSet; }
    void SetPassword(const QString &value) { password = value; setFlags |= PasswordSet; }

    void AddUser();
    void ModifyUser();
    void DeleteUser();

    // Throws what a request about `name` would be refused with before it is
    // sent (an add when `forAdd`): asked first, nothing else need be done.
    void CheckRequestName(const QString &name, bool forAdd) const;
    // The most a first, middle or last name holds on the server: bytes of
    // UTF-8 (measured: 32 ASCII letters, 16 Polish ones).
    static constexpr int NamePartBytes = 32;

    static constexpr const char *ServiceName = "localhost:service_mgr";

private:
    enum : unsigned {
        FirstNameSet = 1, MiddleNameSet = 2, LastNameSet = 4,
        UserIDSet = 8, GroupIDSet = 16, PasswordSet = 32,
    };
    // Clears the request's properties when the request ends, however it ends.
    struct PropertiesReset {
        TIBSecurityService *service;
        ~PropertiesReset() { service->ClearProperties(); }
    };
    void CheckActive() const;
    void CheckUserName(bool forAdd) const { CheckRequestName(UserName, forAdd); }
    void CheckNameParts() const;
    // An empty value goes only where `emptyClears`: a modification clears a
    // name with it (measured), while an empty password keeps the old one.
    void AddTextIfGiven(class SpbWriter &spb, char tag, const QString &value, unsigned flag,
                        bool emptyClears = false) const;
    const QByteArray &ReadListing(const QByteArray &request);
    void AddIdsIfGiven(SpbWriter &spb) const;
    // isc_service_start, asked again while the server is still busy.
    void StartRequest(const char *request, unsigned short length);
    void RunRequest(const QByteArray &request);
    void ServiceCall(const ISC_STATUS *status);
    // Whether the attachment still answers a harmless question.
    bool StillAnswers();
    void ClearProperties();

    TServiceHandle handle;
    std::vector<TUserInfo> users;
    // One answer buffer and one listing for every listing: no large block
    // taken (nor zeroed) each time.
    std::vector<char> listingAnswer;
    QByteArray listing;
    QString firstName, middleName, lastName, password;
    int32_t userID = 0, groupID = 0;
    unsigned setFlags = 0;
};
