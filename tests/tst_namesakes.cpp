// Deleting one of two accounts of one name (Srp and the legacy user manager,
// scripts/withlegacy.sh): privilege records belong to the name, so while the
// other account stays the question says so and offers no clean-up, and the
// records stay. Checked with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "databases/KnownDatabases.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QPushButton>

using namespace fbtest;

namespace {

const QString Legacy = QStringLiteral("Legacy_UserManager");

// Gives each match as "NAME|PLUGIN", for example "NS_DUP|Srp", and sorts the list so that
// comparing it with the expected accounts doesn't depend on the order in which the rows arrive.
QStringList SecUsers(const QString &name)
{
    QStringList rows;
    for (const QStringList &row : IsqlRows(AccountsDatabase(), {QStringLiteral("SEC$USER_NAME"), QStringLiteral("SEC$PLUGIN")},
                                           QStringLiteral("from SEC$USERS where SEC$USER_NAME = ") + SqlText(name)))
        rows << row.join('|');
    rows.sort();
    return rows;
}

// Both accounts have the same name in the grid, so the plugin has to match as well. The search
// starts at row 1, which leaves 0 free to mean that no such account is listed; the selection is
// then not moved.
int SelectAccountOf(const QString &name, const QString &plugin)
{
    for (int row = 1; row < Form1->SG1->RowCount(); ++row)
        if (const TAccount *a = Form1->AccountAt(row); a && a->UserName == name && a->Plugin == plugin) {
            Form1->SG1->SetRow(row);
            return row;
        }
    return 0;
}

} // namespace

class NamesakesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StartAndLogIn();
        Form1->FootprintDelayMs = 0;
    }

    void aNamesakeKeepsTheNamesRecords_data()
    {
        QTest::addColumn<QString>("gone");
        QTest::addColumn<QString>("stays");
        QTest::newRow("the legacy account goes") << Legacy << "Srp";
        QTest::newRow("the Srp account goes") << "Srp" << Legacy;
    }
    void aNamesakeKeepsTheNamesRecords()
    {
        QFETCH(QString, gone);
        QFETCH(QString, stays);
        for (const QString &plugin : {QStringLiteral("Srp"), Legacy})
            IsqlRows(AccountsDatabase(), {QStringLiteral("1")},
                     QStringLiteral("rdb$database; drop user NS_DUP using plugin %1").arg(plugin));
        // A file of its own each row: the main window may keep the last one as its account database.
        const QString path = CreateDatabase(QStringLiteral("ns_grants_%1.fdb").arg(gone),
                                            {QStringLiteral("create user NS_DUP password 'srp-1'"),
                                             QStringLiteral("create user NS_DUP password 'leg-1' using plugin ") + Legacy,
                                             QStringLiteral("create table T (id int)"),
                                             QStringLiteral("create role NS_R"),
                                             QStringLiteral("grant select on T to user NS_DUP"),
                                             QStringLiteral("grant NS_R to user NS_DUP")});
        TKnownDatabases::Remember(path);
        // Read before the deletion as the baseline for the last comparison. It must not be empty,
        // or that comparison could pass on two empty lists and prove nothing.
        const QStringList before = PrivilegeRecords(path, QStringLiteral("NS_DUP"));
        QVERIFY(!before.isEmpty());
        ShowDetached();
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        ActivateMainWindow();
        QVERIFY(SelectAccountOf(QStringLiteral("NS_DUP"), gone) > 0);
        QString text;
        QStringList buttons;
        // The watcher has to be in place before the action is triggered, because the question is
        // modal. It turns down a window that is not a message box starting with "Na pewno", and
        // copies the text and captions out before a click closes the box.
        auto asked = WhenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->text().startsWith(QStringLiteral("Na pewno")))
                return false;
            text = box->text();
            // Captions lose their "&" shortcut marks, so the later check can look for the plain
            // wording.
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove('&');
            // With no Yes button the box is rejected instead, so that it doesn't stay open and
            // hold up the test.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
            return true;
        });
        Form1->aUsun->trigger();
        QVERIFY(WaitFor(asked, 30000));
        TKnownDatabases::Forget(path);
        QVERIFY2(text.startsWith(QStringLiteral("Na pewno usunąć użytkownika: NS_DUP (%1)").arg(gone)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Zostaje konto NS_DUP (%1) tej samej nazwy").arg(stays)), qPrintable(text));
        QVERIFY2(!buttons.contains(QStringLiteral("Usuń konto i odbierz uprawnienia")), qPrintable(buttons.join(", ")));
        // When the legacy account goes, the list must be exactly "NS_DUP|Srp". This also shows
        // that the deletion took place, so the unchanged records checked next are not the result
        // of a click that did nothing.
        QCOMPARE(SecUsers(QStringLiteral("NS_DUP")), QStringList{QStringLiteral("NS_DUP|") + stays});
        QCOMPARE(PrivilegeRecords(path, QStringLiteral("NS_DUP")), before);
    }
};

KANDRELL_GUI_TEST_MAIN(NamesakesTest)
#include "tst_namesakes.moc"
