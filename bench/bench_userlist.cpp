// Logging in and listing 1,000 and then 5,000 accounts into the main window's
// grid, paired with the lean C client listing the same accounts; then the
// resident memory with 5,000 accounts listed and a 2,000-table matrix shown.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QTimer>
#include <cstdio>

using namespace fbtest;

namespace {

void CreateAccounts(const QString &db, int from, int to)
{
    Connection(db).Exec(QStringLiteral("execute block as declare i int = %1; begin while (i < %2) do begin "
                                       "execute statement 'create user KB_' || lpad(i, 5, '0') || ' password ''x'' "
                                       "firstname ''Imię'' lastname ''Nazwisko_' || i || ''''; i = i + 1; end end")
                            .arg(from)
                            .arg(to));
}

void DropAccounts(const QString &db, int count)
{
    Connection(db).Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                                       "execute statement 'drop user KB_' || lpad(i, 5, '0'); i = i + 1; end end")
                            .arg(count));
}

void CompareListing(int accounts)
{
    const QByteArray password = SysdbaPassword().toUtf8();
    int ourRows = 0, theirRows = 0;
    const TPaired result = RunPaired(
        15,
        [&] {
            Form1->IBSecurityService1.Params = SysdbaParams();
            Form1->IBSecurityService1.Attach();
            Form1->LoadUserList();
            ourRows = Form1->SG1->RowCount() - 1;
            Form1->IBSecurityService1.Detach();
        },
        [&] { theirRows = LeanListUsers("SYSDBA", password.constData()); },
        [&] { RequireSameWork("accounts listed", ourRows, theirRows); });
    std::printf("accounts: %d listed into the grid, %d by the lean client\n", ourRows, theirRows);
    PrintPaired(QStringLiteral("attach, list %1 accounts, detach").arg(accounts), QStringLiteral("lean C"), result,
                1.02, 1.10);
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    const QString db = CreateDatabase(QStringLiteral("bench_users.fdb"), {});
    CreateAccounts(db, 0, 1000);
    CompareListing(1000);
    CreateAccounts(db, 1000, 5000);
    CompareListing(5000);

    // Memory: both windows on screen, 5,000 accounts and a 2,000-table matrix.
    const QString tables = MakeTablesDatabase(QStringLiteral("bench_memory.fdb"), 2000, QStringLiteral("KB_00001"));
    Form1->show();
    Form1->Timer1->stop(); // no login dialog: the benchmark logs in itself
    Form1->IBSecurityService1.Params = SysdbaParams();
    Form1->IBSecurityService1.Attach();
    Form1->LoadUserList();
    // The window shows the main window's current account.
    PreparePrivilegesWindow(QStringLiteral("KB_00001"));
    Form_Uprawnienia->show();
    Form_Uprawnienia->ChooseKnownDatabase(tables);
    int held = 0;
    for (int row = 1; row < Form_Uprawnienia->SG2->RowCount(); ++row)
        for (int col = 1; col <= 5; ++col)
            held += !Form_Uprawnienia->SG2->Cells(col, row).isEmpty();
    if (Form_Uprawnienia->Selected().Name != QLatin1String("KB_00001"))
        RequireSameWork("matrix of KB_00001 shown", 0, 1);
    RequireSameWork("privileges held in the shown matrix", held, 5 * 2000);
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        Form1->SG1->viewport()->repaint();
        Form_Uprawnienia->SG2->viewport()->repaint();
    }
    const double rss = ResidentMiB();
    std::printf("resident memory, %d accounts listed and a %d-table matrix shown\n  %.1f MiB (target at most 60 "
                "MiB): %s\n",
                Form1->SG1->RowCount() - 1, Form_Uprawnienia->SG2->RowCount() - 1, rss,
                rss <= 60 ? "met" : "NOT met");
    Form_Uprawnienia->Session().IBDatabase1.Close();
    Form_Uprawnienia->hide();
    Form1->IBSecurityService1.Detach();
    DropAccounts(db, 5000);
    DestroyForms();
    return 0;
}
