/*
 * Reads what one account name holds, owns, has granted and is mapped to in a single database, then
 * turns that into lines of text and revoke statements. ReadAccountFootprint fills a
 * TAccountFootprint through one attachment and one read-only transaction, and the member functions
 * work afterwards from the stored lists without touching the server. The text functions share
 * OwnedObjects, MappingLines and ShortList, so the summary and the ownership warning word things
 * the same way. RevokeRecordStatements builds only SQL text from the held records; TAccountCleanup
 * executes it and counts what is left.
 */
#include "accounts/AccountFootprint.h"
#include "privileges/MappingReader.h"
#include "server/Errors.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include <algorithm>
#include <functional>
#include <map>

namespace {

// The records whose grantee is the name as a user, by the privileges
// window's rule: the system's own (no grantor, the RDB$ tables) are not the
// account's, and no statement takes them away.
QString HeldQuery()
{
    // The column order is a contract with the row handler in ReadAccountFootprint, which reads by
    // index: 0 relation, 1 object type, 2 privilege, 3 field, 4 grant option, 5 grantor. A column
    // moved here without its index there would put values into the wrong members of the record.
    return QStringLiteral("select RDB$RELATION_NAME, RDB$OBJECT_TYPE, RDB$PRIVILEGE, RDB$FIELD_NAME, "
                          "RDB$GRANT_OPTION, RDB$GRANTOR from RDB$USER_PRIVILEGES where RDB$USER = :KONTO and "
                          "RDB$USER_TYPE = 8 and ") +
           DatabaseRecordsCondition(QString());
}
// The database's own objects whose owner is the name.
const char *const OwnedQuery =
    "select 'tabela', RDB$RELATION_NAME from RDB$RELATIONS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
    "union all select 'widok', RDB$RELATION_NAME from RDB$RELATIONS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is not null "
    "union all select 'procedura', RDB$PROCEDURE_NAME from RDB$PROCEDURES where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null "
    "union all select 'funkcja', RDB$FUNCTION_NAME from RDB$FUNCTIONS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null "
    "union all select 'pakiet', RDB$PACKAGE_NAME from RDB$PACKAGES where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'sekwencja', RDB$GENERATOR_NAME from RDB$GENERATORS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'wyjątek', RDB$EXCEPTION_NAME from RDB$EXCEPTIONS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'rola', RDB$ROLE_NAME from RDB$ROLES where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    // A column's own domain (RDB$1…) belongs to its table.
    "union all select 'domena', RDB$FIELD_NAME from RDB$FIELDS where RDB$OWNER_NAME = :KONTO and "
    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$FIELD_NAME not starting with 'RDB$' "
    "union all select 'porządek sortowania', RDB$COLLATION_NAME from RDB$COLLATIONS where RDB$OWNER_NAME = :KONTO "
    "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    "union all select 'zestaw znaków', RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS where RDB$OWNER_NAME = :KONTO "
    "and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
    // The one who created the database: the server lets that name do anything in it.
    "union all select 'baza danych', MON$DATABASE_NAME from MON$DATABASE where MON$OWNER = :KONTO";
// What the name granted to anyone but itself.
const char *const GivenQuery =
    "select RDB$RELATION_NAME, RDB$OBJECT_TYPE, RDB$PRIVILEGE, RDB$FIELD_NAME, RDB$GRANT_OPTION, RDB$USER, "
    "RDB$USER_TYPE from RDB$USER_PRIVILEGES where RDB$GRANTOR = :KONTO and RDB$USER <> :KONTO";

// Runs one query for the account and calls `row` once per record, while the cursor stands on it.
// The handler takes no argument: it reads the fields of the same `query` object, so it has to
// capture that one. No records means no call. The name is bound as a parameter, so it needs no
// quoting whatever characters it holds.
void Read(TIBQuery &query, const QString &sql, const QString &account, const std::function<void()> &row)
{
    query.SQL = QStringList{sql};
    query.ParamByName(QStringLiteral("KONTO")).SetAsString(account);
    query.Open();
    while (!query.Eof()) {
        row();
        query.Next();
    }
    // The caller reuses this query object with other SQL for its next list, so the cursor is
    // closed here first.
    query.Close();
}

// Names are compared and quoted later, so the padding of fixed-length columns is taken off as they
// are read.
QString Field(TIBQuery &query, int index)
{
    return WithoutPadding(query.Fields(index).AsString());
}

} // namespace

// Failures of the server come back in `Error` rather than as an exception, so a caller going
// through several databases can go on to the next. `keepAttached`, when given, receives the open
// attachment once the reading has finished, also for a database with other accounts; when the
// reading fails it is left as it was.
TAccountFootprint ReadAccountFootprint(const QString &database, const QStringList &params, const QString &account,
                                       std::unique_ptr<TIBDatabase> *keepAttached)
{
    TAccountFootprint footprint;
    footprint.Database = database;
    footprint.Account = account;
    try {
        // Held by pointer so that `finish` can hand the attachment over. `db` refers to the object
        // itself, which stays where it is when the pointer moves, so the transaction and the query
        // remain valid until they are destroyed.
        auto attached = std::make_unique<TIBDatabase>();
        TIBDatabase &db = *attached;
        db.OpenLocal(database, params);
        // Set as soon as the attachment exists, so that the handler below can tell a database that
        // did not open from a reading that broke off.
        footprint.Opened = true;
        TIBTransaction transaction(&db);
        transaction.ReadOnly = true;
        TIBQuery query(&db, &transaction);
        query.SQL = QStringList{QStringLiteral("select MON$DATABASE_NAME, MON$SEC_DATABASE from MON$DATABASE")};
        query.Open();
        footprint.ServerName = query.Eof() ? QString() : query.Fields(0).AsString();
        // An empty value, from no row or a null, is treated below like "Default", and the database
        // is read.
        const QString accounts = query.Eof() ? QString() : query.Fields(1).AsString().trimmed();
        query.Close();
        // Kept open, it makes the server name this file by this name for
        // every later attachment through another (a hard link): the server
        // knows the file, not its names.
        const auto finish = [&] {
            // The transaction ends before its attachment is closed or handed over, so the caller
            // gets an attachment without this transaction still running on it.
            transaction.Rollback();
            if (keepAttached)
                *keepAttached = std::move(attached);
            else
                db.Close();
        };
        // The server says "Default" for its own security database, "Self" for
        // that database itself and "Other" for a SecurityDatabase of the
        // database's own (measured on 3.0.11).
        // A database that is its own security database ("Self") holds the
        // accounts of whoever uses it, not necessarily the server's: its
        // names are not the server's account's, and it is left alone too.
        if (!accounts.isEmpty() && accounts != QLatin1String("Default")) {
            // The footprint returns as opened, with its lists empty and this value as the reason.
            // TAccountCleanup::Revoke therefore finds nothing held or owned and passes over the
            // database.
            footprint.OtherAccounts = accounts;
            finish();
            return footprint;
        }
        // The columns are put into the record's own order, so the indexes do not run in sequence.
        // Here the account is the grantee and the grantor comes from the row. An object type that
        // is not a number becomes 0, as toInt gives on failure.
        Read(query, HeldQuery(), account, [&] {
            footprint.Held.push_back({Field(query, 0), Field(query, 2).trimmed(), query.Fields(4).AsString(), account,
                                      GranteeUser, Field(query, 5), Field(query, 3), TRecordSource::Own,
                                      query.Fields(1).AsString().toInt()});
        });
        Read(query, QString::fromUtf8(OwnedQuery), account, [&] { footprint.Owned.push_back({Field(query, 0), Field(query, 1)}); });
        // The roles are reversed against the held records: the account is the grantor, and the
        // grantee and its type come from the row.
        Read(query, QString::fromUtf8(GivenQuery), account, [&] {
            footprint.Given.push_back({Field(query, 0), Field(query, 2).trimmed(), query.Fields(4).AsString(),
                                       Field(query, 5), query.Fields(6).AsString().toInt(), account, Field(query, 3),
                                       TRecordSource::Own, query.Fields(1).AsString().toInt()});
        });
        const TMappingReading mappings = ReadMappings(&db, &transaction);
        // A mapping is kept for either of two reasons: it applies to this account and may reach
        // this database, or it mentions the name. The second holds whatever the reach, because
        // NamingMappings picks from this list the ones to drop.
        for (const TMapping &m : mappings.Mappings)
            if ((MappingRules::Maps(m, account) &&
                 MappingRules::Reach(m, {footprint.ServerName, accounts}) != MappingRules::TReach::No) ||
                MappingRules::Names(m, account))
                footprint.Mappings.push_back(m);
        // Kept apart from `Error`, so trouble in reading the global mappings does not turn the
        // whole footprint into a failed one.
        footprint.MappingError = mappings.GlobalError;
        finish();
    } catch (const Exception &e) {
        if (!footprint.Opened)
            footprint.Error = e.Message;
        else
            footprint.Error = QStringLiteral("Odczyt przerwany: ") + e.Message;
        // A reading that broke off counts as not opened, although some lists may already be
        // filled. TAccountCleanup::Revoke then reports the error and revokes nothing on the
        // strength of a partial list.
        footprint.Opened = footprint.Opened && footprint.Error.isEmpty();
    }
    return footprint;
}

// Joins the items, cutting the list after `most` and counting the rest: five items with `most` 3
// give the first three and " i 2 innych". Exactly `most` items are shown in full, and an empty
// list gives an empty string.
QString ShortList(const QStringList &items, int most, const QString &separator)
{
    if (items.size() <= most)
        return items.join(separator);
    return items.mid(0, most).join(separator) +
           QStringLiteral(" i %1 innych").arg(items.size() - most);
}

// Empty when the database uses the server's accounts, so the text also answers whether the
// database was left unread for this reason.
QString TAccountFootprint::OtherAccountsNote() const
{
    if (OtherAccounts.isEmpty())
        return QString();
    if (OtherAccounts == QLatin1String("Self"))
        return QStringLiteral("własna baza kont (baza jest sama swoją bazą kont; serwer podaje MON$SEC_DATABASE = "
                              "Self): jej konto %1 może być kimś innym niż konto serwera, więc tej bazy nie czytano i "
                              "nic w niej nie zmieniono")
            .arg(Account);
    // Both values go into one arg call, which replaces the markers together; a percent sign
    // followed by a digit in the first value is not taken for a marker of the second.
    return QStringLiteral("własna baza kont (SecurityDatabase w databases.conf; serwer podaje MON$SEC_DATABASE = %1): "
                          "jej konto %2 to ktoś inny niż konto serwera, więc tej bazy nie czytano i nic w niej nie "
                          "zmieniono")
        .arg(OtherAccounts, Account);
}

// Narrower than `Mappings`: one that merely applies to the account, such as a rule for any user,
// is left out unless MappingRules::Names finds the name in it. TAccountCleanup drops what this
// returns, so widening it would drop rules that serve other logins.
std::vector<TMapping> TAccountFootprint::NamingMappings(bool global) const
{
    std::vector<TMapping> naming;
    for (const TMapping &m : Mappings)
        if (m.Global == global && MappingRules::Names(m, Account))
            naming.push_back(m);
    return naming;
}

// Describes mappings in both directions: what this account becomes when it logs in, and who
// becomes this account.
QStringList TAccountFootprint::MappingLines(bool global) const
{
    QStringList lines;
    for (const TMapping &m : Mappings) {
        if (m.Global != global)
            continue;
        // A user mapping without a target keeps the login's own name, so the account itself stands
        // in for the empty value.
        const QString to = m.ToType == MappingToRole ? QStringLiteral("rola ") + m.To
                                                     : QStringLiteral("użytkownik ") + (m.To.isEmpty() ? Account : m.To);
        // The first branch is for a mapping that turns the account into something else, a role or
        // another user. One from any user to this very account fails that test although it
        // applies, and the second branch tells it as every login becoming the account. A mapping
        // to the same name with an empty target fits neither and gives no line.
        if (MappingRules::Maps(m, Account) && !(m.ToType == MappingToUser && (m.To.isEmpty() || m.To == Account)))
            lines << MappingRules::Title(m) + QStringLiteral(": loguje się jako ") + to +
                         (MappingRules::FromAnyUser(m) ? QStringLiteral(" (jak każdy login)") : QString()) +
                         (MappingRules::MakesAdministrator(m) ? QStringLiteral(", administrator") : QString()) +
                         (m.Database.isEmpty() ? QString()
                                               : QStringLiteral(" (może dotyczyć: tylko gdy hasło sprawdza baza kont ") +
                                                     m.Database + ')');
        else if (m.ToType == MappingToUser && m.To == Account)
            lines << MappingRules::Title(m) + QStringLiteral(": ") +
                         (MappingRules::FromAnyUser(m) ? QStringLiteral("każdy login") : m.From) +
                         QStringLiteral(" loguje się jako ") + Account;
    }
    return lines;
}

bool TAccountFootprint::OwnsDatabase() const
{
    return std::any_of(Owned.begin(), Owned.end(), [](const TOwnedObject &o) { return o.Kind == DatabaseKind; });
}

// The database itself is left out because owning it has wider consequences; callers ask
// OwnsDatabase and word that separately.
QStringList TAccountFootprint::OwnedObjects() const
{
    QStringList owned;
    for (const TOwnedObject &o : Owned)
        if (o.Kind != DatabaseKind)
            owned << o.Kind + ' ' + o.Name;
    return owned;
}

// Builds the summary one line per subject and leaves out subjects with nothing to say, so an
// account without a trace gives an empty list.
QStringList TAccountFootprint::Lines() const
{
    QStringList lines;
    if (OwnsDatabase())
        lines << QStringLiteral("właściciel bazy danych");
    // Privileges per object: the kinds held on the whole object, and column grants apart.
    std::map<QString, std::pair<QStringList, QStringList>> perObject;
    // Each held record goes to one group: role membership (code M, with the role's name in
    // `Table`), a privilege on metadata, or a privilege on an object. The first two end the
    // iteration, so they do not appear among the objects.
    QStringList roles, metadata;
    for (const TPrivilegeRecord &r : Held) {
        if (r.Code == QLatin1String("M")) {
            // An empty option or "0" means without the admin option. The suffix is part of the
            // compared text, so a role held both with and without it is listed twice.
            const bool admin = !r.GrantOption.isEmpty() && r.GrantOption != QLatin1String("0");
            const QString role = r.Table + (admin ? QStringLiteral(" (z opcją administratora)") : QString());
            if (!roles.contains(role))
                roles << role;
            continue;
        }
        const QString meta = MetadataPrivilege(r.Code, r.ObjectType);
        if (!meta.isEmpty()) {
            if (!metadata.contains(meta))
                metadata << meta;
            continue;
        }
        auto &[whole, columns] = perObject[r.Table];
        const QString word = PrivilegeWord(r.Code);
        // The same privilege from two grantors is two records but one word here, so the number
        // printed after the words counts kinds of privilege, not records.
        if (r.Field.isEmpty()) {
            if (!whole.contains(word))
                whole << word;
        } else {
            columns << word + QStringLiteral(" (") + r.Field + ')';
        }
    }
    QStringList objects;
    for (const auto &[object, held] : perObject) {
        QString text = object;
        if (!held.first.isEmpty())
            text += QStringLiteral(": ") + held.first.join(QStringLiteral(", ")) +
                    QStringLiteral(" (%1)").arg(held.first.size());
        if (!held.second.isEmpty())
            text += QStringLiteral("; kolumny: %1 (%2)").arg(ShortList(held.second)).arg(held.second.size());
        objects << text;
    }
    // The semicolon separates objects because the text of a single object already contains commas.
    if (!objects.isEmpty())
        lines << QStringLiteral("uprawnienia: ") + ShortList(objects, 10, QStringLiteral("; "));
    if (!roles.isEmpty())
        lines << QStringLiteral("role: ") + ShortList(roles);
    if (!metadata.isEmpty())
        lines << QStringLiteral("uprawnienia do metadanych: ") + ShortList(metadata);
    const QStringList owned = OwnedObjects();
    if (!owned.isEmpty())
        lines << QStringLiteral("właściciel: ") + ShortList(owned);
    // Only the mappings local to this database; the global ones are had from MappingLines(true).
    const QStringList mapped = MappingLines(false);
    if (!mapped.isEmpty())
        lines << QStringLiteral("mapowania: ") + mapped.join(QStringLiteral("; "));
    if (!Given.empty()) {
        QStringList to;
        for (const TPrivilegeRecord &r : Given)
            if (!to.contains(r.Grantee))
                to << r.Grantee;
        // The number counts records while the names are distinct: five grants to two grantees show
        // 5 followed by two names.
        lines << QStringLiteral("nadał innym: %1 (%2)").arg(Given.size()).arg(ShortList(to));
    }
    return lines;
}

// Tells what revoking cannot cure, since ownership stays with the name. The result is empty when
// nothing is owned; TAccountCleanup carries it into its report, also for a database where there
// was nothing to revoke.
QString TAccountFootprint::OwnedWarning() const
{
    QStringList parts;
    if (OwnsDatabase())
        parts << QStringLiteral("nazwa %1 zostaje właścicielem tej bazy danych: konto o tej nazwie założone później "
                                "może w niej wszystko, jak jej twórca (czytać i zmieniać każdą tabelę, nadawać "
                                "uprawnienia, usunąć bazę)")
                     .arg(Account);
    const QStringList owned = OwnedObjects();
    if (!owned.isEmpty())
        parts << QStringLiteral("właścicielem zostaje nazwa %1: konto o tej nazwie założone później przejmie te "
                                "obiekty (%2)")
                     .arg(Account, ShortList(owned));
    return parts.join(QStringLiteral("; "));
}

// Gives one statement per distinct record, for a login that may not revoke everything at once. The
// statements do not depend on each other, so RevokeIn can go on after the server refuses one.
QStringList RevokeRecordStatements(const std::vector<TPrivilegeRecord> &held, const QString &account,
                                   const QString &login)
{
    QStringList statements;
    for (const TPrivilegeRecord &r : held) {
        // Each record from its own kind of grantee: a user, or code of that name.
        const QString from = QStringLiteral(" FROM ") + GranteeClause(account, r.GranteeType);
        // Without the clause the server takes the attached login as the grantor, so it is added
        // only for a record granted by someone else.
        const QString by = r.Grantor.isEmpty() || r.Grantor == login ? QString() : GrantedByClause(r.Grantor);
        QString statement;
        const QString meta = MetadataPrivilege(r.Code, r.ObjectType);
        if (r.Code == QLatin1String("M")) {
            statement = QStringLiteral("REVOKE ") + QuoteIdentifier(r.Table) + from;
        } else if (!meta.isEmpty()) {
            // A metadata privilege covers a kind of object rather than one object, so the
            // statement has no ON part.
            statement = QStringLiteral("REVOKE ") + meta + from;
        } else {
            // An empty `kind` has two meanings: a relation, which needs no keyword before its
            // name, or a type without a known keyword. The check on the object type below tells
            // them apart.
            const QString kind = r.ObjectType == ObjectRelation ? QString() : ObjectKindKeyword(r.ObjectType);
            if (r.ObjectType != ObjectRelation && kind.isEmpty())
                continue; // no statement names it: it is reported as what remains
            // A record for column F of table T becomes REVOKE, the privilege with (F), ON T, FROM
            // the grantee; without a field the parentheses are left out and the whole object is
            // meant.
            statement = QStringLiteral("REVOKE ") + PrivilegeWord(r.Code) +
                        (r.Field.isEmpty() ? QString() : QStringLiteral(" (") + QuoteIdentifier(r.Field) + ')') +
                        QStringLiteral(" ON ") + (kind.isEmpty() ? QString() : kind + ' ') + QuoteIdentifier(r.Table) +
                        from;
        }
        statement += by;
        // Records that differ only in something the statement does not carry, such as the grant
        // option, give the same text, as do an empty grantor and the login itself. Running it
        // twice would gain nothing.
        if (!statements.contains(statement))
            statements << statement;
    }
    return statements;
}
