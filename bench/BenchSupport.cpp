#include "BenchSupport.h"
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "ui/Exception.h"
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

double MedianSeconds(int runs, const std::function<void()> &work, const std::function<void()> &prepare)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input, bool anyExitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The credentials go through the environment: a command line is readable by everyone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    environment.insert(QStringLiteral("ISC_PASSWORD"), fbtest::SysdbaPassword());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        throw Exception(program + QStringLiteral(" did not start"));
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit ||
        (!anyExitCode && (process.exitCode() != 0 || output.contains("Statement failed"))))
        throw Exception(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(output.left(500)));
}

void PrintComparison(const QString &what, double ours, const QString &reference, double theirs, double target)
{
    const double ratio = ours / theirs;
    std::printf("%s\n  kandrell:  median %.4f s\n  %s: median %.4f s\n  ratio %.3f (target at most %.2f): %s\n",
                qPrintable(what), ours, qPrintable(reference), theirs, ratio, target,
                ratio <= target ? "met" : "NOT met");
}

#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "privileges/Unit_Uprawnienia.h"

QString MakeTablesDatabase(const QString &fileName, int tables, const QString &grantee)
{
    const QString path = fbtest::CreateDatabase(fileName, {});
    fbtest::Connection c(path);
    c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                          "execute statement 'create table T' || lpad(i, 4, '0') || ' (id int not null primary key, "
                          "name varchar(20))'; i = i + 1; end end")
               .arg(tables));
    if (!grantee.isEmpty())
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'grant all on T' || lpad(i, 4, '0') || ' to %2'; i = i + 1; end end")
                   .arg(tables)
                   .arg(grantee));
    return path;
}

void PreparePrivilegesWindow(const QString &path, const QString &account)
{
    auto *f = Form_Uprawnienia;
    f->IBDatabase1.SetParams(fbtest::SysdbaParams());
    f->DatabaseFile = path;
    f->IBDatabase1.DatabaseName = QStringLiteral("localhost:") + path;
    f->SelectedUser = account;
}

void RunIsql(const QString &path, const QByteArray &script)
{
    RunProgram(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("localhost:") + path}, script);
}
