// GRANT ALL on every table of a 2,000-table database plus the one matrix
// reload, beside isql-fb running the same 2,000 statements in one transaction.
#include "BenchSupport.h"
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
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
    const int tables = 2000, runs = 5;
    const QString account = QStringLiteral("KB_GRANTS");
    const QString path = MakeTablesDatabase(QStringLiteral("bench_grants.fdb"), tables, QString());
    PreparePrivilegesWindow(path, account);
    auto *f = Form_Uprawnienia;
    f->ConnectDatabase();
    f->cbxDlaWTabel->setChecked(true);

    int held = 0;
    const double ours = MedianSeconds(
        runs,
        [&] {
            f->aGranAllExecute();
            held = 0;
            for (int row = 1; row < f->SG2->RowCount(); ++row)
                held += f->SG2->Cells(1, row) == QLatin1String("0");
        },
        [f] {
            if (f->ChangesPending)
                f->aOdrzucExecute();
        });
    f->aOdrzucExecute();
    f->IBDatabase1.Close();

    QString script;
    for (int i = 0; i < tables; ++i)
        script += QStringLiteral("GRANT ALL ON \"T%1\" TO \"%2\";\n").arg(i, 4, 10, QLatin1Char('0')).arg(account);
    script += QStringLiteral("ROLLBACK;\n");
    const QByteArray input = script.toUtf8();
    const double theirs = MedianSeconds(runs, [&] {
        RunIsql(path, input);
    });
    std::printf("tables granted: %d\n", held);
    PrintComparison(QStringLiteral("GRANT ALL on every table + one matrix reload (in process)"), ours,
                    QStringLiteral("isql-fb, the same statements in one transaction (whole process)"), theirs, 1.25);
    DestroyForms();
    return 0;
}
