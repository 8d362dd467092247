// One account read across 20 databases of 1,000 tables each, as "Dostęp
// konta…" and the question of "Usuń" read it: one attachment and one query
// per kind in each database, one database after another. Paired with the
// lean C client doing the same attachments and queries; wall time and
// client CPU.
#include "BenchSupport.h"
#include "LeanClient.h"
#include "ServerFixtures.h"
#include "accounts/AccountFootprint.h"
#include "ui/Application.h"
#include <cstdio>

using namespace fbtest;

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const int databases = 20, tables = 1000;
    const QString account = QStringLiteral("KB_FOOT");
    QStringList paths;
    for (int i = 0; i < databases; ++i) {
        const QString path = MakeTablesDatabase(QStringLiteral("bench_foot%1.fdb").arg(i, 2, 10, QLatin1Char('0')),
                                                tables, account);
        // It also gave a grant, so the grants-given query has a row.
        Connection(path).Exec(QStringLiteral("grant select on %1 to user KB_OTHER granted by KB_FOOT").arg(TableName(1)));
        paths << path;
    }
    const QStringList params = SysdbaParams();
    const QByteArray password = SysdbaPassword().toUtf8(), name = account.toUtf8();
    std::vector<QByteArray> targets;
    for (const QString &path : paths)
        targets.push_back((QStringLiteral("localhost:") + path).toUtf8());

    long ours = 0, theirs = 0;
    const TPaired result = RunPaired(
        11,
        [&] {
            ours = 0;
            for (const QString &path : paths) {
                const TAccountFootprint f = ReadAccountFootprint(path, params, account);
                if (!f.Opened)
                    RequireSameWork("databases opened", 0, 1);
                ours += static_cast<long>(f.Held.size() + f.Owned.size() + f.Given.size());
            }
        },
        [&] {
            theirs = 0;
            for (const QByteArray &target : targets) {
                LeanSession s;
                LeanOpen(&s, target.constData(), "SYSDBA", password.constData());
                theirs += LeanLoadFootprint(&s, name.constData());
                LeanClose(&s);
            }
        },
        [&] { RequireSameWork("records, owned objects and grants read", ours, theirs); });
    std::printf("rows read in %d databases: %ld by kandrell, %ld by the lean client\n", databases, ours, theirs);
    PrintPaired(QStringLiteral("one account across %1 databases of %2 tables").arg(databases).arg(tables),
                QStringLiteral("lean C"), result, 1.05);
    return 0;
}
