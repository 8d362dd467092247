// Logging in and listing 1,000, 5,000 and 20,000 accounts into the main
// window's grid, paired with the lean C client listing the same accounts,
// through the service manager and in SQL; then the
// resident memory with 5,000 accounts listed and a 2,000-table matrix shown.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "accounts/ServiceAccountSource.h"
#include "accounts/SqlAccountSource.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace fbtest;

namespace {

// The bytes of every account's four names as the server sent them (UTF-8).
long NameBytes(const std::vector<TAccount> &accounts)
{
    // QString stores UTF-16, so each name is converted back before it is measured: "Imię" is 4
    // characters but 5 bytes in UTF-8.
    long bytes = 0;
    for (const TAccount &a : accounts)
        for (const QString *name : {&a.UserName, &a.FirstName, &a.MiddleName, &a.LastName})
            bytes += name->toUtf8().size();
    return bytes;
}

// Pairs per comparison: more when asked, for steadier medians.
int Pairs()
{
    // An unset or non-numeric variable reads as 0, and like a negative number it falls back to 15.
    const int asked = qEnvironmentVariableIntValue("KANDRELL_BENCH_PAIRS");
    return asked > 0 ? asked : 15;
}

// Both sides attach, list and detach inside the measured step, so the figure covers a whole login.
// The parameter only labels the printed result; the counts compared are the ones the two clients
// report.
void CompareListing(int accounts)
{
    // Converted once and kept in a local, because the lean client's lambda passes a pointer into
    // this buffer on every run.
    const QByteArray password = SysdbaPassword().toUtf8();
    int ourRows = 0, theirRows = 0;
    long theirBytes = 0;
    const TPaired result = RunPaired(
        Pairs(),
        [&] {
            Form1->IBSecurityService1.Params = SysdbaParams();
            Form1->IBSecurityService1.Attach();
            Form1->LoadUserList();
            // Row 0 of the grid is the header, so it is not counted as an account.
            ourRows = Form1->SG1->RowCount() - 1;
            Form1->IBSecurityService1.Detach();
        },
        [&] { theirRows = LeanListUsers("SYSDBA", password.constData(), &theirBytes); },
        [&] {
            RequireSameWork("accounts listed", ourRows, theirRows);
            // Equal row counts alone would not show a shortened or missing name; equal byte totals
            // make that visible as well.
            RequireSameWork("bytes of the names kept", NameBytes(Form1->AccountList), theirBytes);
        });
    std::printf("accounts: %d listed into the grid, %d by the lean client\n", ourRows, theirRows);
    PrintPaired(QStringLiteral("attach, list %1 accounts, detach").arg(accounts), QStringLiteral("lean C"), result,
                1.02, 1.10);
}

// Sums over the accounts the last LoadUserList left in the main window. With 5,000 accounts,
// CompareSqlListing tags numbers 0, 5, ... 4995, which is 1,000 accounts with two tags each, so
// 2,000 tags from the benchmark's own accounts.
int TagCount()
{
    int tags = 0;
    for (const TAccount &a : Form1->AccountList)
        tags += static_cast<int>(a.Tags.size());
    return tags;
}

// The listing through an account database (every account, inactive ones and
// tags included) beside the lean client's same two queries, and beside the
// service manager's listing that it replaces.
void CompareSqlListing(const QString &db, int accounts)
{
    const QByteArray password = SysdbaPassword().toUtf8();
    const QByteArray target = (QStringLiteral("localhost:") + db).toUtf8();
    // Every fifth account tagged twice, as another tool may have left them.
    Connection(db).Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                                       "execute statement 'alter user KB_' || lpad(i, 5, '0') || ' tags (DZIAL = "
                                       "''kadry'', POKOJ = ''' || i || ''')'; i = i + 5; end end")
                            .arg(accounts));
    // The service is attached here although the first comparison lists in SQL: the service source
    // built further down works on this attachment, which must stay open until the last comparison
    // is over.
    Form1->IBSecurityService1.Params = SysdbaParams();
    Form1->IBSecurityService1.Attach();
    // LoadUserList reads through whatever source Accounts holds, so replacing it is enough to
    // switch the listing to SQL.
    Form1->Accounts = TSqlAccountSource::Open(db, SysdbaParams(), {});
    // Opened once outside the measured steps. Unlike CompareListing, this comparison leaves
    // connecting out on both sides and times the queries and what is done with their rows.
    LeanSession lean;
    LeanOpen(&lean, target.constData(), "SYSDBA", password.constData());
    int ourRows = 0, theirRows = 0, ourTags = 0, theirTags = 0;
    const TPaired sql = RunPaired(
        Pairs(),
        [&] {
            Form1->LoadUserList();
            ourRows = static_cast<int>(Form1->AccountList.size());
        },
        [&] { theirRows = LeanListAccountsSql(&lean, &theirTags); },
        [&] {
            ourTags = TagCount();
            RequireSameWork("accounts listed in SQL", ourRows, theirRows);
            RequireSameWork("tags read", ourTags, theirTags);
            // The grid is checked apart from AccountList, so a listing that read the accounts but
            // did not show them all would not pass as equal work.
            RequireSameWork("rows in the grid", Form1->SG1->RowCount() - 1, theirRows);
        });
    LeanClose(&lean);
    std::printf("accounts: %d listed into the grid from the account database (%d tags), %d by the lean client\n",
                ourRows, ourTags, theirRows);
    PrintPaired(QStringLiteral("list %1 accounts from the account database").arg(accounts),
                QStringLiteral("lean C, same SQL"), sql, 1.02, 1.10);

    // Against the service listing it replaces: both into the grid, on open attachments.
    std::unique_ptr<TAccountSource> database = std::move(Form1->Accounts);
    // From here Accounts is empty and both sources are held in locals. Each measured step swaps
    // its own source in and swaps it out again, so the other step finds Accounts empty whichever
    // order the pair runs in.
    std::unique_ptr<TAccountSource> service = std::make_unique<TServiceAccountSource>(Form1->IBSecurityService1);
    int serviceRows = 0, sqlRows = 0;
    const TPaired versus = RunPaired(
        Pairs(),
        [&] {
            Form1->Accounts.swap(database);
            Form1->LoadUserList();
            sqlRows = static_cast<int>(Form1->AccountList.size());
            Form1->Accounts.swap(database);
        },
        [&] {
            Form1->Accounts.swap(service);
            Form1->LoadUserList();
            serviceRows = static_cast<int>(Form1->AccountList.size());
            Form1->Accounts.swap(service);
        },
        [&] { RequireSameWork("accounts listed by SQL and by the service (all active)", sqlRows, serviceRows); });
    PrintPaired(QStringLiteral("list %1 accounts into the grid: account database").arg(accounts),
                QStringLiteral("service manager"), versus, 1.00);
    // The service source stays installed when the function returns, and the SQL source is
    // destroyed with its local. The later LoadUserList in main therefore goes through the service
    // manager, and needs the new Attach that main makes first.
    Form1->Accounts = std::move(service);
    Form1->IBSecurityService1.Detach();
}

// The bare Qt program's resident memory with the same two windows shown.
double BareQtResidentMiB()
{
    // Runs as a separate process that prints one number. Failure to start, a run over 30 seconds
    // or a non-zero exit code gives -1, which the caller prints as it is.
    QProcess bare;
    bare.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_qt"),
               {QStringLiteral("--resident")});
    if (!bare.waitForFinished(30000) || bare.exitCode() != 0)
        return -1;
    return bare.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    const QString db = CreateDatabase(QStringLiteral("bench_users.fdb"), {});
    CreateBenchAccounts(db, 0, 1000);
    CompareListing(1000);
    CreateBenchAccounts(db, 1000, 5000);
    CompareListing(5000);
    CompareSqlListing(db, 5000);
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
    std::printf("resident memory, %d accounts listed and a %d-table matrix shown\n  kandrell:   %.1f MiB (target at "
                "most 60 MiB): %s\n  bare Qt:    %.1f MiB, the same windows without data\n",
                Form1->SG1->RowCount() - 1, Form_Uprawnienia->SG2->RowCount() - 1, rss,
                rss <= 60 ? "met" : "NOT met", BareQtResidentMiB());
    Form_Uprawnienia->Session().IBDatabase1.Close();
    Form_Uprawnienia->hide();
    Form1->IBSecurityService1.Detach();
    Form1->hide();

    // The scale of accounts, after the memory figure (the heap keeps what a
    // larger listing took), unless asked to stop at 5,000
    // (KANDRELL_BENCH_ACCOUNTS=5000).
    const int most = qEnvironmentVariableIsSet("KANDRELL_BENCH_ACCOUNTS")
                         ? qEnvironmentVariableIntValue("KANDRELL_BENCH_ACCOUNTS")
                         : 20000;
    if (most > 5000) {
        CreateBenchAccounts(db, 5000, most);
        CompareListing(most);
        CompareSqlListing(db, most);
    }
    DropBenchAccounts(db, 0, std::max(5000, most));
    DestroyForms();
    return 0;
}
