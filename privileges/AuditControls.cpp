// The privileges window's view of one object: who can reach it, read from
// the object's records, and toggled in the window's open transaction.
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Uprawnienia.h"
#include "app/Unit1.h"
#include "ui/BusyCursor.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QCheckBox>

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
    std::vector<TPrivilegeRecord> records;
    while (!sqlDostep.Eof()) {
        records.push_back({object.Name, sqlDostep.Fields(2).AsString().trimmed(), sqlDostep.Fields(3).AsString(),
                           WithoutPadding(sqlDostep.Fields(0).AsString()), sqlDostep.Fields(1).AsString().toInt(),
                           WithoutPadding(sqlDostep.Fields(4).AsString()), WithoutPadding(sqlDostep.Fields(5).AsString()),
                           TRecordSource::Own, object.ObjectType()});
        sqlDostep.Next();
    }
    sqlDostep.Close();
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
    TObjectAudit audit;
    audit.Load(object, owner, Form1->LoginUser, records, memberships, AccountNames());
    return audit;
}

void TForm_Uprawnienia::ToggleAudit(const TObjectAudit &audit, int auditRow, int col)
{
    if (!IBDatabase1.Connected() || auditRow < 0 || auditRow >= static_cast<int>(audit.Rows().size()))
        return;
    const TAuditRow &row = audit.Rows()[static_cast<size_t>(auditRow)];
    const TMatrixObject &object = audit.Object();
    if (col > 0 && !object.Takes(col))
        return;
    // As in the matrix: the name cell judged by SELECT, or by the one privilege.
    const int judged = col > 0 ? col : object.IsRelation() ? 1 : ExecuteColumn;
    const int state = CellState(row.Access.Cell(1, judged).State);
    const QString keyword = row.Access.Keyword(1, col, col > 0 && col <= PrivilegeColumnCount ? SG2->Cells(col, 0) : QString());
    const QString statementTemplate = ToggleTemplate(keyword, col == 0, state, cbxWithGrantOption->isChecked());
    const QString name = row.Grantee.Name;
    const int type = row.Grantee.Type();
    RunChange(QStringLiteral("UU.W.419"), [&] {
        TBusyCursor busy;
        if (!statementTemplate.startsWith(QLatin1String("REVOKE"))) {
            RunStatement(FillTemplate(statementTemplate, object, name, type), QStringLiteral("UU.W.419"));
            return;
        }
        for (const TRevokeStep &step : row.Access.RevokeSteps(1, col))
            if (!RunStatement(FillTemplate(QStringLiteral("REVOKE ") + step.Privilege +
                                               QStringLiteral(" ON <TABLENAME> FROM <USERNAME>"),
                                           object, name, type) +
                                  (step.Grantor.isEmpty() ? QString() : GrantedByClause(step.Grantor)),
                              QStringLiteral("UU.W.419")))
                break;
    });
    UpdatePrivilegeActions();
}
