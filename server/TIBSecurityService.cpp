#include "server/TIBSecurityService.h"
#include "server/Errors.h"
#include <chrono>
#include <thread>

namespace {

// Splits "name=value" lines; the value keeps everything after the first '='.
QString ParamValue(const QStringList &params, const QString &name, bool *found)
{
    *found = false;
    QString value;
    for (const QString &line : params) {
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            *found = true;
        }
    }
    return value;
}

} // namespace

QString ServiceFoldedName(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return folded;
}

bool UnquotedName(const QString &typed, QString *name)
{
    if (typed.size() < 2 || typed.front() != QLatin1Char('"') || typed.back() != QLatin1Char('"'))
        return false;
    name->clear();
    const QString inner = typed.mid(1, typed.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == QLatin1Char('"')) {
            if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('"'))
                return false;
            ++i;
        }
        *name += inner[i];
    }
    return true;
}

QString LoginServerName(const QString &typed)
{
    QString exact;
    return UnquotedName(typed, &exact) && !exact.isEmpty() ? exact : ServiceFoldedName(typed);
}

QString TIBSecurityService::LoginName() const
{
    bool found = false;
    return ParamValue(Params, QStringLiteral("user_name"), &found);
}

void TIBSecurityService::Attach()
{
    if (Active())
        throw EIBError(QStringLiteral("Połączenie z serwerem jest już aktywne"));
    bool hasUser = false, hasPassword = false;
    const QString user = ParamValue(Params, QStringLiteral("user_name"), &hasUser);
    const QString pass = ParamValue(Params, QStringLiteral("password"), &hasPassword);

    SpbWriter spb(isc_spb_version);
    spb.AddTag(isc_spb_current_version);
    // Every string in this attachment, requests and answers alike, is UTF-8.
    spb.AddShortString(isc_spb_utf8_filename, QByteArray());
    if (hasUser)
        spb.AddShortString(isc_spb_user_name, user.toUtf8());
    if (hasPassword)
        spb.AddShortString(isc_spb_password, pass.toUtf8());
    // A server administrator who is not SYSDBA sees and changes every account
    // only with the role; a login without the right gets its own row, as without.
    if (!RoleName.isEmpty())
        spb.AddShortString(isc_spb_sql_role_name, RoleName.toUtf8());

    ISC_STATUS_ARRAY status;
    TServiceHandle attached;
    isc_service_attach(status, 0, ServiceName, attached.Ptr(), static_cast<unsigned short>(spb.Data().size()),
                       spb.Data().constData());
    CheckStatus(status);
    handle = std::move(attached);
}

void TIBSecurityService::Detach()
{
    if (!handle)
        return;
    ISC_STATUS_ARRAY status;
    isc_service_detach(status, handle.Ptr());
    // The handle is gone whatever the server said.
    handle.Forget();
    CheckStatus(status);
}

void TIBSecurityService::CheckActive() const
{
    if (!Active())
        throw EIBError(QStringLiteral("Brak połączenia z serwerem"));
}

void TIBSecurityService::ServiceCall(const ISC_STATUS *status)
{
    if (status[0] == 1 && status[1] != 0) {
        const QString message = StatusMessage(status);
        const long code = isc_sqlcode(status);
        // The server refuses a request (a name that exists, one too long) and
        // goes on serving the attachment; only one that no longer answers is
        // dropped, so that the window can show the detached state.
        if (!StillAnswers())
            handle.Reset();
        EIBError error(message, code);
        error.DuplicateKey = IsDuplicateKey(status);
        throw error;
    }
}

bool TIBSecurityService::StillAnswers()
{
    if (!handle)
        return false;
    // The first question after a refused start may get the refusal again;
    // an attachment that is gone fails the second as well.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ISC_STATUS_ARRAY status;
        const char items[] = {isc_info_svc_server_version};
        char answer[256] = {};
        isc_service_query(status, handle.Ptr(), nullptr, 0, nullptr, sizeof items, items, sizeof answer, answer);
        if (!(status[0] == 1 && status[1] != 0) && answer[0] == isc_info_svc_server_version)
            return true;
    }
    return false;
}

void TIBSecurityService::DisplayUsers()
{
    users.clear();
    users = ParseUserListing(ReadUserListing());
}

const QByteArray &TIBSecurityService::ReadUserListing()
{
    return ReadListing(QByteArray(1, isc_action_svc_display_user));
}

const QByteArray &TIBSecurityService::ReadUserRecord(const QString &name)
{
    SpbWriter spb(isc_action_svc_display_user);
    spb.AddString(isc_spb_sec_username, name.toUtf8());
    return ReadListing(spb.Data());
}

const QByteArray &TIBSecurityService::ReadListing(const QByteArray &request)
{
    CheckActive();
    ISC_STATUS_ARRAY status;
    StartRequest(request.constData(), static_cast<unsigned short>(request.size()));

    // The listing arrives in pieces; ask again until an answer carries nothing.
    const char items[] = {isc_info_svc_get_users};
    if (listingAnswer.empty())
        listingAnswer.resize(65000);
    // Emptied, keeping its room.
    listing.resize(0);
    for (;;) {
        isc_service_query(status, handle.Ptr(), nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(listingAnswer.size()), listingAnswer.data());
        ServiceCall(status);
        if (ParseUsersAnswer(listingAnswer.data(), listingAnswer.size(), listing) == ServiceAnswer::Empty)
            break;
    }
    return listing;
}

const TUserInfo &TIBSecurityService::UserInfo(int index) const
{
    if (index < 0 || index >= UserInfoCount())
        throw EIBError(QStringLiteral("Indeks użytkownika poza zakresem: %1").arg(index));
    return users[static_cast<size_t>(index)];
}

QString NewUserNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("Nazwa użytkownika nie może być pusta");
    if (name.contains(' '))
        return QStringLiteral("Nazwa użytkownika nie może zawierać spacji");
    // A grant to PUBLIC is a grant to every account.
    if (name.compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Nazwa użytkownika PUBLIC jest zastrzeżona: uprawnienia nadane PUBLIC ma każde konto");
    return QString();
}

void TIBSecurityService::CheckRequestName(const QString &name, bool forAdd) const
{
    if (forAdd) {
        const QString problem = NewUserNameProblem(name);
        if (!problem.isEmpty())
            throw EIBError(problem);
        return;
    }
    if (name.isEmpty())
        throw EIBError(QStringLiteral("Nazwa użytkownika nie może być pusta"));
    // The service manager acts on the part of a name before its first blank,
    // so a request about "AB CD" would change or delete the account "AB".
    if (name.contains(' '))
        throw EIBError(QStringLiteral("Konta o nazwie ze spacją (%1) nie można zmienić ani usunąć przez menedżera "
                                      "usług serwera: trafiłoby w inne konto")
                           .arg(name));
    // The service manager upper-cases the ASCII letters of every name it is
    // given, so a request about "jan", made case-sensitive by SQL, would
    // change or delete "JAN".
    const QString served = ServiceFoldedName(name);
    if (served != name)
        throw EIBError(QStringLiteral("Konta o nazwie z małymi literami (%1) nie można zmienić ani usunąć przez "
                                      "menedżera usług serwera: zmienia on litery na wielkie, więc trafiłoby "
                                      "w konto %2")
                           .arg(name, served));
}

void TIBSecurityService::CheckNameParts() const
{
    // The server's answer would be a bare "string right truncation".
    const std::pair<const QString &, const char *> parts[] = {
        {firstName, "Imię"}, {middleName, "Drugie imię"}, {lastName, "Nazwisko"}};
    for (const auto &[value, word] : parts)
        if (value.toUtf8().size() > NamePartBytes)
            throw EIBError(QStringLiteral("%1 jest za długie: serwer przechowuje najwyżej %2 bajtów UTF-8 "
                                          "(litera z ogonkiem zajmuje 2)")
                               .arg(QString::fromUtf8(word))
                               .arg(NamePartBytes));
}

void TIBSecurityService::AddTextIfGiven(SpbWriter &spb, char tag, const QString &value, unsigned flag,
                                        bool emptyClears) const
{
    if ((setFlags & flag) && (emptyClears || !value.isEmpty()))
        spb.AddString(tag, value.toUtf8());
}

void TIBSecurityService::AddIdsIfGiven(SpbWriter &spb) const
{
    // With the Srp user manager either ID replaces every tag of the account
    // by "uid" and "gid": they go only when the caller set them.
    if (setFlags & UserIDSet)
        spb.AddInt(isc_spb_sec_userid, userID);
    if (setFlags & GroupIDSet)
        spb.AddInt(isc_spb_sec_groupid, groupID);
}

void TIBSecurityService::StartRequest(const char *request, unsigned short length)
{
    ISC_STATUS_ARRAY status;
    // Right after a refused request the server may still be ending it and
    // answer "busy"; nothing was started then, so asking again is safe.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        isc_service_start(status, handle.Ptr(), nullptr, length, request);
        const bool busy = status[0] == 1 && status[1] == isc_svc_in_use;
        if (!busy || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ServiceCall(status);
}

void TIBSecurityService::RunRequest(const QByteArray &request)
{
    ISC_STATUS_ARRAY status;
    StartRequest(request.constData(), static_cast<unsigned short>(request.size()));
    // The server reports the outcome of a user request through the answer;
    // reading until it is drained surfaces a refusal as an error.
    const char items[] = {isc_info_svc_line};
    char answer[1024];
    for (;;) {
        isc_service_query(status, handle.Ptr(), nullptr, 0, nullptr, sizeof items, items, sizeof answer, answer);
        ServiceCall(status);
        if (answer[0] != isc_info_svc_line)
            break;
        const size_t length = static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
        if (length == 0)
            break;
    }
}

void TIBSecurityService::ClearProperties()
{
    UserName.clear();
    firstName.clear();
    middleName.clear();
    lastName.clear();
    password.clear();
    userID = groupID = 0;
    setFlags = 0;
}

void TIBSecurityService::AddUser()
{
    const PropertiesReset reset{this};
    CheckActive();
    CheckUserName(true);
    CheckNameParts();
    SpbWriter spb(isc_action_svc_add_user);
    spb.AddString(isc_spb_sec_username, UserName.toUtf8());
    AddIdsIfGiven(spb);
    AddTextIfGiven(spb, isc_spb_sec_password, password, PasswordSet);
    AddTextIfGiven(spb, isc_spb_sec_firstname, firstName, FirstNameSet);
    AddTextIfGiven(spb, isc_spb_sec_middlename, middleName, MiddleNameSet);
    AddTextIfGiven(spb, isc_spb_sec_lastname, lastName, LastNameSet);
    RunRequest(spb.Data());
}

void TIBSecurityService::ModifyUser()
{
    const PropertiesReset reset{this};
    CheckActive();
    CheckUserName(false);
    CheckNameParts();
    SpbWriter spb(isc_action_svc_modify_user);
    spb.AddString(isc_spb_sec_username, UserName.toUtf8());
    AddIdsIfGiven(spb);
    AddTextIfGiven(spb, isc_spb_sec_password, password, PasswordSet);
    AddTextIfGiven(spb, isc_spb_sec_firstname, firstName, FirstNameSet, true);
    AddTextIfGiven(spb, isc_spb_sec_middlename, middleName, MiddleNameSet, true);
    AddTextIfGiven(spb, isc_spb_sec_lastname, lastName, LastNameSet, true);
    RunRequest(spb.Data());
}

void TIBSecurityService::DeleteUser()
{
    const PropertiesReset reset{this};
    CheckActive();
    CheckUserName(false);
    SpbWriter spb(isc_action_svc_delete_user);
    spb.AddString(isc_spb_sec_username, UserName.toUtf8());
    RunRequest(spb.Data());
}
