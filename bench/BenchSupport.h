#pragma once
#include <QString>
#include <functional>

// Two medians and the median of the paired ratios (ours / theirs), for
// wall time and for this process's CPU time (the client side: the server
// runs in a process of its own).
struct TPaired {
    double ours = 0, theirs = 0, ratio = 0;
    double oursCpu = 0, theirsCpu = 0, cpuRatio = 0;
    // Minor page faults of a run, and the kernel's share of the client CPU
    // (system time, in seconds).
    double oursFaults = 0, theirsFaults = 0;
    double oursSystem = 0, theirsSystem = 0;
};

// Runs `ours` and `theirs` `pairs` times each, in the same process, the order
// alternating from pair to pair; `prepare` runs untimed before every run.
// `checkPair` runs untimed after both sides of every pair, so that a pair
// whose sides did different work stops the benchmark (RequireSameWork).
// `observeOurs` runs untimed right after each of our runs, before anything
// else touches the window: it reads what the run left on screen for the
// check, so that counting the cells is not charged to the run.
TPaired RunPaired(int pairs, const std::function<void()> &ours, const std::function<void()> &theirs,
                  const std::function<void()> &checkPair, const std::function<void()> &prepare = {},
                  const std::function<void()> &observeOurs = {});
// Prints both medians, the ratio and whether it meets `target`; the client
// CPU figures as well, against `cpuTarget` when one is given.
void PrintPaired(const QString &what, const QString &reference, const TPaired &result, double target,
                 double cpuTarget = 0);
// Stops the benchmark, failing, unless both sides did the same amount of
// `what`: a figure for different work would mean nothing.
void RequireSameWork(const char *what, long ours, long theirs);
// Resident memory of this process, in MiB.
double ResidentMiB();

// The name of table `i` in the benchmarks' databases: T00000, T00001...
QString TableName(int i);
// A database of `tables` tables named by TableName; when `grantee` is given,
// it holds all five privileges on each. Returns its path.
// `alsoMake` adds more to it before it is done.
QString MakeTablesDatabase(const QString &fileName, int tables, const QString &grantee,
                           const std::function<void(const QString &path)> &alsoMake = {});
// Accounts KB_<from> to KB_<to - 1> (five digits), with a first and a last
// name, made through `db` in one EXECUTE BLOCK, one transaction: one commit
// of the security database, where one CREATE USER a commit waits for the
// disk each time. Prints how long it took.
void CreateBenchAccounts(const QString &db, int from, int to);
void DropBenchAccounts(const QString &db, int from, int to);
// Logs the privileges window in as SYSDBA, with `account` the main window's
// current row: the one the window selects when it shows.
void PreparePrivilegesWindow(const QString &account);
