// Connecting and filling the privilege matrix for 2,000, 8,000 and 20,000
// tables, 500 procedures and 500 triggers, the account holding all five
// privileges on each table, execute on each procedure and 50 of 200 roles,
// from an empty matrix as after "Rozłącz", with the main window holding 2,
// 5,001 and 20,000 accounts read through its account database; paired with
// the lean C client doing what the window's job needs: the same queries,
// the account rows taken from the main window's list. Wall time and client
// CPU; the client's work per object must grow neither with the tables nor
// with the accounts. Then the cost of a refresh per privilege record, at
// three shares of the 2,000 tables, to show it stays linear.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "accounts/SqlAccountSource.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QElapsedTimer>
#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>

using namespace fbtest;

namespace {

const int procedures = 500, triggers = 500, roles = 200, held = 50;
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
        // Triggers and procedures that hold privileges of their own, as
        // grantees: each trigger on a table of its own, reading another.
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'create trigger TR' || lpad(i, 4, '0') || ' for T' || "
                              "lpad(mod(i, %2), 5, '0') || ' before insert as begin end'; "
                              "execute statement 'grant select on T' || lpad(mod(i + 1, %2), 5, '0') || "
                              "' to trigger TR' || lpad(i, 4, '0'); "
                              "i = i + 1; end end")
                   .arg(triggers)
                   .arg(tables));
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'grant select on T' || lpad(mod(i, %2), 5, '0') || "
                              "' to procedure P' || lpad(i, 4, '0'); "
                              "i = i + 1; end end")
                   .arg(procedures)
                   .arg(tables));
    });
}

// The main window's list as it reads it: every account of the server,
// through its account database.
void ListAccountsInMainWindow(const QString &accountDatabase)
{
    Form1->Accounts = TSqlAccountSource::Open(accountDatabase, SysdbaParams(), {});
    Form1->LoadUserList();
    PreparePrivilegesWindow(account);
}

void CompareMatrix(const QString &path, int tables, int pairs)
{
    auto *f = Form_Uprawnienia;
    const QByteArray database = (QStringLiteral("localhost:") + path).toUtf8();
    const QByteArray password = SysdbaPassword().toUtf8();
    const QByteArray grantee = account.toUtf8();
    // The main window's list as a C client would hold it: one name each.
    std::vector<QByteArray> listed;
    for (const TAccount &a : Form1->AccountList)
        listed.push_back(a.UserName.toUtf8());
    std::vector<const char *> names;
    for (const QByteArray &name : listed)
        names.push_back(name.constData());
    const int accounts = static_cast<int>(names.size());

    int ourRows = 0, ourHeld = 0, ourRecords = 0, ourGrantees = 0, ourAccounts = 0, theirRows = 0, theirRecords = 0,
        theirGrantees = 0, theirAccounts = 0;
    // The rows after the accounts, each side's, compared after the pair.
    QStringList ourExtra, theirExtra;
    LeanNames theirRowsKept = {};
    const TPaired result = RunPaired(
        pairs,
        [&] {
            f->ChooseKnownDatabase(path);
            f->Session().IBDatabase1.Close();
        },
        [&] {
            LeanSession s;
            LeanOpen(&s, database.constData(), "SYSDBA", password.constData());
            theirAccounts = LeanTakeAccounts(&s, names.data(), accounts);
            theirRows = LeanLoadTables(&s);
            theirGrantees = LeanLoadGrantees(&s, &theirRowsKept);
            theirRecords = LeanLoadPrivileges(&s, grantee.constData());
            LeanClose(&s);
        },
        [&] {
            theirExtra.clear();
            for (int i = 0; i < theirRowsKept.count; ++i)
                theirExtra << QString::fromUtf8(theirRowsKept.items[i]);
            LeanFreeNames(&theirRowsKept);
            RequireSameWork("objects", ourRows, theirRows);
            RequireSameWork("grantee rows", ourGrantees, theirGrantees);
            // The same rows after the accounts, in the same order: roles,
            // PUBLIC, code by kind, names without an account.
            if (ourExtra != theirExtra) {
                std::fprintf(stderr, "the grantee rows differ: %d and %d after the accounts\n",
                             static_cast<int>(ourExtra.size()), static_cast<int>(theirExtra.size()));
                std::exit(3);
            }
            RequireSameWork("account rows", ourAccounts, theirAccounts);
            RequireSameWork("account rows from the main window's list", ourAccounts, accounts);
            RequireSameWork("privilege records read", ourRecords, theirRecords);
            RequireSameWork("cells held", ourHeld, 5 * tables + procedures);
        },
        [f] {
            f->ClearPrivilegeGrid();
            QCoreApplication::processEvents(); // paint, untimed
        },
        // What the window shows, read for the check once the run's clock has stopped.
        [&] {
            ourRows = f->SG2->RowCount() - 1;
            ourRecords = static_cast<int>(f->Access().RecordCount());
            ourGrantees = f->SG1->RowCount() - 1;
            ourAccounts = static_cast<int>(f->Accounts().size());
            ourExtra.clear();
            for (int row = std::max(ourAccounts, 1) + 1; row <= ourGrantees; ++row)
                ourExtra << f->SG1->Cells(0, row);
            ourHeld = 0;
            for (int row = 1; row <= ourRows; ++row)
                for (int col = 1; col <= MatrixColumnCount; ++col)
                    ourHeld += !f->SG2->Cells(col, row).isEmpty();
        });
    std::printf("objects: %d in the matrix, %d by the lean client; cells held %d; records %d and %d; account rows "
                "%d and %d; grantee rows %d and %d (the same %d after the accounts)\n",
                ourRows, theirRows, ourHeld, ourRecords, theirRecords, ourAccounts, theirAccounts, ourGrantees,
                theirGrantees, static_cast<int>(ourExtra.size()));
    PrintPaired(QStringLiteral("connect, accounts from the main window, LoadTables, every grantee kind, "
                               "LoadPrivileges on %1 tables, %2 procedures, %3 triggers, %4 roles, %5 accounts, detach")
                    .arg(tables)
                    .arg(procedures)
                    .arg(triggers)
                    .arg(roles)
                    .arg(accounts),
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

// "accounts:tables,tables;accounts:tables": the runs asked for, e.g. "2:2000;5001:2000,8000".
std::vector<std::pair<int, QList<int>>> Plan(const QString &text)
{
    std::vector<std::pair<int, QList<int>>> plan;
    for (const QString &run : text.split(';', Qt::SkipEmptyParts)) {
        QList<int> tables;
        for (const QString &size : run.section(':', 1).split(',', Qt::SkipEmptyParts))
            tables << size.toInt();
        plan.emplace_back(run.section(':', 0, 0).toInt(), tables);
    }
    return plan;
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    // The window on screen, as the administrator has it: every fill reaches a live view.
    Form1->LoginUser = QStringLiteral("SYSDBA");
    Form1->IBSecurityService1.Params = SysdbaParams();
    PreparePrivilegesWindow(account);
    Form_Uprawnienia->show();
    const QString accountDatabase = CreateDatabase(QStringLiteral("bench_matrix_accounts.fdb"), {});
    // Accounts on the server besides the bench's own: SYSDBA, the matrix's
    // account and the tests' leftovers.
    const int others =
        Connection(accountDatabase).Column(QStringLiteral("select count(*) from SEC$USERS"), QString()).value(0).toInt();
    // Which sizes: KANDRELL_BENCH_PLAN, for profiling one of them.
    const QString asked = qEnvironmentVariable("KANDRELL_BENCH_PLAN");
    const auto plan = Plan(asked.isEmpty() ? QStringLiteral("2:2000,8000,20000;5001:2000,8000;20000:2000") : asked);
    std::map<int, QString> databases;
    int made = 0;
    QString first;
    for (const auto &[accounts, sizes] : plan) {
        // Made up to the count asked for, all told.
        const int wanted = std::max(0, accounts - others);
        if (wanted > made)
            CreateBenchAccounts(accountDatabase, made, wanted);
        else if (wanted < made)
            DropBenchAccounts(accountDatabase, wanted, made);
        made = wanted;
        ListAccountsInMainWindow(accountDatabase);
        for (int tables : sizes) {
            if (!databases.count(tables))
                databases[tables] = MakeMatrixDatabase(tables);
            if (first.isEmpty())
                first = databases[tables];
            // Fewer pairs where one pair takes seconds; fewer still when asked,
            // for running under a profiler.
            const int pairs = qEnvironmentVariableIntValue("KANDRELL_BENCH_PAIRS");
            CompareMatrix(databases[tables], tables, pairs > 0 ? pairs : tables <= 2000 ? 21 : tables <= 8000 ? 11 : 7);
        }
    }
    if (!first.isEmpty())
        CompareRefreshShares(first, plan.front().second.first());
    Form_Uprawnienia->hide();
    DestroyForms();
    if (made > 0)
        DropBenchAccounts(accountDatabase, 0, made);
    DropUserIfExists(account);
    return 0;
}
