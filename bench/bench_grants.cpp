// GRANT ALL on every table of a 2,000-table database in one transaction, then
// one matrix reload; and REVOKE ALL on every table of one where the account
// holds all five privileges on each, then one reload. Each is paired with the
// lean C client running the same 2,000 statements through
// isc_dsql_execute_immediate and the reload query. Each run starts connected
// with nothing pending.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <cstdio>

using namespace fbtest;

namespace {

const int tables = 2000;
const QString account = QStringLiteral("KB_GRANTS");

// `act` on every table of `path` against the lean client running
// `statementTemplate` for each table and the account; afterwards `heldAfter`
// cells hold a privilege.
void CompareBulk(const QString &what, const QString &path, QAction *act, const QString &statementTemplate,
                 int heldAfter)
{
    auto *f = Form_Uprawnienia;
    f->ChooseKnownDatabase(path);
    f->cbxDlaWTabel->setChecked(true);
    const QByteArray database = (QStringLiteral("localhost:") + path).toUtf8();
    const QByteArray password = SysdbaPassword().toUtf8();
    const QByteArray grantee = account.toUtf8();
    // The lean client knows the tables, as the matrix does, and composes
    // each statement as it runs it: composing is part of the work.
    std::vector<QByteArray> tableNames;
    for (int i = 0; i < tables; ++i)
        tableNames.push_back(TableName(i).toUtf8());
    const QByteArray format = QString(statementTemplate).replace(QLatin1String("%1"), QLatin1String("%s"))
                                  .replace(QLatin1String("%2"), QLatin1String("%s"))
                                  .toUtf8();
    LeanSession lean;
    LeanOpen(&lean, database.constData(), "SYSDBA", password.constData());

    int ourHeld = 0, theirRecords = 0, ourStatements = 0, ourRecords = 0;
    // More pairs when asked, for running under a profiler.
    const int pairs = qEnvironmentVariableIntValue("KANDRELL_BENCH_PAIRS");
    const TPaired result = RunPaired(
        pairs > 0 ? pairs : 11,
        [&] {
            act->trigger();
            ourHeld = 0;
            ourStatements = static_cast<int>(f->Session().PendingStatements().size());
            ourRecords = static_cast<int>(f->Access().RecordCount());
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                for (int col = 1; col <= 5; ++col)
                    ourHeld += f->SG2->Cells(col, row) == QLatin1String("0");
        },
        [&] {
            char sql[512];
            for (const QByteArray &table : tableNames) {
                std::snprintf(sql, sizeof sql, format.constData(), table.constData(), grantee.constData());
                LeanExecute(&lean, sql);
            }
            theirRecords = LeanLoadPrivileges(&lean, grantee.constData());
        },
        [&] {
            RequireSameWork("statements run", ourStatements, static_cast<long>(tableNames.size()));
            // Nothing left after a revoke: both read no record, the grid holds none.
            RequireSameWork("privilege records read", ourRecords + 1, theirRecords + 1);
            RequireSameWork("cells held", ourHeld + 1, heldAfter + 1);
        },
        [&] {
            if (f->Session().ChangesPending()) {
                f->Session().Rollback();
                f->LoadPrivileges();
            }
            LeanRollbackRetaining(&lean);
        });
    std::printf("cells held: %d in the matrix; privilege records read by the lean client: %d\n", ourHeld,
                theirRecords);
    PrintPaired(what.arg(tables), QStringLiteral("lean C"), result, 1.02, 1.10);
    LeanClose(&lean);
    f->Session().Rollback();
    f->Session().IBDatabase1.Close();
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    PreparePrivilegesWindow(account);
    Form_Uprawnienia->show();
    CompareBulk(QStringLiteral("GRANT ALL on %1 tables in one transaction, then one reload"),
                MakeTablesDatabase(QStringLiteral("bench_grants.fdb"), tables, QString()), Form_Uprawnienia->aGranAll,
                QStringLiteral("GRANT ALL ON \"%1\" TO USER \"%2\""), 5 * tables);
    CompareBulk(QStringLiteral("REVOKE ALL on %1 tables in one transaction, then one reload"),
                MakeTablesDatabase(QStringLiteral("bench_revokes.fdb"), tables, account), Form_Uprawnienia->aRevokeAll,
                QStringLiteral("REVOKE ALL ON \"%1\" FROM USER \"%2\""), 0);
    Form_Uprawnienia->hide();
    DestroyForms();
    DropUserIfExists(account);
    return 0;
}
