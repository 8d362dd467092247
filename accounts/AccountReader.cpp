#include "accounts/AccountReader.h"
#include "server/TIBDatabase.h"
#include <QHash>
#include <QSet>

TAccountReader::TAccountReader(TIBDatabase *database, TIBTransaction *transaction)
    : database(database), query(database, transaction)
{
    query.TrimPadding = true;
}

bool SeesEveryAccount(const QString &login, const QStringList &names)
{
    // The server shows a login either every account or its own rows alone
    // (one in each user manager that holds its name); names are compared
    // exactly, since "sysdba" may be an ordinary account of its own and a
    // typed login may differ from the server's form.
    for (const QString &name : names)
        if (name != names.front())
            return true;
    return login == QLatin1String("SYSDBA") && !names.isEmpty() && names.front() == QLatin1String("SYSDBA");
}

QString PartialListReason(const QString &login)
{
    return QStringLiteral("login %1 widzi w SEC$USERS tylko własne konto (wszystkie widzi SYSDBA lub administrator "
                          "serwera połączony z rolą RDB$ADMIN, gdy ma ją w tej bazie)")
        .arg(login);
}

QStringList TAccountReader::SecurityAndUser()
{
    QStringList values;
    try {
        query.SQL = QStringList{QStringLiteral("select MON$SEC_DATABASE, CURRENT_USER from MON$DATABASE")};
        query.Open();
        values << query.Fields(0).AsString().trimmed() << query.Fields(1).AsString().trimmed();
        query.Close();
    } catch (...) {
        query.Close();
        throw;
    }
    return values;
}

QString TAccountReader::ReadVisibleAccounts(std::vector<TAccount> &accounts, bool &ownSecurity)
{
    accounts.clear();
    const QStringList security = SecurityAndUser();
    // "Self" is a security database read directly: the server's own, when the
    // caller finds the service manager's names in it.
    ownSecurity = security[0] == QLatin1String("Other");
    ReadAccounts(accounts);
    QStringList names;
    for (const TAccount &a : accounts)
        names << a.UserName;
    if (!SeesEveryAccount(security[1], names))
        return PartialListReason(security[1]);
    return QString();
}

QString TAccountReader::ReadWholeList(const QStringList &listed, std::vector<TAccount> &accounts)
{
    bool ownSecurity = false;
    const bool self = SecurityAndUser().value(0) == QLatin1String("Self");
    const QString limited = ReadVisibleAccounts(accounts, ownSecurity);
    if (ownSecurity)
        return QStringLiteral("Baza %1 ma własną bazę kont serwera").arg(database->DatabaseName);
    if (!limited.isEmpty())
        return QStringLiteral("Baza %1 nie pokaże wszystkich kont: %2").arg(database->DatabaseName, limited);
    QSet<QString> names;
    for (const TAccount &a : accounts)
        names.insert(a.UserName);
    for (const QString &name : listed)
        if (!names.contains(name))
            return self ? QStringLiteral("Baza %1 ma własną bazę kont, nie serwera: nie ma w niej konta %2, które "
                                         "serwer wymienia")
                              .arg(database->DatabaseName, name)
                        : QStringLiteral("Baza %1 nie widzi konta %2, które serwer wymienia").arg(database->DatabaseName, name);
    return QString();
}

void TAccountReader::ReadAccounts(std::vector<TAccount> &accounts)
{
    accounts.clear();
    // Room for as many as last time: the list seldom changes much.
    accounts.reserve(lastCount);
    try {
        query.SQL = QStringList{QStringLiteral(
            "select SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME, SEC$ACTIVE, SEC$ADMIN, "
            "SEC$PLUGIN from SEC$USERS")};
        query.Open();
        for (; !query.Eof(); query.Next()) {
            TAccount &a = accounts.emplace_back();
            a.UserName = query.Fields(0).AsString();
            a.FirstName = query.Fields(1).AsString();
            a.MiddleName = query.Fields(2).AsString();
            a.LastName = query.Fields(3).AsString();
            // NULL is what an account made before the flag existed has: active.
            a.Active = query.Fields(4).IsNull() || query.Fields(4).Text() == QLatin1String("True");
            a.Admin = query.Fields(5).Text() == QLatin1String("True");
            a.Plugin = query.Fields(6).AsString();
        }
        query.Close();
        ReadTags(accounts);
    } catch (...) {
        query.Close();
        throw;
    }
    lastCount = accounts.size();
}

void TAccountReader::ReadTags(std::vector<TAccount> &accounts)
{
    // Accounts by name; the same name under two user managers is two
    // accounts, told apart by the plugin once the name matches. Made at the
    // first tag: most servers keep none.
    QMultiHash<QString, size_t> byName;
    query.SQL = QStringList{QStringLiteral("select SEC$USER_NAME, SEC$KEY, SEC$VALUE, SEC$PLUGIN from SEC$USER_ATTRIBUTES")};
    query.Open();
    for (; !query.Eof(); query.Next()) {
        if (byName.isEmpty()) {
            byName.reserve(static_cast<qsizetype>(accounts.size()));
            for (size_t i = 0; i < accounts.size(); ++i)
                byName.insert(accounts[i].UserName, i);
        }
        const QString &name = query.Fields(0).Text();
        const QString &plugin = query.Fields(3).Text();
        TAccount *owner = nullptr;
        for (auto it = byName.constFind(name); it != byName.cend() && it.key() == name; ++it)
            if (accounts[*it].Plugin == plugin) {
                owner = &accounts[*it];
                break;
            }
        if (!owner)
            continue;
        TAccountTag tag{query.Fields(1).AsString(), query.Fields(2).AsString()};
        // The IDs the service manager shows are tags of these names.
        if (tag.Key == QLatin1String("uid"))
            owner->UserID = tag.Value.toInt();
        else if (tag.Key == QLatin1String("gid"))
            owner->GroupID = tag.Value.toInt();
        owner->Tags.push_back(std::move(tag));
    }
    query.Close();
}
