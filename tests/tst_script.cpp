// What "Zatwierdź" is about to commit, shown on its button, and an account's
// privileges copied as a script that reproduces them.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>

using namespace fbtest;

namespace {

// Upper case without special characters, so the unquoted KT_USER in the SQL below and the quoted
// "KT_USER" in the expected scripts name the same account.
const QString User = QStringLiteral("KT_USER");

// Sends the button a help event directly, so no mouse hover or tooltip delay is involved, and
// reads the tooltip right after the synchronous sendEvent. Returns an empty string when the button
// shows no tooltip.
QString TooltipOf(QToolButton *button)
{
    // An earlier tooltip may take a moment to disappear, and its text would be taken for this
    // button's. If it stays longer than two seconds, the returned sentence matches no expected
    // list and the caller's comparison fails.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("an earlier tooltip never went away");
    const QPoint at(5, 5);
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// Both buttons show the same list.
QString PendingTooltip()
{
    // The two tooltips are read one after the other because QToolTip has a single text for the
    // whole application. A difference comes back as a descriptive string, so one QCOMPARE in the
    // caller checks both buttons.
    const QString commit = TooltipOf(Form_Uprawnienia->AdvGlowButton5);
    const QString rollback = TooltipOf(Form_Uprawnienia->AdvGlowButton6);
    if (commit != rollback)
        return QStringLiteral("commit and roll-back differ: ") + commit + QStringLiteral(" / ") + rollback;
    return commit;
}

// Opens the matrix's context menu by a right click on a cell and chooses the entry.
void CopyScriptByRightClick()
{
    auto *f = Form_Uprawnienia;
    // Row 0 and column 0 hold the headings, so (1, 1) is the first real cell.
    const QRect cell = f->SG2->CellRect(1, 1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), f->SG2->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(f->SG2->viewport(), &menu);
    // The menu has to open without blocking, or sendEvent would not return and nothing could click
    // the entry. A failed check here leaves only this helper; the caller continues, with the
    // clipboard still as it was.
    QVERIFY(QTest::qWaitFor([f] { return f->popmenuSG2->isVisible(); }));
    QVERIFY(f->aKopiujSQL->isEnabled());
    QTest::mouseClick(f->popmenuSG2, Qt::LeftButton, {}, f->popmenuSG2->actionGeometry(f->aKopiujSQL).center());
    QVERIFY(QTest::qWaitFor([f] { return !f->popmenuSG2->isVisible(); }));
}

} // namespace

// The slots run in the order they are declared and share one database and one running application.
// Each one therefore has to take back the privileges it grants, or the next comparison of
// privilege records starts from the wrong state.
class ScriptTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    // Twenty-four plain tables push the bulk run past the twenty statements a tooltip lists; the
    // number is padded to two digits, so 7 gives T07. The other objects supply names that need
    // quoting and one object of each kind that the grants below refer to.
    void initTestCase()
    {
        QStringList tables;
        for (int i = 1; i <= 24; ++i)
            tables << QStringLiteral("create table T%1 (id int)").arg(i, 2, 10, QLatin1Char('0'));
        tables << QStringLiteral("create table \"Q\"\"uote\" (id int not null primary key)")
               << QStringLiteral("create table \" lead blank\" (id int)")
               << QStringLiteral("create table \"Zażółć gęślą\" (id int)")
               << QStringLiteral("create table \"MixedCase\" (id int)") << QStringLiteral("create table COLLIDE (id int)")
               << QStringLiteral("create table KOLUMNY (C1 int, C3 int, \"Kolumna ż\" int not null unique)")
               << QStringLiteral("create role KT_ROLA") << QStringLiteral("create role \"Rola ż\"")
               << QStringLiteral("create procedure \"Proc ż\" as begin end")
               << QStringLiteral("create function KF returns int as begin return 1; end")
               << QStringLiteral("create package KPK as begin procedure PP; end")
               << QStringLiteral("create package body KPK as begin procedure PP as begin end end")
               << QStringLiteral("create sequence \"Sekwencja\"\"q\"") << QStringLiteral("create exception KE 'x'")
               << QStringLiteral("create domain KD int");
        dbPath = CreateDatabase(QStringLiteral("script.fdb"), tables);
        CreateUser(User, QStringLiteral("t"));
        CreateUser(QStringLiteral("KT_BOB"), QStringLiteral("b"));
        // A leftover account from an interrupted run would make the create statement fail. The
        // name is quoted there because an unquoted one would be folded to upper case.
        DropUserIfExists(QStringLiteral("KtMieszane"));
        Connection(dbPath).Exec(QStringLiteral("create user \"KtMieszane\" password 'm'"));
        // Comes last, so the application starts with the database and all three accounts in place.
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(User);
        DropUserIfExists(QStringLiteral("KT_BOB"));
        DropUserIfExists(QStringLiteral("KtMieszane"));
    }

    // Takes the pending list through its whole life in one window: two single grants and a roll
    // back, then a bulk revoke with one refusal and a commit. At each stage the session's list and
    // the tooltips must agree.
    void pendingStatementsShowOnCommitAndRollBack()
    {
        // Granted before the database is opened in the window, so the loaded matrix already shows
        // this privilege.
        Connection(dbPath).Exec(QStringLiteral("grant select on COLLIDE to KT_USER"));
        InPrivilegesWindow(User, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QVERIFY(f->Session().IBDatabase1.Connected());
            QCOMPARE(PendingTooltip(), QString());

            // With the box cleared, the expected statements carry no WITH GRANT OPTION.
            SetChecked(f->cbxWithGrantOption, false);
            // Column 1 stands for SELECT and column 5 for REFERENCES, as the two expected
            // statements show. The quote inside the second table's name must come out doubled.
            DoubleClickMatrixCell(1, MatrixRow(QStringLiteral("T01")));
            DoubleClickMatrixCell(5, MatrixRow(QStringLiteral("Q\"uote")));
            const QStringList two{QStringLiteral("GRANT SELECT ON \"T01\" TO USER \"KT_USER\""),
                                  QStringLiteral("GRANT REFERENCES ON \"Q\"\"uote\" TO USER \"KT_USER\"")};
            QCOMPARE(f->Session().PendingStatements(), two);
            QCOMPARE(PendingTooltip(), two.join('\n'));

            // Roll back: the list empties and the hint goes.
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QCOMPARE(f->Session().PendingStatements(), QStringList());
            QCOMPARE(PendingTooltip(), QString());

            // A run over every row with one failing row: only accepted statements
            // are listed; past twenty the rest are counted.
            // Another program hands the grant on COLLIDE to another grantor
            // after the matrix was loaded: this window's plain REVOKE is refused.
            Connection collide(dbPath);
            collide.Exec(QStringLiteral("revoke select on COLLIDE from KT_USER"));
            collide.Exec(QStringLiteral("grant select on COLLIDE to KT_USER granted by KT_INNY"));
            SetChecked(f->cbxDlaWTabel, true);
            // Has to exist before the run, since it collects the boxes that appear while the run
            // is going on. Exactly one text means that the refused row was reported and the
            // remaining rows were still processed.
            ErrorBoxes boxes;
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(boxes.Texts.size(), 1);
            // The bulk run covers the tables and views, which come first.
            int tables = 0;
            // Looks one row ahead and stops at the first object that is not a relation or at the
            // end of the grid. If the matrix lists just the thirty tables created above, tables
            // ends at 30.
            while (tables + 1 < f->SG2->RowCount() && f->Access().Object(tables + 1).IsRelation())
                ++tables;
            // One less than the number of relations, because the refused REVOKE on COLLIDE must
            // not be listed. With thirty relations that makes 29 pending statements.
            QCOMPARE(f->Session().PendingStatements().size(), tables - 1);
            QVERIFY(f->Session().PendingStatements().filter(QStringLiteral("COLLIDE")).isEmpty());
            // The row and the position in the list advance separately: skipping COLLIDE moves the
            // row on but not the position. This also checks that the statements stand in row
            // order.
            for (int row = 1, listed = 0; row <= tables; ++row) {
                if (f->SG2->Cells(0, row) == QLatin1String("COLLIDE"))
                    continue;
                // The cell text is copied first because replace changes the string it is called
                // on.
                QCOMPARE(f->Session().PendingStatements().at(listed++),
                         QStringLiteral("REVOKE ALL ON \"%1\" FROM USER \"KT_USER\"")
                             .arg(QString(f->SG2->Cells(0, row)).replace('"', QStringLiteral("\"\""))));
            }
            // Twenty statements are written out and the rest become a number: 29 pending
            // statements would end with a count of 9.
            const QString expected = f->Session().PendingStatements().mid(0, 20).join('\n') +
                                     QStringLiteral("\n… i %1 więcej").arg(f->Session().PendingStatements().size() - 20);
            QCOMPARE(PendingTooltip(), expected);

            // Commit: empty again.
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QVERIFY(!f->Session().ChangesPending());
            QCOMPARE(f->Session().PendingStatements(), QStringList());
            QCOMPARE(PendingTooltip(), QString());
            // The one record left is the grant made in the other grantor's name, which this window
            // could not revoke.
            QCOMPARE(Privileges(dbPath, User), QStringList{"COLLIDE:S0 by KT_INNY"});
        });
        // The grantor has to be named here, for the same reason the plain REVOKE was refused.
        // Without this the record would show up in the round trips of KT_USER below.
        Connection(dbPath).Exec(QStringLiteral("revoke select on COLLIDE from KT_USER granted by KT_INNY"));
    }

    // An account's script, after everything it holds is revoked, brings back
    // exactly the same records: grantor, privilege, grant option, relation,
    // column and grantee kind.
    void theScriptRestoresExactlyTheRecords_data()
    {
        // The column names must match the QFETCH names in the test function.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("grants");
        // The first table gets privileges both with and without the grant option, so the script
        // has to keep the two apart.
        QTest::newRow("quotes and a leading blank")
            << User
            << QStringList{"grant select, insert on \"Q\"\"uote\" to KT_USER",
                           "grant references on \"Q\"\"uote\" to KT_USER with grant option",
                           "grant all on \" lead blank\" to KT_USER with grant option",
                           "grant delete on T07 to KT_USER with grant option"};
        // The account name is itself case-sensitive, so the script must quote the grantee as well
        // as the tables.
        QTest::newRow("Polish letters, mixed-case account")
            << QStringLiteral("KtMieszane")
            << QStringList{"grant update, delete on \"Zażółć gęślą\" to \"KtMieszane\"",
                           "grant select on \"Zażółć gęślą\" to \"KtMieszane\" with grant option",
                           "grant select on \"MixedCase\" to \"KtMieszane\""};
        // Mixes column and whole-table privileges from two grantors on one table; a script that
        // merged them would lose the column or the grantor.
        QTest::newRow("columns, a second grantor, a role")
            << User
            << QStringList{"grant update (C1, \"Kolumna ż\") on KOLUMNY to KT_USER",
                           "grant update (C3) on KOLUMNY to KT_USER with grant option granted by KT_BOB",
                           "grant references (\"Kolumna ż\") on KOLUMNY to KT_USER with grant option",
                           "grant select on KOLUMNY to KT_USER granted by KT_BOB",
                           "grant KT_ROLA to KT_USER"};
        // As the server stores them: the admin option as 2.
        QTest::newRow("memberships with the admin option, RDB$ADMIN")
            << User
            << QStringList{"grant KT_ROLA to user KT_USER with admin option",
                           "grant \"Rola ż\" to user KT_USER granted by KT_BOB", "grant RDB$ADMIN to user KT_USER"};
        QTest::newRow("every object kind, metadata privileges")
            << User
            << QStringList{"grant execute on procedure \"Proc ż\" to user KT_USER with grant option",
                           "grant execute on function KF to user KT_USER granted by KT_BOB",
                           "grant execute on package KPK to user KT_USER",
                           "grant usage on sequence \"Sekwencja\"\"q\" to user KT_USER",
                           "grant usage on exception KE to user KT_USER with grant option",
                           "grant create table to user KT_USER", "grant alter any procedure to user KT_USER with grant option",
                           "grant drop any view to user KT_USER granted by KT_BOB",
                           "grant create character set to user KT_USER", "grant select on T03 to user KT_USER"};
        // Stored on SQL$DATABASE with object type 20.
        QTest::newRow("the database itself")
            << User
            << QStringList{"grant alter database to user KT_USER",
                           "grant drop database to user KT_USER with grant option granted by KT_BOB"};
    }
    // A round trip: grant, note the records, copy the script through the window, revoke
    // everything, run the script and compare.
    void theScriptRestoresExactlyTheRecords()
    {
        QFETCH(QString, account);
        QFETCH(QStringList, grants);
        Connection c(dbPath);
        for (const QString &grant : grants)
            c.Exec(grant);
        const QStringList original = PrivilegeRecords(dbPath, account);
        // One GRANT can store several records, as "select, insert" does, so the count may be
        // higher but not lower.
        QVERIFY(original.size() >= grants.size());
        Form1->LoadUserList();

        QString script;
        InPrivilegesWindow(account, [&] {
            auto *f = Form_Uprawnienia;
            // The file chosen in an earlier data row may still be set; then connecting with the
            // button is enough.
            if (f->DatabaseFile() != dbPath)
                ChooseDatabase(dbPath);
            else
                QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            QVERIFY(f->Session().IBDatabase1.Connected());
            // Without this, a copy that did nothing could pass with the text of the previous data
            // row.
            QGuiApplication::clipboard()->clear();
            CopyScriptByRightClick();
            script = QGuiApplication::clipboard()->text();
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            // Disconnected: the entry is off.
            QVERIFY(!f->aKopiujSQL->isEnabled());
        });

        // Used twice: first so that the script starts from nothing, and at the end so that the
        // next data row does.
        auto revokeEverything = [&] { c.Exec(QStringLiteral("revoke all on all from user ") + Quoted(account)); };
        revokeEverything();
        // Proves that the records compared further down can come only from the script.
        QCOMPARE(PrivilegeRecords(dbPath, account), QStringList());

        int exitCode = 0;
        const QByteArray output = RunIsqlScript(dbPath, script.toUtf8() + "COMMIT;\n", &exitCode);
        // Anything the tool prints counts as a failure, even with exit code 0. The failure message
        // includes the script, to show which statement was at fault.
        QVERIFY2(exitCode == 0 && output.trimmed().isEmpty(), (output + "\n" + script.toUtf8()).constData());
        QCOMPARE(PrivilegeRecords(dbPath, account), original);
        revokeEverything();
    }

    // SYSDBA's own script, copied from the first row, runs as it is: the
    // system's records (no grantor, MON$ and the like) are not in it. The
    // owner's USAGE on a domain, which no GRANT gives, is said, not dropped.
    void sysdbasScriptRunsAndSaysWhatItLeavesOut()
    {
        // Nothing is revoked in this test. The script runs on top of the existing privileges and
        // must leave the records exactly as they were.
        const QStringList before = PrivilegeRecords(dbPath, QStringLiteral("SYSDBA"));
        QString script, unwritten;
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [&] {
            auto *f = Form_Uprawnienia;
            if (f->DatabaseFile() != dbPath)
                ChooseDatabase(dbPath);
            else
                QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            QCOMPARE(f->Selected().Name, QStringLiteral("SYSDBA"));
            QGuiApplication::clipboard()->clear();
            // Armed before the copy, because the box appears as a result of it and has to be
            // answered for the copy to finish.
            auto told = AnswerBox(QStringLiteral("UnwrittenRecords"), QMessageBox::Ok, &unwritten);
            CopyScriptByRightClick();
            QVERIFY(WaitFor(told));
            script = QGuiApplication::clipboard()->text();
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QVERIFY2(unwritten.contains(QStringLiteral("USAGE na KD")), qPrintable(unwritten));
        // The omission is also written into the script as an SQL comment, which the tool skips
        // when it runs.
        QVERIFY2(script.contains(QStringLiteral("-- nie do odtworzenia skryptem: USAGE na KD")), qPrintable(script));
        QVERIFY2(!script.contains(QStringLiteral("GRANTED BY \"\"")) && !script.contains(QStringLiteral("MON$")),
                 qPrintable(script));
        QVERIFY(script.contains(QStringLiteral("GRANT SELECT ON \"T01\" TO USER \"SYSDBA\" WITH GRANT OPTION;")));
        int exitCode = 0;
        const QByteArray output = RunIsqlScript(dbPath, script.toUtf8() + "COMMIT;\n", &exitCode);
        QVERIFY2(exitCode == 0 && output.trimmed().isEmpty(), (output + "\n" + script.toUtf8()).constData());
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("SYSDBA")), before);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the definition.
KANDRELL_GUI_TEST_MAIN(ScriptTest)
#include "tst_script.moc"
