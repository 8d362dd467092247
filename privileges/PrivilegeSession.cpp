#include "privileges/PrivilegeSession.h"
#include "server/Errors.h"
#include "ui/Exception.h"
#include <algorithm>
#include <set>

namespace {

// Every value of a one-column query, without padding.
QStringList ReadNames(TIBQuery &query)
{
    query.Open();
    QStringList names;
    const TIBField name = query.Fields(0);
    while (!query.Eof()) {
        names << WithoutPadding(name.AsString());
        query.Next();
    }
    query.Close();
    return names;
}

// Where each kind keeps its owner: fixed names, never the user's.
std::pair<const char *, const char *> OwnerSource(TObjectKind kind)
{
    switch (kind) {
    case TObjectKind::Procedure: return {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME"};
    case TObjectKind::Function: return {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME"};
    case TObjectKind::Package: return {"RDB$PACKAGES", "RDB$PACKAGE_NAME"};
    case TObjectKind::Sequence: return {"RDB$GENERATORS", "RDB$GENERATOR_NAME"};
    case TObjectKind::Exception: return {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME"};
    default: return {"RDB$RELATIONS", "RDB$RELATION_NAME"};
    }
}

// The grantee type under which an object of this kind holds privileges
// itself; 0 for a table, which holds none.
int RouteTypeOf(TObjectKind kind)
{
    switch (kind) {
    case TObjectKind::View: return GranteeView;
    case TObjectKind::Procedure: return GranteeProcedure;
    case TObjectKind::Function: return GranteeFunction;
    case TObjectKind::Package: return GranteePackage;
    default: return 0;
    }
}

// Ends a transaction whatever happens.
struct TRolledBack {
    TIBTransaction &transaction;
    ~TRolledBack()
    {
        try {
            transaction.Rollback();
        } catch (...) {
            // A lost attachment is reported by the read itself.
        }
    }
};

} // namespace

TPrivilegeSession::TPrivilegeSession()
    : IBTransaction1(&IBDatabase1), IBTransactionRaport(&IBDatabase1), sqlTabele(&IBDatabase1, &IBTransaction1),
      sqlUprawnienia(&IBDatabase1, &IBTransaction1), sqlQuery1(&IBDatabase1, &IBTransaction1),
      sqlGrantees(&IBDatabase1, &IBTransaction1), sqlRole(&IBDatabase1, &IBTransaction1),
      sqlRoleCounts(&IBDatabase1, &IBTransaction1), sqlRaport(&IBDatabase1, &IBTransactionRaport),
      sqlDostep(&IBDatabase1, &IBTransaction1), sqlCzlonkowie(&IBDatabase1, &IBTransaction1),
      sqlWlasciciel(&IBDatabase1, &IBTransaction1), sqlDrogi(&IBDatabase1, &IBTransaction1),
      sqlKod(&IBDatabase1, &IBTransaction1), sqlKolumny(&IBDatabase1, &IBTransaction1)
{
    // Tables and views by name, then the database's own procedures,
    // functions, packages, sequences and exceptions, each kind by name; the
    // letter says the kind. Packaged routines are granted through their package.
    sqlTabele.SQL = QStringList{
        QStringLiteral("select TABELA, RODZAJ from ("),
        QStringLiteral("  select RDB$RELATION_NAME as TABELA, iif(RDB$VIEW_BLR is null, 'T', 'V') as RODZAJ, 0 as GRUPA"),
        QStringLiteral("  from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"),
        QStringLiteral("  union all select RDB$PROCEDURE_NAME, 'P', 1 from RDB$PROCEDURES"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$FUNCTION_NAME, 'F', 2 from RDB$FUNCTIONS"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$PACKAGE_NAME, 'K', 3 from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$GENERATOR_NAME, 'S', 4 from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$EXCEPTION_NAME, 'E', 5 from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral(") order by GRUPA, TABELA")};
    sqlUprawnienia.SQL = QStringList{
        QStringLiteral("select"), QStringLiteral("  RDB$RELATION_NAME as TABELA,"),
        QStringLiteral("  RDB$PRIVILEGE as UPRAW,"), QStringLiteral("  RDB$GRANT_OPTION as WART,"),
        // Who holds it, as what, granted by whom, on which column and kind of
        // object, and why the account has it: its own grant, PUBLIC's, or a
        // role's it holds.
        QStringLiteral("  RDB$USER as GRANTEE, RDB$USER_TYPE as TYP, RDB$GRANTOR as NADAL,"),
        QStringLiteral("  RDB$FIELD_NAME as POLE, 'O' as ZRODLO, RDB$OBJECT_TYPE as OBIEKT"),
        QStringLiteral("from"), QStringLiteral("  RDB$USER_PRIVILEGES"), QStringLiteral("where"),
        // The database's own records, not the system's (one rule with the report).
        QStringLiteral("  RDB$USER = :UserName and ") + DatabaseRecordsCondition(QString()),
        QStringLiteral("union all"),
        QStringLiteral("select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, p.RDB$USER_TYPE,"),
        QStringLiteral("  p.RDB$GRANTOR, p.RDB$FIELD_NAME, 'P', p.RDB$OBJECT_TYPE"),
        QStringLiteral("from RDB$USER_PRIVILEGES p"),
        QStringLiteral("where p.RDB$USER = 'PUBLIC' and p.RDB$USER_TYPE = 8 and ") +
            DatabaseRecordsCondition(QStringLiteral("p")),
        // The privileges of the roles the account holds, and of those every
        // account holds because PUBLIC does: each counts when the account
        // connects with that role.
        QStringLiteral("union all"),
        QStringLiteral("select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, p.RDB$USER_TYPE,"),
        QStringLiteral("  p.RDB$GRANTOR, p.RDB$FIELD_NAME, iif(m.RDB$USER = 'PUBLIC', 'Q', 'R'), p.RDB$OBJECT_TYPE"),
        QStringLiteral("from RDB$USER_PRIVILEGES m join RDB$USER_PRIVILEGES p"),
        QStringLiteral("  on p.RDB$USER = m.RDB$RELATION_NAME and p.RDB$USER_TYPE = 13"),
        QStringLiteral("where m.RDB$USER in (:UserName, 'PUBLIC') and m.RDB$USER_TYPE = 8 and m.RDB$PRIVILEGE = 'M'"),
        QStringLiteral("  and ") + DatabaseRecordsCondition(QStringLiteral("p")),
        QStringLiteral("order by"), QStringLiteral("  1")};
    // Names that hold privileges as users, to find those without an account.
    sqlGrantees.SQL = QStringList{
        QStringLiteral("select distinct RDB$USER from RDB$USER_PRIVILEGES where RDB$USER_TYPE = 8")};
    // Every role of the database, RDB$ADMIN included: any of them can be
    // given to an account.
    sqlRole.SQL = QStringList{QStringLiteral("select RDB$ROLE_NAME from RDB$ROLES order by 1")};
    sqlRole.TrimPadding = true;
    // What dropping a role takes with it: the accounts that hold it and its privileges.
    sqlRoleCounts.SQL = QStringList{
        QStringLiteral("select"),
        // PUBLIC is no account but everyone: said apart.
        QStringLiteral("  (select count(distinct RDB$USER) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$RELATION_NAME = :ROLA1 and RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8"),
        QStringLiteral("   and RDB$USER <> 'PUBLIC') as KONTA,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$RELATION_NAME = :ROLA1 and RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8"),
        QStringLiteral("   and RDB$USER = 'PUBLIC') as PUBLICZNA,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$USER = :ROLA2 and RDB$USER_TYPE = 13) as UPRAWNIENIA"),
        QStringLiteral("from RDB$DATABASE")};

    // Every record of every grantee (users, roles, PUBLIC and code), on
    // every kind of object; whether a relation is a view, for the report's object kind.
    sqlRaport.SQL = QStringList{
        // Two identical records (two attachments gave the same grant) are one line.
        QStringLiteral("select distinct p.RDB$USER, p.RDB$USER_TYPE, p.RDB$RELATION_NAME, p.RDB$OBJECT_TYPE,"),
        QStringLiteral("  iif(r.RDB$VIEW_BLR is null, 0, 1), p.RDB$PRIVILEGE, p.RDB$FIELD_NAME, p.RDB$GRANT_OPTION,"),
        QStringLiteral("  p.RDB$GRANTOR"),
        QStringLiteral("from RDB$USER_PRIVILEGES p"),
        QStringLiteral("left join RDB$RELATIONS r on p.RDB$OBJECT_TYPE = 0 and r.RDB$RELATION_NAME = p.RDB$RELATION_NAME"),
        // The database's own records, not the system's (one rule with the matrix).
        QStringLiteral("where p.RDB$USER_TYPE in (8, 13, 1, 2, 5, 15, 18) and ") +
            DatabaseRecordsCondition(QStringLiteral("p")),
        QStringLiteral("order by p.RDB$USER_TYPE, p.RDB$USER, p.RDB$OBJECT_TYPE, p.RDB$RELATION_NAME,"),
        QStringLiteral("  p.RDB$PRIVILEGE, p.RDB$FIELD_NAME, p.RDB$GRANTOR")};
    // Every user and role record on one object, and every role membership.
    sqlDostep.SQL = QStringList{
        QStringLiteral("select RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$GRANTOR, RDB$FIELD_NAME"),
        QStringLiteral("from RDB$USER_PRIVILEGES"),
        QStringLiteral("where RDB$RELATION_NAME = :OBIEKT and RDB$OBJECT_TYPE = :TYP"),
        QStringLiteral("  and RDB$USER_TYPE in (8, 13, 1, 2, 5, 15, 18)"),
        QStringLiteral("  and RDB$GRANT_OPTION is not null")};
    sqlCzlonkowie.SQL = QStringList{QStringLiteral(
        "select RDB$USER, RDB$RELATION_NAME from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8")};
    // Code that can hold privileges, with its RDB$USER_TYPE, and the names
    // its records give: a name found only there has lost its object.
    sqlKod.SQL = QStringList{
        QStringLiteral("select NAZWA, TYP, max(JEST) from ("),
        QStringLiteral("  select RDB$PROCEDURE_NAME as NAZWA, 5 as TYP, 1 as JEST from RDB$PROCEDURES"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$FUNCTION_NAME, 15, 1 from RDB$FUNCTIONS"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$PACKAGE_NAME, 18, 1 from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$TRIGGER_NAME, 2, 1 from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$RELATION_NAME, 1, 1 from RDB$RELATIONS"),
        QStringLiteral("  where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is not null"),
        QStringLiteral("  union all select RDB$USER, RDB$USER_TYPE, 0 from RDB$USER_PRIVILEGES"),
        QStringLiteral("  where RDB$USER_TYPE in (1, 2, 5, 15, 18)"),
        QStringLiteral(") group by NAZWA, TYP")};
    sqlKolumny.SQL = QStringList{QStringLiteral(
        "select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :TABELA order by RDB$FIELD_POSITION")};
    sqlTabele.TrimPadding = sqlUprawnienia.TrimPadding = sqlGrantees.TrimPadding = sqlKod.TrimPadding = true;
    // Another administrator's uncommitted change to the same privilege must
    // not freeze the window: the statement fails after this and is reported.
    IBTransaction1.LockTimeout = LockTimeoutSeconds;
    // Every read shows what the server holds now, and a change another
    // administrator committed to the same table meanwhile does not make the
    // commit fail. Read-only until the first change (StartWriting).
    IBTransaction1.ReadCommitted = true;
    IBTransaction1.ReadOnly = true;
    IBTransactionRaport.ReadOnly = true;
    accountTransaction.ReadOnly = true;
    sqlKonta.TrimPadding = true;
}

void TPrivilegeSession::Open()
{
    securityDatabase.clear();
    IBDatabase1.Open();
}

void TPrivilegeSession::Close()
{
    IBDatabase1.Close();
    Forget();
}

bool TPrivilegeSession::DropIfLost(const Exception &e)
{
    const auto *ib = dynamic_cast<const EIBError *>(&e);
    if (!ib || !ib->ConnectionLost)
        return false;
    // The server has already discarded the uncommitted work of a lost
    // attachment: nothing is pending any more and nothing is left to close.
    IBDatabase1.Abandon();
    Forget();
    return true;
}

void TPrivilegeSession::Forget()
{
    pending.clear();
    // The next attachment may use another security database.
    securityDatabase.clear();
    // Savepoints belong to the transaction just ended.
    undoSteps.clear();
    // The next transaction only reads, until the next change.
    IBTransaction1.ReadOnly = true;
}

void TPrivilegeSession::StartWriting()
{
    if (!IBTransaction1.ReadOnly)
        return;
    // Nothing is pending in a read-only transaction: ending it loses nothing.
    if (IBTransaction1.InTransaction())
        IBTransaction1.Commit();
    IBTransaction1.ReadOnly = false;
}

void TPrivilegeSession::StopWritingIfIdle()
{
    if (IBTransaction1.ReadOnly || !pending.isEmpty() || !undoSteps.empty())
        return;
    // Every change was refused or undone: the transaction holds none.
    IBTransaction1.Rollback();
    Forget();
}

// --- Reads ---

std::vector<TMatrixObject> TPrivilegeSession::ReadObjects()
{
    // Read row by row into one slot: keeping every row only to count them
    // first would cost an allocation a row.
    sqlTabele.Open();
    std::vector<TMatrixObject> objects;
    const TIBField name = sqlTabele.Fields(0);
    const TIBField kind = sqlTabele.Fields(1);
    while (!sqlTabele.Eof()) {
        objects.push_back({name.Text(), TMatrixObject::KindFromCode(kind.Text())});
        sqlTabele.Next();
    }
    sqlTabele.Close();
    return objects;
}

QStringList TPrivilegeSession::ReadGranteeNames()
{
    return ReadNames(sqlGrantees);
}

QStringList TPrivilegeSession::ReadRoles()
{
    return ReadNames(sqlRole);
}

QStringList TPrivilegeSession::ReadColumns(const QString &relation)
{
    sqlKolumny.Close();
    sqlKolumny.ParamByName(QStringLiteral("TABELA")).SetAsString(relation);
    return ReadNames(sqlKolumny);
}

std::vector<TCodeGrantee> TPrivilegeSession::ReadCodeGrantees()
{
    sqlKod.Open();
    std::vector<TCodeGrantee> code;
    const TIBField name = sqlKod.Fields(0), type = sqlKod.Fields(1), exists = sqlKod.Fields(2);
    while (!sqlKod.Eof()) {
        code.push_back({name.Text(), type.Text().toInt(), exists.Text() == QLatin1String("1")});
        sqlKod.Next();
    }
    sqlKod.Close();
    return code;
}

namespace {

// A small number column read as text: the same text as the row before
// (catalogue rows repeat their types) is not parsed again.
class TNumberColumn {
public:
    explicit TNumberColumn(const TIBField &field) : field(field) {}
    int Value()
    {
        const QString &text = field.Text();
        if (text != last) {
            last = text;
            value = text.toInt();
        }
        return value;
    }

private:
    TIBField field;
    QString last;
    int value = 0;
};

} // namespace

std::vector<TPrivilegeRecord> TPrivilegeSession::ReadRecords(const QString &grantee)
{
    std::vector<TPrivilegeRecord> records;
    ReadRecords(grantee, records);
    return records;
}

void TPrivilegeSession::ReadRecords(const QString &grantee, std::vector<TPrivilegeRecord> &records)
{
    sqlUprawnienia.Close();
    sqlUprawnienia.ParamByName(QStringLiteral("username")).SetAsString(grantee);
    sqlUprawnienia.Open();
    // The columns in the order the query names them; the query drops the
    // padding of fixed-length text as it reads.
    const TIBField table = sqlUprawnienia.Fields(0), code = sqlUprawnienia.Fields(1), value = sqlUprawnienia.Fields(2),
                   holder = sqlUprawnienia.Fields(3), grantor = sqlUprawnienia.Fields(5),
                   column = sqlUprawnienia.Fields(6), source = sqlUprawnienia.Fields(7);
    TNumberColumn type(sqlUprawnienia.Fields(4)), objectType(sqlUprawnienia.Fields(8));
    records.reserve(lastRecordCount);
    size_t count = 0;
    while (!sqlUprawnienia.Eof()) {
        const QString &from = source.Text();
        TPrivilegeRecord record{table.Text(), code.Text(), value.Text(), holder.Text(), type.Value(), grantor.Text(),
                                column.Text(),
                                from.isEmpty() ? TRecordSource::Own : static_cast<TRecordSource>(from.at(0).toLatin1()),
                                objectType.Value()};
        if (count < records.size())
            records[count] = std::move(record);
        else
            records.push_back(std::move(record));
        ++count;
        sqlUprawnienia.Next();
    }
    sqlUprawnienia.Close();
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(count), records.end());
    lastRecordCount = std::max<size_t>(count, 16);
}

void TPrivilegeSession::ReadSecurity()
{
    if (!securityDatabase.isEmpty())
        return;
    // In the window's own transaction, which the first read starts anyway.
    sqlWlasciciel.Close();
    sqlWlasciciel.SQL = QStringList{QStringLiteral("select MON$SEC_DATABASE, CURRENT_USER from MON$DATABASE")};
    sqlWlasciciel.Open();
    securityDatabase = WithoutPadding(sqlWlasciciel.Fields(0).AsString());
    currentUser = WithoutPadding(sqlWlasciciel.Fields(1).AsString());
    sqlWlasciciel.Close();
}

bool TPrivilegeSession::UsesServerSecurity()
{
    ReadSecurity();
    return securityDatabase == QLatin1String("Default");
}

bool TPrivilegeSession::ReadAccounts(std::vector<TAccount> &accounts, QString &why, bool &ownSecurity)
{
    accounts.clear();
    why.clear();
    ownSecurity = false;
    try {
        ReadSecurity();
        ownSecurity = securityDatabase != QLatin1String("Default");
        // A transaction of its own: the server reads the accounts anew only
        // for a new one. The window shows a name and whether it may log in.
        const TRolledBack ended{accountTransaction};
        sqlKonta.Close();
        sqlKonta.SQL = QStringList{QStringLiteral("select SEC$USER_NAME, SEC$ACTIVE from SEC$USERS")};
        sqlKonta.Open();
        QStringList names;
        for (; !sqlKonta.Eof(); sqlKonta.Next()) {
            TAccount &a = accounts.emplace_back();
            a.UserName = sqlKonta.Fields(0).AsString();
            // NULL is what an account made before the flag existed has: active.
            a.Active = sqlKonta.Fields(1).IsNull() || sqlKonta.Fields(1).Text() == QLatin1String("True");
            names << a.UserName;
        }
        sqlKonta.Close();
        if (!SeesEveryAccount(currentUser, names))
            why = PartialListReason(currentUser);
    } catch (const EIBError &e) {
        sqlKonta.Close();
        // A lost attachment is reported where it was met; anything else the
        // server refuses here only means this database cannot tell the accounts.
        if (e.ConnectionLost)
            throw;
        why = e.Message;
    }
    if (!why.isEmpty())
        accounts.clear();
    return why.isEmpty();
}

bool TPrivilegeSession::AccountExists(const QString &name)
{
    const TRolledBack ended{accountTransaction};
    sqlKonta.Close();
    sqlKonta.SQL = QStringList{QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :NAZWA")};
    sqlKonta.ParamByName(QStringLiteral("NAZWA")).SetAsString(name);
    try {
        sqlKonta.Open();
    } catch (...) {
        sqlKonta.Close();
        throw;
    }
    const bool exists = !sqlKonta.Eof();
    sqlKonta.Close();
    return exists;
}

TRoleCounts TPrivilegeSession::ReadRoleCounts(const QString &role)
{
    sqlRoleCounts.Close();
    sqlRoleCounts.ParamByName(QStringLiteral("ROLA1")).SetAsString(role);
    sqlRoleCounts.ParamByName(QStringLiteral("ROLA2")).SetAsString(role);
    sqlRoleCounts.Open();
    TRoleCounts counts{sqlRoleCounts.FieldByName(QStringLiteral("KONTA")).AsString(),
                       sqlRoleCounts.FieldByName(QStringLiteral("UPRAWNIENIA")).AsString(),
                       sqlRoleCounts.FieldByName(QStringLiteral("PUBLICZNA")).AsString() != QLatin1String("0")};
    sqlRoleCounts.Close();
    return counts;
}

TObjectAudit TPrivilegeSession::ReadAudit(const TMatrixObject &object, const QString &login, const QStringList &accounts,
                                          bool accountsWhole)
{
    sqlDostep.Close();
    sqlDostep.ParamByName(QStringLiteral("OBIEKT")).SetAsString(object.Name);
    sqlDostep.ParamByName(QStringLiteral("TYP")).SetAsString(QString::number(object.ObjectType()));
    sqlDostep.Open();
    // Users, roles and PUBLIC hold privileges; procedures, views, triggers and
    // the like hold them too, and pass them on to whoever may use them.
    std::vector<TPrivilegeRecord> records, routeRecords;
    while (!sqlDostep.Eof()) {
        TPrivilegeRecord record{object.Name, sqlDostep.Fields(2).AsString().trimmed(), sqlDostep.Fields(3).AsString(),
                                WithoutPadding(sqlDostep.Fields(0).AsString()), sqlDostep.Fields(1).AsString().toInt(),
                                WithoutPadding(sqlDostep.Fields(4).AsString()),
                                WithoutPadding(sqlDostep.Fields(5).AsString()), TRecordSource::Own,
                                object.ObjectType()};
        (IsRouteType(record.GranteeType) ? routeRecords : records).push_back(std::move(record));
        sqlDostep.Next();
    }
    sqlDostep.Close();
    // A view reads the tables and runs the procedures it selects from with
    // its owner's rights, with no record of its own: it is a route all the same.
    // The routes straight to the object, then whatever uses each of them,
    // until no new one appears: a procedure that runs one that reads the
    // table reaches it too. Each route is followed once, so a cycle ends.
    std::vector<TAuditRoute> routes;
    const auto addRoute = [&routes](const TAuditRoute &route) {
        if (std::none_of(routes.begin(), routes.end(), [&](const TAuditRoute &o) {
                return o.Type == route.Type && o.Name == route.Name;
            }))
            routes.push_back(route);
    };
    for (const TPrivilegeRecord &r : routeRecords)
        addRoute({r.GranteeType, r.Grantee, QString(), QString()});
    for (const QString &view : ReadViewsOver(object.Kind, object.Name))
        addRoute({GranteeView, view, QString(), QString(), true});
    std::sort(routes.begin(), routes.end());
    std::set<std::pair<int, QString>> followed;
    if (const int selfType = RouteTypeOf(object.Kind))
        followed.insert({selfType, object.Name});
    for (const TAuditRoute &route : routes)
        followed.insert({route.Type, route.Name});
    std::vector<TRouteReach> reaches;
    for (size_t i = 0; i < routes.size(); ++i) {
        std::vector<std::pair<int, QString>> users;
        ReadRouteUsers(routes[i], reaches, users);
        const QString via = RouteWord(routes[i].Type) + ' ' + routes[i].Name +
                            (routes[i].Via.isEmpty() ? QString() : QStringLiteral(" → ") + routes[i].Via);
        std::sort(users.begin(), users.end());
        for (const auto &[type, name] : users)
            if (followed.insert({type, name}).second)
                routes.push_back({type, name, via, QString()});
    }
    std::vector<std::pair<QString, QString>> memberships;
    sqlCzlonkowie.Open();
    while (!sqlCzlonkowie.Eof()) {
        memberships.emplace_back(WithoutPadding(sqlCzlonkowie.Fields(0).AsString()),
                                 WithoutPadding(sqlCzlonkowie.Fields(1).AsString()));
        sqlCzlonkowie.Next();
    }
    sqlCzlonkowie.Close();
    const QString owner = ReadOwner(object.Kind, object.Name);
    sqlWlasciciel.Close();
    sqlWlasciciel.SQL =
        QStringList{QStringLiteral("select MON$OWNER, MON$DATABASE_NAME, MON$SEC_DATABASE from MON$DATABASE")};
    sqlWlasciciel.Open();
    const QString databaseOwner = sqlWlasciciel.Eof() ? QString() : WithoutPadding(sqlWlasciciel.Fields(0).AsString());
    TMappingPlace place;
    if (!sqlWlasciciel.Eof())
        place = {sqlWlasciciel.Fields(1).AsString().trimmed(), sqlWlasciciel.Fields(2).AsString().trimmed()};
    sqlWlasciciel.Close();
    TObjectAudit audit;
    audit.Load(object, owner, login, records, memberships, accounts, accountsWhole);
    audit.AddRoutes(routes, routeRecords, reaches, memberships);
    audit.SetDatabaseOwner(databaseOwner);
    // Who a login becomes decides what it reaches.
    audit.AddMappings(::ReadMappings(&IBDatabase1, &IBTransaction1).Mappings, accounts, place);
    return audit;
}

QStringList TPrivilegeSession::ReadViewsOver(TObjectKind kind, const QString &name)
{
    // The context type tells what a view selects from (0 a table, 1 a view,
    // 2 a procedure, of RDB$PACKAGE_NAME when packaged): the name alone takes
    // a packaged procedure for a table of the same name.
    const char *where = nullptr;
    switch (kind) {
    case TObjectKind::Table:
    case TObjectKind::View:
        where = "RDB$RELATION_NAME = :NAZWA and coalesce(RDB$CONTEXT_TYPE, 0) in (0, 1)";
        break;
    case TObjectKind::Procedure:
        where = "RDB$RELATION_NAME = :NAZWA and RDB$CONTEXT_TYPE = 2 and RDB$PACKAGE_NAME is null";
        break;
    case TObjectKind::Package: where = "RDB$PACKAGE_NAME = :NAZWA and RDB$CONTEXT_TYPE = 2"; break;
    default: return {};
    }
    sqlDrogi.Close();
    sqlDrogi.SQL = QStringList{QStringLiteral("select distinct RDB$VIEW_NAME from RDB$VIEW_RELATIONS where ") +
                               QLatin1String(where)};
    sqlDrogi.ParamByName(QStringLiteral("NAZWA")).SetAsString(name);
    return ReadNames(sqlDrogi);
}

QString TPrivilegeSession::ReadOwner(TObjectKind kind, const QString &name)
{
    const auto [table, column] = OwnerSource(kind);
    sqlWlasciciel.Close();
    sqlWlasciciel.SQL = QStringList{QStringLiteral("select RDB$OWNER_NAME from %1 where %2 = :NAZWA")
                                        .arg(QLatin1String(table), QLatin1String(column))};
    sqlWlasciciel.ParamByName(QStringLiteral("NAZWA")).SetAsString(name);
    sqlWlasciciel.Open();
    const QString owner = sqlWlasciciel.Eof() ? QString() : WithoutPadding(sqlWlasciciel.Fields(0).AsString());
    sqlWlasciciel.Close();
    return owner;
}

void TPrivilegeSession::ReadRouteUsers(TAuditRoute &route, std::vector<TRouteReach> &reaches,
                                       std::vector<std::pair<int, QString>> &routeUsers)
{
    // Fixed texts, chosen by kind: a routine is used through EXECUTE, a view
    // by reading or changing it, a trigger by changing its table.
    QString where;
    if (route.Type == GranteeView) {
        where = QStringLiteral("RDB$RELATION_NAME = :NAZWA and RDB$OBJECT_TYPE = 0 and RDB$PRIVILEGE in ('S', 'I', 'U', 'D')");
        // A view over this view reads it with no record of its own.
        for (const QString &view : ReadViewsOver(TObjectKind::View, route.Name))
            routeUsers.emplace_back(GranteeView, view);
    } else if (route.Type == GranteeTrigger) {
        // A table's trigger fires on its own events only; one of the database
        // itself has no table: it runs for every account that connects (or
        // changes metadata), PUBLIC in short.
        sqlDrogi.Close();
        sqlDrogi.SQL = QStringList{QStringLiteral("select RDB$TRIGGER_TYPE, RDB$RELATION_NAME from RDB$TRIGGERS "
                                                  "where RDB$TRIGGER_NAME = :NAZWA")};
        sqlDrogi.ParamByName(QStringLiteral("NAZWA")).SetAsString(route.Name);
        sqlDrogi.Open();
        const int triggerType = sqlDrogi.Eof() ? 0 : sqlDrogi.Fields(0).AsString().toInt();
        const bool ofTable = !sqlDrogi.Eof() && !sqlDrogi.Fields(1).IsNull();
        sqlDrogi.Close();
        if (!ofTable) {
            route.Event = DatabaseEvent(triggerType);
            if (!route.Event.isEmpty())
                reaches.push_back({route.Name, route.Type, QStringLiteral("PUBLIC"), GranteeUser, route.Event});
        }
        // The letters come from the rule, never from the catalogue's text.
        QStringList letters;
        for (const QChar letter : ofTable ? TriggerPrivileges(triggerType) : QString())
            letters << QLatin1Char('\'') + letter + QLatin1Char('\'');
        if (letters.isEmpty())
            letters << QStringLiteral("''");
        where = QStringLiteral("RDB$OBJECT_TYPE = 0 and RDB$PRIVILEGE in (%1) and RDB$RELATION_NAME = "
                               "(select t.RDB$RELATION_NAME from RDB$TRIGGERS t where t.RDB$TRIGGER_NAME = :NAZWA)")
                    .arg(letters.join(QStringLiteral(", ")));
    } else {
        where = QStringLiteral("RDB$RELATION_NAME = :NAZWA and RDB$OBJECT_TYPE = %1 and RDB$PRIVILEGE = 'X'")
                    .arg(route.Type);
        // A view that selects from this procedure (or one of this package's) runs it with no record of its own.
        const TObjectKind kind = route.Type == GranteePackage ? TObjectKind::Package
                                 : route.Type == GranteeProcedure ? TObjectKind::Procedure
                                                                  : TObjectKind::Function;
        for (const QString &view : ReadViewsOver(kind, route.Name))
            routeUsers.emplace_back(GranteeView, view);
    }
    sqlDrogi.Close();
    sqlDrogi.SQL = QStringList{
        QStringLiteral("select distinct RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE from RDB$USER_PRIVILEGES"),
        QStringLiteral("where RDB$USER_TYPE in (8, 13, 1, 2, 5, 15, 18) and RDB$GRANT_OPTION is not null and ") + where};
    sqlDrogi.ParamByName(QStringLiteral("NAZWA")).SetAsString(route.Name);
    sqlDrogi.Open();
    while (!sqlDrogi.Eof()) {
        const QString user = WithoutPadding(sqlDrogi.Fields(0).AsString());
        const int type = sqlDrogi.Fields(1).AsString().toInt();
        if (IsRouteType(type))
            routeUsers.emplace_back(type, user);
        else
            reaches.push_back({route.Name, route.Type, user, type, sqlDrogi.Fields(2).AsString().trimmed()});
        sqlDrogi.Next();
    }
    sqlDrogi.Close();
}

bool TPrivilegeSession::ReadReport(std::vector<TReportRecord> &records, const std::function<bool(int)> &progress)
{
    // Its own read-only transaction, ended whatever happens.
    const TRolledBack ended{IBTransactionRaport};
    sqlRaport.Close();
    sqlRaport.Open();
    const TIBField grantee = sqlRaport.Fields(0), granteeType = sqlRaport.Fields(1), object = sqlRaport.Fields(2),
                   objectType = sqlRaport.Fields(3), view = sqlRaport.Fields(4), privilege = sqlRaport.Fields(5),
                   field = sqlRaport.Fields(6), option = sqlRaport.Fields(7), grantor = sqlRaport.Fields(8);
    while (!sqlRaport.Eof()) {
        records.push_back({WithoutPadding(grantee.AsString()), granteeType.AsString().toInt(),
                           WithoutPadding(object.AsString()), objectType.AsString().toInt(),
                           view.AsString() == QLatin1String("1"), WithoutPadding(privilege.AsString()),
                           WithoutPadding(field.AsString()), option.AsString(), WithoutPadding(grantor.AsString())});
        sqlRaport.Next();
        if (records.size() % 256 == 0 && !progress(static_cast<int>(records.size()))) {
            sqlRaport.Close();
            return false;
        }
    }
    sqlRaport.Close();
    return true;
}

// --- Changes ---

void TPrivilegeSession::Execute(const QString &statement)
{
    sqlQuery1.Close();
    sqlQuery1.SQL = QStringList{statement};
    sqlQuery1.ExecSQL();
}

int TPrivilegeSession::RunChange(const std::vector<QStringList> &groups, const TFailure &failed)
{
    if (!Connected())
        return 0;
    const QString savepoint = QStringLiteral("KANDRELL_UNDO_%1").arg(++savepointSerial);
    const qsizetype before = pending.size();
    bool set = false;
    try {
        StartWriting();
        Execute(QStringLiteral("SAVEPOINT ") + savepoint);
        set = true;
        for (const QStringList &group : groups)
            RunAct(group, failed);
    } catch (const Exception &e) {
        // A lost attachment took every step with it; anything else ends the change here.
        DropIfLost(e);
        failed(e);
    }
    if (!Connected())
        return 0;
    const int taken = static_cast<int>(pending.size() - before);
    if (taken > 0)
        undoSteps.push_back({savepoint, before});
    else if (set)
        Execute(QStringLiteral("RELEASE SAVEPOINT ") + savepoint + QStringLiteral(" ONLY")); // nothing to undo
    StopWritingIfIdle();
    return taken;
}

void TPrivilegeSession::RunAct(const QStringList &statements, const TFailure &failed)
{
    // A single statement is all or nothing on the server by itself; several
    // build on each other and are undone whole when one is refused.
    const bool several = statements.size() > 1;
    // Named only where one is set: a bulk act runs thousands of single statements.
    const QString savepoint = several ? QStringLiteral("KANDRELL_ACT_%1").arg(++savepointSerial) : QString();
    if (several)
        Execute(QStringLiteral("SAVEPOINT ") + savepoint);
    const qsizetype before = pending.size();
    for (const QString &statement : statements) {
        try {
            Execute(statement);
            pending << statement;
        } catch (const Exception &e) {
            const auto *ib = dynamic_cast<const EIBError *>(&e);
            if (ib && ib->ConnectionLost)
                throw;
            failed(e);
            if (several && pending.size() > before) {
                Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
                pending.resize(before);
            }
            break;
        }
    }
    if (several)
        Execute(QStringLiteral("RELEASE SAVEPOINT ") + savepoint + QStringLiteral(" ONLY"));
}

void TPrivilegeSession::Undo()
{
    if (!Connected() || undoSteps.empty())
        return;
    const TUndoStep step = undoSteps.back();
    Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + step.Savepoint);
    // Rolled back to, it stays on the server until released; undo is done with it.
    Execute(QStringLiteral("RELEASE SAVEPOINT ") + step.Savepoint + QStringLiteral(" ONLY"));
    undoSteps.pop_back();
    pending.resize(step.Pending);
    StopWritingIfIdle();
}

void TPrivilegeSession::Commit()
{
    try {
        // Ended for real: the next read starts a new transaction and shows
        // what other attachments committed meanwhile.
        IBTransaction1.Commit();
    } catch (const EIBError &e) {
        if (!e.Conflict && !e.ConnectionLost)
            throw;
        EIBError explained(e.Conflict ? ConflictReport(e, true) : CommitLostText(e.Message), e.SQLCode);
        explained.Conflict = e.Conflict;
        explained.ConnectionLost = e.ConnectionLost;
        throw explained;
    }
    Forget();
    if (OnCommitted)
        OnCommitted();
}

TOtherTransaction TPrivilegeSession::ReadOtherTransaction(const Exception &conflict)
{
    TOtherTransaction other;
    const auto *ib = dynamic_cast<const EIBError *>(&conflict);
    if (!ib || !IBDatabase1.Connected())
        return other;
    other.Id = ib->NumberOf(isc_concurrent_transaction);
    if (other.Id <= 0)
        return other;
    try {
        // A fresh read-committed look: the monitoring tables are a snapshot
        // taken per transaction.
        TIBTransaction transaction(&IBDatabase1);
        transaction.ReadOnly = true;
        transaction.ReadCommitted = true;
        TIBQuery query(&IBDatabase1, &transaction);
        query.SQL = QStringList{QStringLiteral(
            "select iif(exists(select * from RDB$TRANSACTIONS where RDB$TRANSACTION_ID = :ID and "
            "RDB$TRANSACTION_STATE = 1), 2, iif(exists(select * from MON$TRANSACTIONS where MON$TRANSACTION_ID = :ID), "
            "1, 0)) from RDB$DATABASE")};
        query.ParamByName(QStringLiteral("ID")).SetAsString(QString::number(other.Id));
        query.Open();
        const int state = query.Fields(0).AsString().toInt();
        query.Close();
        transaction.Rollback();
        other.State = state == 2   ? TOtherTransaction::TState::Limbo
                      : state == 1 ? TOtherTransaction::TState::Open
                                   : TOtherTransaction::TState::Unknown;
    } catch (const Exception &) {
        // Not to be looked up (a login that may not read the monitoring
        // tables, a gone attachment): the general words stay.
        other.State = TOtherTransaction::TState::Unknown;
    }
    return other;
}

QString TPrivilegeSession::ConflictReport(const Exception &conflict, bool atCommit)
{
    return ConflictText(conflict.Message, atCommit, ReadOtherTransaction(conflict));
}

void TPrivilegeSession::Rollback()
{
    IBTransaction1.Rollback();
    Forget();
}

TMappingReading TPrivilegeSession::ReadMappings()
{
    TIBTransaction transaction(&IBDatabase1);
    transaction.ReadOnly = true;
    transaction.ReadCommitted = true;
    TMappingReading reading = ::ReadMappings(&IBDatabase1, &transaction);
    transaction.Rollback();
    return reading;
}

void TPrivilegeSession::ChangeMapping(const QString &statement)
{
    TIBTransaction transaction(&IBDatabase1);
    transaction.LockTimeout = LockTimeoutSeconds;
    TIBQuery query(&IBDatabase1, &transaction);
    query.SQL = QStringList{statement};
    query.ExecSQL();
    transaction.Commit();
}
