// One keystroke in a filter: narrowing 5,000 grantees and a 2,000-table
// matrix, with the privileges window shown, paired with a plain
// QSortFilterProxyModel over the same strings behind a shown list view.
// Each run adds one letter to a filter already holding the rest.
#include "BenchSupport.h"
#include "ServerFixtures.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <cstdio>

using namespace fbtest;

namespace {

int ShownRows(const TAdvStringGrid *grid)
{
    int shown = 0;
    for (int row = 1; row < grid->RowCount(); ++row)
        shown += grid->RowShown(row);
    return shown;
}

// Times typing `letter` after `base` into `filter`, against the proxy over `names`.
void CompareKeystroke(const QString &what, QLineEdit *filter, const TAdvStringGrid *grid, const QStringList &names,
                      const QString &base, const QString &letter)
{
    QStringListModel model(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.show();
    int ours = 0, theirs = 0;
    const TPaired result = RunPaired(
        31, [&] { filter->setText(base + letter); ours = ShownRows(grid); },
        [&] { proxy.setFilterFixedString(base + letter); theirs = proxy.rowCount(); },
        [&] { RequireSameWork("rows shown", ours, theirs); },
        [&] {
            filter->setText(base);
            proxy.setFilterFixedString(base);
            QCoreApplication::processEvents(); // paint, untimed
        });
    std::printf("%s: %d of %d rows shown by kandrell, %d by the proxy\n", qPrintable(what), ours,
                static_cast<int>(names.size()), theirs);
    PrintPaired(what, QStringLiteral("proxy"), result, 1.05);
    filter->clear();
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.Title = QStringLiteral("Kandrell");
    CreateForms();
    // 5,000 accounts as the main window lists them, with Polish letters.
    const int accounts = 5000, tables = 2000;
    QStringList accountNames;
    Form1->SG1->SetRowCount(accounts + 1);
    for (int i = 0; i < accounts; ++i) {
        accountNames << QString::fromUtf8("UŻYTKOWNIK_%1").arg(i, 4, 10, QLatin1Char('0'));
        Form1->SG1->SetCell(0, i + 1, accountNames.last());
        TAccount a;
        a.UserName = accountNames.last();
        Form1->AccountList.push_back(a);
    }
    auto *f = Form_Uprawnienia;
    f->show();
    QCoreApplication::processEvents();
    CompareKeystroke(QStringLiteral("one keystroke over %1 grantees").arg(accounts), f->edtFiltrKont, f->SG1,
                     accountNames, QString::fromUtf8("żytkownik_1"), QStringLiteral("2"));

    const QString path = MakeTablesDatabase(QStringLiteral("bench_filter.fdb"), tables, QString());
    Form1->LoginUser = QStringLiteral("SYSDBA");
    PreparePrivilegesWindow(QStringLiteral("SYSDBA"));
    f->ChooseKnownDatabase(path);
    QStringList tableNames;
    for (int row = 1; row < f->SG2->RowCount(); ++row)
        tableNames << f->SG2->Cells(0, row);
    CompareKeystroke(QStringLiteral("one keystroke over %1 tables").arg(tables), f->edtFiltrObiektow, f->SG2,
                     tableNames, QStringLiteral("t1"), QStringLiteral("2"));
    f->Session().IBDatabase1.Close();
    f->hide();
    DestroyForms();
    return 0;
}
