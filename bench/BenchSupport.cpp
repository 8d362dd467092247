/*
 * Times two ways of doing the same work against each other in one process, and builds the
 * databases, accounts and window state such runs need. RunPaired sends each side through Timed,
 * which reads clocks and kernel counters around the work, and reduces the lists to the medians
 * that PrintPaired shows. MakeTablesDatabase fills a new database while forced writes are off and
 * turns them on again before it returns. PreparePrivilegesWindow needs Form1 and Form_Uprawnienia
 * to exist already. A failed gfix run or a difference in work ends the whole process with status
 * 1.
 */
#include "BenchSupport.h"
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include "ServerFixtures.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/StringGrid.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy, so the caller's list keeps its run order. The list must not be empty, which
// makes one pair the least RunPaired can work with. {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3)
// / 2 = 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Pages the kernel had to hand this process: each costs client CPU time
// that no instruction count shows.
double MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// Time the kernel worked for this process (sockets, pages).
double SystemSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
}

struct TTimes {
    double wall, cpu, faults, system;
};

TTimes Timed(const std::function<void()> &work, const std::function<void()> &prepare,
            const std::function<void()> &observe = {})
{
    if (prepare)
        prepare();
    const double faults = MinorFaults();
    const double system = SystemSeconds();
    // Read last of the counters, so the getrusage calls above do not count as the run's CPU time;
    // the wall clock starts later still.
    const double cpu = ProcessCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    work();
    const double wall = clock.nsecsElapsed() / 1e9, spent = ProcessCpuSeconds() - cpu;
    const TTimes times{wall, spent, MinorFaults() - faults, SystemSeconds() - system};
    if (observe)
        observe();
    return times;
}

} // namespace

// Adds one entry per pair to each list, ours in a and theirs in b. checkPair is called without a
// test, so it must hold a function, while prepare and observeOurs may be empty.
TPaired RunPaired(int pairs, const std::function<void()> &ours, const std::function<void()> &theirs,
                  const std::function<void()> &checkPair, const std::function<void()> &prepare,
                  const std::function<void()> &observeOurs)
{
    std::vector<double> a, b, ratios, aCpu, bCpu, cpuRatios, aFaults, bFaults, aSystem, bSystem;
    for (int i = 0; i < pairs; ++i) {
        TTimes x, y;
        // Even pairs run ours first, odd pairs theirs, so a gain from caches the other side has
        // just warmed does not fall to one side throughout.
        if (i % 2 == 0) {
            x = Timed(ours, prepare, observeOurs);
            y = Timed(theirs, prepare);
        } else {
            y = Timed(theirs, prepare);
            x = Timed(ours, prepare, observeOurs);
        }
        checkPair();
        a.push_back(x.wall);
        b.push_back(y.wall);
        ratios.push_back(x.wall / y.wall);
        aCpu.push_back(x.cpu);
        bCpu.push_back(y.cpu);
        // A reference run too short to show CPU time gives 0 here instead of a division by zero,
        // and that 0 enters the median.
        cpuRatios.push_back(y.cpu > 0 ? x.cpu / y.cpu : 0);
        aFaults.push_back(x.faults);
        bFaults.push_back(y.faults);
        aSystem.push_back(x.system);
        bSystem.push_back(y.system);
    }
    // The order follows TPaired's fields. The ratio is the median of the pairs' ratios, not the
    // ratio of the medians: ours 1, 2, 9 against theirs 1, 4, 3 gives ratios 1, 0.5, 3 and so 1,
    // where the medians would give 2 / 3.
    return {Median(a),       Median(b),       Median(ratios),  Median(aCpu),    Median(bCpu),
            Median(cpuRatios), Median(aFaults), Median(bFaults), Median(aSystem), Median(bSystem)};
}

void PrintPaired(const QString &what, const QString &reference, const TPaired &r, double target, double cpuTarget)
{
    std::printf("%s\n  kandrell:   median %8.4f s\n  %-10s  median %8.4f s\n  median paired ratio %.3f "
                "(target at most %.2f): %s\n",
                qPrintable(what), r.ours, qPrintable(reference + ':'), r.theirs, r.ratio, target,
                r.ratio <= target ? "met" : "NOT met");
    std::printf("  client CPU: kandrell median %.4f s, %s median %.4f s, median paired ratio %.3f", r.oursCpu,
                qPrintable(reference), r.theirsCpu, r.cpuRatio);
    if (cpuTarget > 0)
        std::printf(" (target at most %.2f): %s", cpuTarget, r.cpuRatio <= cpuTarget ? "met" : "NOT met");
    std::printf("\n  pages faulted in: kandrell median %.0f, %s median %.0f; kernel time: kandrell median %.4f s, %s "
                "median %.4f s\n",
                r.oursFaults, qPrintable(reference), r.theirsFaults, r.oursSystem, qPrintable(reference),
                r.theirsSystem);
    std::fflush(stdout);
}

void RequireSameWork(const char *what, long ours, long theirs)
{
    // Equal counts of zero are refused too, since two sides that did nothing also agree.
    if (ours == theirs && ours > 0)
        return;
    std::fprintf(stderr, "different work: %s %ld by kandrell, %ld by the reference\n", what, ours, theirs);
    std::exit(1);
}

double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:  204800 kB" loses its label and its unit, and 204800 / 1024 gives 200
    // MiB. A result of -1 means the figure could not be read.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Pads to five digits as the lpad calls in MakeTables do: 42 gives T00042. The two must change
// together, or the names stop matching the tables.
QString TableName(int i)
{
    return QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0'));
}

namespace {

// Forced writes on or off: off while a large database is built, since the
// server then waits for the disk at every page of every new table.
void SetForcedWrites(const QString &path, bool on)
{
    QProcess gfix;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    environment.insert(QStringLiteral("ISC_PASSWORD"), fbtest::SysdbaPassword());
    gfix.setProcessEnvironment(environment);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-write"), on ? QStringLiteral("sync") : QStringLiteral("async"),
                                        QStringLiteral("localhost:") + path});
    if (!gfix.waitForFinished(60000) || gfix.exitCode() != 0) {
        std::fprintf(stderr, "gfix -write failed: %s\n", gfix.readAllStandardError().constData());
        std::exit(1);
    }
}

void MakeTables(const QString &path, int tables, const QString &grantee)
{
    fbtest::Connection c(path);
    // Names padded to five digits, as TableName makes them: unique up to 100,000 tables.
    c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                          "execute statement 'create table T' || lpad(i, 5, '0') || ' (id int not null primary key, "
                          "name varchar(20))'; i = i + 1; end end")
               .arg(tables));
    // A second statement, since the tables must exist before the grants. The grantee goes into the
    // SQL unquoted, so it has to be a plain identifier.
    if (!grantee.isEmpty())
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'grant all on T' || lpad(i, 5, '0') || ' to %2'; i = i + 1; end end")
                   .arg(tables)
                   .arg(grantee));
}

} // namespace

QString MakeTablesDatabase(const QString &fileName, int tables, const QString &grantee,
                           const std::function<void(const QString &path)> &alsoMake)
{
    const QString path = fbtest::CreateDatabase(fileName, {});
    SetForcedWrites(path, false);
    MakeTables(path, tables, grantee);
    if (alsoMake)
        alsoMake(path);
    // Measured as the server keeps any other database.
    SetForcedWrites(path, true);
    return path;
}

void CreateBenchAccounts(const QString &db, int from, int to)
{
    QElapsedTimer clock;
    clock.start();
    // The range leaves out `to`: 0 and 3 make KB_00000 to KB_00002. The last name is not padded,
    // so i = 7 gives KB_00007 with Nazwisko_7. The time printed includes connecting.
    fbtest::Connection(db).Exec(
        QStringLiteral("execute block as declare i int = %1; begin while (i < %2) do begin "
                       "execute statement 'create user KB_' || lpad(i, 5, '0') || ' password ''x'' "
                       "firstname ''Imię'' lastname ''Nazwisko_' || i || ''''; i = i + 1; end end")
            .arg(from)
            .arg(to));
    std::printf("(fixture: %d accounts made in %.1f s, one EXECUTE BLOCK in one transaction)\n", to - from,
                clock.nsecsElapsed() / 1e9);
    std::fflush(stdout);
}

void DropBenchAccounts(const QString &db, int from, int to)
{
    fbtest::Connection(db).Exec(QStringLiteral("execute block as declare i int = %1; begin while (i < %2) do begin "
                                               "execute statement 'drop user KB_' || lpad(i, 5, '0'); i = i + 1; "
                                               "end end")
                                    .arg(from)
                                    .arg(to));
}

void PreparePrivilegesWindow(const QString &account)
{
    // The window takes the main window's login when it shows.
    Form1->IBSecurityService1.Params = fbtest::SysdbaParams();
    Form_Uprawnienia->Session().IBDatabase1.SetParams(fbtest::SysdbaParams());
    // A real account of the server, as the window reads them on connect: a
    // name without one would be a leftover, shown apart.
    if (fbtest::Connection(fbtest::AccountsDatabase())
            .Column(QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :p"), account)
            .isEmpty())
        fbtest::CreateUser(account, QStringLiteral("x"));
    // The window starts from the main window's accounts and selects its
    // current one when it shows.
    std::vector<TAccount> &list = Form1->AccountList;
    auto known = std::find_if(list.begin(), list.end(), [&](const TAccount &a) { return a.UserName == account; });
    if (known == list.end()) {
        TAccount a;
        a.UserName = account;
        // insert may move the whole list, so the iterator is taken afresh from its result; the row
        // below is worked out from it.
        known = list.insert(list.end(), a);
    }
    // The main window's grid shows that list, a row each; a listed account
    // is already there, drawn from the list.
    TAdvStringGrid *accounts = Form1->SG1;
    // Row 0 is the header, so the account at index 2 belongs in row 3 and three accounts need four
    // rows. A matching size and name leave the grid as it is; otherwise column 0 is refilled from
    // the list.
    if (accounts->RowCount() != static_cast<int>(list.size()) + 1 ||
        accounts->Cells(0, static_cast<int>(known - list.begin()) + 1) != account) {
        accounts->SetRowCount(static_cast<int>(list.size()) + 1);
        for (size_t i = 0; i < list.size(); ++i)
            accounts->SetCell(0, static_cast<int>(i) + 1, list[i].UserName);
    }
    const int row = static_cast<int>(known - list.begin()) + 1;
    accounts->SetRow(row);
}
