// Connecting, reading the accounts and filling the privilege matrix for
// 2,000, 8,000 and 20,000 tables and 500 procedures, the account holding all five privileges on each
// table, execute on each procedure and 50 of 200 roles, from an empty matrix
// as after "Rozłącz", paired with the lean C client running the same queries;
// wall time and client CPU. The client's work per object must not grow with
// the size. Then the cost of a refresh per privilege record, at three shares
// of the 2,000 tables, to show it stays linear.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace fbtest;

namespace {

const int procedures = 500, roles = 200, held = 50;
const QString account = QStringLiteral("KB_MATRIX");

QString MakeMatrixDatabase(int tables)
{
    // Procedures the account may execute; roles with SELECT on five tables
    // each, a quarter of them held by the account.
    return MakeTablesDatabase(QStringLiteral("bench_matrix%1.fdb").arg(tables), tables, account, [tables](const QString &path) {
        Connection c(path);
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'create procedure P' || lpad(i, 4, '0') || ' as begin end'; "
                              "execute statement 'grant execute on procedure P' || lpad(i, 4, '0') || ' to %2'; "
                              "i = i + 1; end end")
                   .arg(procedures)
                   .arg(account));
        c.Exec(QStringLiteral("execute block as declare i int = 0; declare j int; begin while (i < %1) do begin "
                              "execute statement 'create role R' || lpad(i, 4, '0'); j = 0; while (j < 5) do begin "
                              "execute statement 'grant select on T' || lpad(mod(i * 5 + j, %2), 5, '0') || ' to role R' "
                              "|| lpad(i, 4, '0'); j = j + 1; end "
                              "if (i < %3) then execute statement 'grant R' || lpad(i, 4, '0') || ' to %4'; "
                              "i = i + 1; end end")
                   .arg(roles)
                   .arg(tables)
                   .arg(held)
                   .arg(account));
    });
}

void CompareMatrix(const QString &path, int tables, int pairs)
{
    auto *f = Form_Uprawnienia;
    const QByteArray database = (QStringLiteral("localhost:") + path).toUtf8();
    const QByteArray password = SysdbaPassword().toUtf8();
    const QByteArray grantee = account.toUtf8();

    int ourRows = 0, ourHeld = 0, ourRecords = 0, ourGrantees = 0, ourAccounts = 0, theirRows = 0, theirRecords = 0,
        theirGrantees = 0, theirAccounts = 0;
    const TPaired result = RunPaired(
        pairs,
        [&] {
            f->ChooseKnownDatabase(path);
            ourRows = f->SG2->RowCount() - 1;
            ourRecords = static_cast<int>(f->Access().RecordCount());
            ourGrantees = static_cast<int>(f->GranteeNames().size() + f->DatabaseRoles().size());
            ourAccounts = static_cast<int>(f->Accounts().size());
            ourHeld = 0;
            for (int row = 1; row <= ourRows; ++row)
                for (int col = 1; col <= MatrixColumnCount; ++col)
                    ourHeld += !f->SG2->Cells(col, row).isEmpty();
            f->Session().IBDatabase1.Close();
        },
        [&] {
            LeanSession s;
            LeanOpen(&s, database.constData(), "SYSDBA", password.constData());
            theirAccounts = LeanReadAccounts(&s);
            theirRows = LeanLoadTables(&s);
            theirGrantees = LeanLoadGrantees(&s);
            theirRecords = LeanLoadPrivileges(&s, grantee.constData());
            LeanClose(&s);
        },
        [&] {
            RequireSameWork("objects", ourRows, theirRows);
            RequireSameWork("grantee names and roles read", ourGrantees, theirGrantees);
            RequireSameWork("accounts read", ourAccounts, theirAccounts);
            RequireSameWork("privilege records read", ourRecords, theirRecords);
            RequireSameWork("cells held", ourHeld, 5 * tables + procedures);
        },
        [f] {
            f->ClearPrivilegeGrid();
            QCoreApplication::processEvents(); // paint, untimed
        });
    std::printf("objects: %d in the matrix, %d by the lean client; cells held %d; records %d and %d\n",
                ourRows, theirRows, ourHeld, ourRecords, theirRecords);
    PrintPaired(QStringLiteral("connect, LoadTables, grantees and roles, LoadPrivileges on %1 tables, %2 procedures, "
                               "%3 roles, detach")
                    .arg(tables)
                    .arg(procedures)
                    .arg(roles),
                QStringLiteral("lean C"), result, 1.02, 1.10);
    std::printf("  client CPU above the lean client's, per object: %.2f us\n",
                (result.oursCpu - result.theirsCpu) / ourRows * 1e6);
}

// Refresh cost per record: grants on a quarter, half and all of the tables.
void CompareRefreshShares(const QString &path, int tables)
{
    auto *f = Form_Uprawnienia;
    f->ChooseKnownDatabase(path);
    std::printf("LoadPrivileges per privilege record (linear when it stays flat):\n");
    for (int share : {4, 2, 1}) {
        f->cbxDlaWTabel->setChecked(true);
        f->aRevokeAll->trigger();
        for (int row = 1; row <= tables / share; ++row)
            f->Session().RunChange({f->Access().RowStatements(row, TAccountAccess::TRowAct::GrantAll)},
                                   [](const Exception &e) { std::fprintf(stderr, "%s\n", qPrintable(e.Message)); });
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer clock;
            clock.start();
            f->LoadPrivileges();
            times.push_back(clock.nsecsElapsed() / 1e9);
        }
        std::sort(times.begin(), times.end());
        const int records = 5 * tables / share;
        std::printf("  %5d records: %.4f s, %.2f us a record\n", records, times[3], times[3] / records * 1e6);
    }
    f->Session().Rollback();
    f->Session().IBDatabase1.Close();
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    // The window on screen, as the administrator has it: every fill reaches a live view.
    Form1->LoginUser = QStringLiteral("SYSDBA");
    PreparePrivilegesWindow(account);
    Form_Uprawnienia->show();
    // Sizes from the command line, for profiling one of them.
    QList<int> sizes;
    for (const QString &arg : app.arguments().mid(1))
        sizes << arg.toInt();
    if (sizes.isEmpty())
        sizes = {2000, 8000, 20000};
    QString first;
    for (int tables : sizes) {
        const QString path = MakeMatrixDatabase(tables);
        if (first.isEmpty())
            first = path;
        // Fewer pairs where one pair takes seconds; fewer still when asked,
        // for running under a profiler.
        const int pairs = qEnvironmentVariableIntValue("KANDRELL_BENCH_PAIRS");
        CompareMatrix(path, tables, pairs > 0 ? pairs : tables <= 2000 ? 21 : tables <= 8000 ? 11 : 7);
    }
    CompareRefreshShares(first, sizes.first());
    Form_Uprawnienia->hide();
    DestroyForms();
    DropUserIfExists(account);
    return 0;
}
