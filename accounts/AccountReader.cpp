#include "accounts/AccountReader.h"
#include "server/TIBDatabase.h"
#include <QHash>
#include <QSet>

TAccountReader::TAccountReader(TIBDatabase *database, TIBTransaction *transaction)
    : database(database), query(database, transaction)
{
    query.TrimPadding = true;
}

QString TAccountReader::SecurityDatabase()
{
    query.SQL = QStringList{QStringLiteral("select MON$SEC_DATABASE from MON$DATABASE")};
    query.Open();
    const QString security = query.Fields(0).AsString().trimmed();
    query.Close();
    return security;
}

QString TAccountReader::ReadWholeList(const QStringList &listed, std::vector<TAccount> &accounts)
{
    accounts.clear();
    // "Self" or "Other": another security database than the server's.
    const QString security = SecurityDatabase();
    if (security != QLatin1String("Default"))
        return QStringLiteral("Baza %1 ma własną bazę kont serwera (%2)").arg(database->DatabaseName, security);
    accounts = ReadAccounts();
    QSet<QString> names;
    for (const TAccount &a : accounts)
        names.insert(a.UserName);
    for (const QString &name : listed)
        if (!names.contains(name))
            return QStringLiteral("Baza %1 nie widzi konta %2, które serwer wymienia").arg(database->DatabaseName, name);
    return QString();
}

std::vector<TAccount> TAccountReader::ReadAccounts()
{
    std::vector<TAccount> accounts;
    try {
        query.SQL = QStringList{QStringLiteral(
            "select SEC$USER_NAME, SEC$FIRST_NAME, SEC$MIDDLE_NAME, SEC$LAST_NAME, SEC$ACTIVE, SEC$ADMIN, "
            "SEC$PLUGIN from SEC$USERS")};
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
    } catch (...) {
        query.Close();
        throw;
    }
    return accounts;
}

void TAccountReader::ReadTags(std::vector<TAccount> &accounts)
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
