// GRANT ALL on every table of a 2,000-table database in one transaction, then
// one matrix reload, paired with the lean C client running the same 2,000
// statements through isc_dsql_execute_immediate and the reload query. Each
// run starts connected with nothing pending.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QCheckBox>
#include <cstdio>

using namespace fbtest;

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    const int tables = 2000;
    const QString account = QStringLiteral("KB_GRANTS");
    const QString path = MakeTablesDatabase(QStringLiteral("bench_grants.fdb"), tables, QString());
    PreparePrivilegesWindow(account);
    auto *f = Form_Uprawnienia;
    f->show();
    f->ChooseKnownDatabase(path);
    f->cbxDlaWTabel->setChecked(true);

    const QByteArray database = (QStringLiteral("localhost:") + path).toUtf8();
    const QByteArray password = SysdbaPassword().toUtf8();
    const QByteArray grantee = account.toUtf8();
    std::vector<QByteArray> statements;
    for (int i = 0; i < tables; ++i)
        statements.push_back(
            QStringLiteral("GRANT ALL ON \"T%1\" TO USER \"%2\"").arg(i, 4, 10, QLatin1Char('0')).arg(account).toUtf8());
    LeanSession lean;
    LeanOpen(&lean, database.constData(), "SYSDBA", password.constData());

    int ourHeld = 0, theirRecords = 0, ourStatements = 0, ourRecords = 0;
    const TPaired result = RunPaired(
        11,
        [&] {
            f->aGranAll->trigger();
            ourHeld = 0;
            ourStatements = static_cast<int>(f->Session().PendingStatements().size());
            ourRecords = static_cast<int>(f->Access().RecordCount());
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                for (int col = 1; col <= 5; ++col)
                    ourHeld += f->SG2->Cells(col, row) == QLatin1String("0");
        },
        [&] {
            for (const QByteArray &sql : statements)
                LeanExecute(&lean, sql.constData());
            theirRecords = LeanLoadPrivileges(&lean, grantee.constData());
        },
        [&] {
            RequireSameWork("statements run", ourStatements, static_cast<long>(statements.size()));
            RequireSameWork("privilege records read", ourRecords, theirRecords);
            RequireSameWork("cells held", ourHeld, 5 * tables);
        },
        [&] {
            if (f->Session().ChangesPending())
                f->Session().Rollback();
            LeanRollbackRetaining(&lean);
        });
    std::printf("cells held: %d in the matrix; privilege records read by the lean client: %d\n", ourHeld,
                theirRecords);
    PrintPaired(QStringLiteral("GRANT ALL on %1 tables in one transaction, then one reload").arg(tables),
                QStringLiteral("lean C"), result, 1.05);
    LeanClose(&lean);
    f->Session().Rollback();
    f->Session().IBDatabase1.Close();
    DestroyForms();
    return 0;
}
