// Logging in and loading 1,000+ accounts into the main window's grid, beside
// fbsvcmgr listing the same accounts.
#include "BenchSupport.h"
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <cstdio>

using namespace fbtest;

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    const int accounts = 1000, runs = 15;
    const QString db = CreateDatabase(QStringLiteral("bench_users.fdb"), {});
    Connection(db).Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                                       "execute statement 'create user KB_' || lpad(i, 5, '0') || ' password ''x'' "
                                       "firstname ''Imię'' lastname ''Nazwisko_' || i || ''''; i = i + 1; end end")
                            .arg(accounts));

    int rows = 0;
    const double ours = MedianSeconds(runs, [&] {
        Form1->IBSecurityService1.Params = SysdbaParams();
        Form1->IBSecurityService1.Attach();
        Form1->LoadUserList();
        rows = Form1->SG1->RowCount() - 1;
        Form1->IBSecurityService1.Detach();
    });
    // fbsvcmgr gives up part-way through long listings (it misreads the
    // continued answer) and exits non-zero; its time is still the reference.
    const double theirs = MedianSeconds(runs, [] {
        RunProgram(QStringLiteral("fbsvcmgr"), {QStringLiteral("localhost:service_mgr"),
                                                QStringLiteral("-action_display_user")},
                   {}, true);
    });
    std::printf("accounts listed into the grid: %d\n", rows);
    PrintComparison(QStringLiteral("login + account list (attach, list, fill grid, detach; in process)"), ours,
                    QStringLiteral("fbsvcmgr -action_display_user (whole process)"), theirs, 1.25);

    Connection(db).Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                                       "execute statement 'drop user KB_' || lpad(i, 5, '0'); i = i + 1; end end")
                            .arg(accounts));
    DestroyForms();
    return 0;
}
