// The privileges window's view of one object: who can reach it, read from
// the object's records, and toggled in the window's open transaction.
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Uprawnienia.h"
#include "app/Unit1.h"
#include "ui/BusyCursor.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QCheckBox>
#include <algorithm>

namespace {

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

} // namespace

void TForm_Uprawnienia::aDostepExecute()
{
    const int row = SG2->Row();
    if (!IBDatabase1.Connected() || row < 1 || !SG2->RowShown(row) || Matrix.Object(row).Name.isEmpty())
        return;
    const TMatrixObject object = Matrix.Object(row);
    TForm_Dostep view(this, ImageListSG2, object.IsRelation() ? PrivilegeColumnCount : 1);
    view.OnLoad = [this, object] {
        try {
            return ReadAudit(object);
        } catch (const Exception &e) {
            DropIfConnectionLost(e);
            throw;
        }
    };
    view.OnToggle = [this](const TObjectAudit &audit, int auditRow, int col) { ToggleAudit(audit, auditRow, col); };
    view.exec();
    // Back at the same account and row, with what the view changed.
    ReloadAfterStatement();
}

TObjectAudit TForm_Uprawnienia::ReadAudit(const TMatrixObject &object)
{
    TBusyCursor busy;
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
    // A view reads the tables it selects from with its owner's rights, with
    // no record of its own: it is a route all the same.
    if (object.IsRelation()) {
        sqlDrogi.Close();
        sqlDrogi.SQL = QStringList{QStringLiteral("select distinct RDB$VIEW_NAME from RDB$VIEW_RELATIONS "
                                                  "where RDB$RELATION_NAME = :NAZWA")};
        sqlDrogi.ParamByName(QStringLiteral("NAZWA")).SetAsString(object.Name);
        sqlDrogi.Open();
        while (!sqlDrogi.Eof()) {
            const QString view = WithoutPadding(sqlDrogi.Fields(0).AsString());
            const bool granted = std::any_of(routeRecords.begin(), routeRecords.end(), [&](const TPrivilegeRecord &r) {
                return r.GranteeType == GranteeView && r.Grantee == view;
            });
            if (!granted)
                routeRecords.push_back({object.Name, QStringLiteral("S"), QStringLiteral("0"), view, GranteeView,
                                        Form1->LoginUser, QString(), TRecordSource::Own, object.ObjectType()});
            sqlDrogi.Next();
        }
        sqlDrogi.Close();
    }
    std::vector<TRouteReach> reaches;
    std::vector<std::pair<int, QString>> routes;
    for (const TPrivilegeRecord &r : routeRecords)
        if (std::find(routes.begin(), routes.end(), std::make_pair(r.GranteeType, r.Grantee)) == routes.end())
            routes.emplace_back(r.GranteeType, r.Grantee);
    for (const auto &[type, name] : routes)
        ReadRouteReaches(type, name, reaches);
    std::vector<std::pair<QString, QString>> memberships;
    sqlCzlonkowie.Open();
    while (!sqlCzlonkowie.Eof()) {
        memberships.emplace_back(WithoutPadding(sqlCzlonkowie.Fields(0).AsString()),
                                 WithoutPadding(sqlCzlonkowie.Fields(1).AsString()));
        sqlCzlonkowie.Next();
    }
    sqlCzlonkowie.Close();
    const auto [table, column] = OwnerSource(object.Kind);
    sqlWlasciciel.Close();
    sqlWlasciciel.SQL = QStringList{QStringLiteral("select RDB$OWNER_NAME from %1 where %2 = :NAZWA")
                                        .arg(QLatin1String(table), QLatin1String(column))};
    sqlWlasciciel.ParamByName(QStringLiteral("NAZWA")).SetAsString(object.Name);
    sqlWlasciciel.Open();
    const QString owner = sqlWlasciciel.Eof() ? QString() : WithoutPadding(sqlWlasciciel.Fields(0).AsString());
    sqlWlasciciel.Close();
    sqlWlasciciel.Close();
    sqlWlasciciel.SQL = QStringList{QStringLiteral("select MON$OWNER from MON$DATABASE")};
    sqlWlasciciel.Open();
    const QString databaseOwner = sqlWlasciciel.Eof() ? QString() : WithoutPadding(sqlWlasciciel.Fields(0).AsString());
    sqlWlasciciel.Close();
    TObjectAudit audit;
    audit.Load(object, owner, Form1->LoginUser, records, memberships, AccountNames());
    audit.AddRoutes(routeRecords, reaches, memberships);
    audit.SetDatabaseOwner(databaseOwner);
    return audit;
}

void TForm_Uprawnienia::ReadRouteReaches(int routeType, const QString &route, std::vector<TRouteReach> &reaches)
{
    // Fixed texts, chosen by kind: a routine is used through EXECUTE, a view
    // by reading or changing it, a trigger by changing its table.
    QString where;
    if (routeType == GranteeView)
        where = QStringLiteral("RDB$RELATION_NAME = :NAZWA and RDB$OBJECT_TYPE = 0 and RDB$PRIVILEGE in ('S', 'I', 'U', 'D')");
    else if (routeType == GranteeTrigger)
        where = QStringLiteral("RDB$OBJECT_TYPE = 0 and RDB$PRIVILEGE in ('I', 'U', 'D') and RDB$RELATION_NAME = "
                               "(select t.RDB$RELATION_NAME from RDB$TRIGGERS t where t.RDB$TRIGGER_NAME = :NAZWA)");
    else
        where = QStringLiteral("RDB$RELATION_NAME = :NAZWA and RDB$OBJECT_TYPE = %1 and RDB$PRIVILEGE = 'X'")
                    .arg(routeType);
    sqlDrogi.Close();
    sqlDrogi.SQL = QStringList{
        QStringLiteral("select distinct RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE from RDB$USER_PRIVILEGES"),
        QStringLiteral("where RDB$USER_TYPE in (8, 13) and RDB$GRANT_OPTION is not null and ") + where};
    sqlDrogi.ParamByName(QStringLiteral("NAZWA")).SetAsString(route);
    sqlDrogi.Open();
    while (!sqlDrogi.Eof()) {
        reaches.push_back({route, routeType, WithoutPadding(sqlDrogi.Fields(0).AsString()),
                           sqlDrogi.Fields(1).AsString().toInt(), sqlDrogi.Fields(2).AsString().trimmed()});
        sqlDrogi.Next();
    }
    sqlDrogi.Close();
}

void TForm_Uprawnienia::ToggleAudit(const TObjectAudit &audit, int auditRow, int col)
{
    if (!IBDatabase1.Connected() || auditRow < 0 || auditRow >= static_cast<int>(audit.Rows().size()))
        return;
    const TAuditRow &row = audit.Rows()[static_cast<size_t>(auditRow)];
    // A procedure's or view's row, and those under it, say who reaches the
    // object that way; they are changed where they are granted.
    if (row.Kind != TAuditRow::TKind::Grantee)
        return;
    // As in the matrix: the rules give the statements, the one path runs them.
    RunChange(QStringLiteral("UU.W.419"), [&] {
        TBusyCursor busy;
        RunStatements(row.Access.ToggleStatements(1, col, cbxWithGrantOption->isChecked()), QStringLiteral("UU.W.419"));
    });
    UpdatePrivilegeActions();
}
