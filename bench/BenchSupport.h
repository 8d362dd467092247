#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Runs `work` `runs` times (after `prepare`, untimed) and returns the median in seconds.
double MedianSeconds(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {});
// Runs a program to completion, discarding its output; throws when it does
// not run or, unless `anyExitCode`, when it reports a failure.
void RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                bool anyExitCode = false);
// Runs an isql-fb script against `path` as SYSDBA, as a whole process.
void RunIsql(const QString &path, const QByteArray &script);
void PrintComparison(const QString &what, double ours, const QString &reference, double theirs, double target);

// A database of `tables` tables named T0000...; when `grantee` is given, it
// holds all five privileges on each. Returns its path.
QString MakeTablesDatabase(const QString &fileName, int tables, const QString &grantee);
// Opens the privileges window's connection on `path` for `account`, as a file choice would.
void PreparePrivilegesWindow(const QString &path, const QString &account);
