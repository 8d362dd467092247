// Connecting and filling the privilege matrix for 2,000 tables (10,000
// privilege records), beside isql-fb running the same two queries.
#include "BenchSupport.h"
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <cstdio>

using namespace fbtest;

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    const int tables = 2000, runs = 9;
    const QString account = QStringLiteral("KB_MATRIX");
    const QString path = MakeTablesDatabase(QStringLiteral("bench_matrix.fdb"), tables, account);
    PreparePrivilegesWindow(path, account);
    auto *f = Form_Uprawnienia;

    int held = 0;
    const double ours = MedianSeconds(runs, [&] {
        f->ConnectDatabase();
        held = 0;
        for (int row = 1; row < f->SG2->RowCount(); ++row)
            for (int col = 1; col <= 5; ++col)
                held += f->SG2->Cells(col, row) == QLatin1String("0");
        f->IBDatabase1.Close();
    });
    // The same two queries, the parameter written in as a literal.
    QString script = f->sqlTabele.SQL.join('\n') + QStringLiteral(";\n") + f->sqlUprawnienia.SQL.join('\n') +
                     QStringLiteral(";\n");
    script.replace(QStringLiteral(":UserName"), QStringLiteral("'") + account + QStringLiteral("'"));
    const QByteArray input = script.toUtf8();
    const double theirs = MedianSeconds(runs, [&] {
        RunIsql(path, input);
    });
    std::printf("tables in the matrix: %d, cells held: %d\n", f->SG2->RowCount() - 1, held);
    PrintComparison(QStringLiteral("connect + LoadTables + LoadPrivileges (in process)"), ours,
                    QStringLiteral("isql-fb, the same two queries (whole process)"), theirs, 1.25);
    DestroyForms();
    return 0;
}
