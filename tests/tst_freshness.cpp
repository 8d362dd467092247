// What the privileges window reads is what the server holds: after its own
// commit or roll-back it sees what other attachments committed meanwhile,
// and a clash with another attachment is explained, not left as "deadlock".
// The oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/RolePanel.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QRegularExpression>

using namespace fbtest;

namespace {

const QString Ala = QStringLiteral("KT_ALA");

QString RowOf(const QString &table)
{
    const QStringList rows = MatrixRows().filter(QRegularExpression(QLatin1Char('^') + table + QLatin1Char(':')));
    return rows.isEmpty() ? QString() : rows.first();
}

// "held" while another attachment (the window's) has a transaction the
// server's oldest snapshot has not passed, so that garbage collection stops
// there; "free" otherwise. A few transactions first let the server
// move the oldest snapshot on.
QString GarbageCollection(const QString &path)
{
    for (int i = 0; i < 3; ++i)
        IsqlColumn(path, QStringLiteral("current_transaction"), QStringLiteral("from RDB$DATABASE"));
    return IsqlColumn(path,
                      QStringLiteral("iif(exists(select * from MON$TRANSACTIONS t join MON$ATTACHMENTS a "
                                     "on a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID where a.MON$SYSTEM_FLAG = 0 "
                                     "and a.MON$ATTACHMENT_ID <> current_connection "
                                     "and t.MON$TRANSACTION_ID >= d.MON$OLDEST_SNAPSHOT), 'held', 'free')"),
                      QStringLiteral("from MON$DATABASE d"))
        .join(',');
}

} // namespace

class FreshnessTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        CreateUser(Ala, QStringLiteral("a"));
        StartAndLogIn();
    }
    void init()
    {
        dbPath = CreateDatabase(QStringLiteral("freshness.fdb"),
                                {QStringLiteral("create table T (id int)"), QStringLiteral("create table U (id int)")});
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Ala);
    }

    // Another attachment commits a grant after the window has read; the
    // window's next read shows it, with a change of its own pending, and
    // its Zatwierdź, and later its Odrzuć, each end with the matrix showing
    // what the server holds.
    void afterCommitOrRollbackTheMatrixShowsOtherCommits()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            Connection(dbPath).Exec(QStringLiteral("grant delete on T to user KT_ALA"));
            PressSpaceOn(2, MatrixRow(QStringLiteral("U"))); // INSERT on U, pending
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:---0-"));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton); // Zatwierdź
            QVERIFY(!f->Session().ChangesPending());
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:---0-"));
            QCOMPARE(RowOf(QStringLiteral("U")), QStringLiteral("U:-0---"));

            Connection(dbPath).Exec(QStringLiteral("grant references on T to user KT_ALA"));
            PressSpaceOn(3, MatrixRow(QStringLiteral("U"))); // UPDATE on U, pending
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton); // Odrzuć
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:---00"));
            QCOMPARE(RowOf(QStringLiteral("U")), QStringLiteral("U:-0---"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(Privileges(dbPath, Ala), (QStringList{"T:D0", "T:R0", "U:I0"}));
    }

    // Zatwierdź and Odrzuć read the accounts and the objects again too: a
    // table and an account made meanwhile by another attachment appear.
    void commitAndRollbackReadAccountsAndObjectsAgain()
    {
        const QString later = QStringLiteral("KT_LATER");
        DropUserIfExists(later);
        InPrivilegesWindow(Ala, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            Connection(dbPath).Exec(QStringLiteral("create table T_AFTER_COMMIT (id int)"));
            Connection(AccountsDatabase()).Exec(QStringLiteral("create user KT_LATER password 'x'"));
            PressSpaceOn(2, MatrixRow(QStringLiteral("U")));
            QCOMPARE(MatrixRow(QStringLiteral("T_AFTER_COMMIT")), 0);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton); // Zatwierdź
            QVERIFY(!f->Session().ChangesPending());
            QVERIFY(MatrixRow(QStringLiteral("T_AFTER_COMMIT")) > 0);
            QVERIFY(GridColumn(f->SG1, 0).contains(later));
            QCOMPARE(f->Selected().Name, Ala);

            Connection(dbPath).Exec(QStringLiteral("create table T_AFTER_ROLLBACK (id int)"));
            DropUserIfExists(later);
            PressSpaceOn(3, MatrixRow(QStringLiteral("U")));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton); // Odrzuć
            QVERIFY(MatrixRow(QStringLiteral("T_AFTER_ROLLBACK")) > 0);
            QVERIFY(!GridColumn(f->SG1, 0).contains(later));
            QCOMPARE(f->Selected().Name, Ala);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        DropUserIfExists(later);
    }

    // Two administrators change the same table at different times: another
    // attachment commits a grant on T after the window has read T, the
    // window then grants something else on T, and both commits stand.
    void twoAdministratorsOnOneTableBothCommit()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:-----"));
            Connection(dbPath).Exec(QStringLiteral("grant delete on T to user KT_ALA"));
            ErrorBoxes boxes;
            PressSpaceOn(2, MatrixRow(QStringLiteral("T"))); // INSERT on T
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:-0-0-"));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton); // Zatwierdź
            QCOMPARE(boxes.Texts, QStringList());
            QVERIFY(!f->Session().ChangesPending());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(Privileges(dbPath, Ala), (QStringList{"T:D0", "T:I0"}));
    }

    // A window left open holds back no garbage collection: it reads in a
    // read-only transaction, writes only while a change is pending, and
    // reads only again once nothing is left to commit, roll back or undo.
    void anOpenWindowHoldsBackNoGarbageCollection()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QCOMPARE(GarbageCollection(dbPath), QStringLiteral("free"));
            PressSpaceOn(1, MatrixRow(QStringLiteral("T"))); // SELECT on T, pending
            QCOMPARE(GarbageCollection(dbPath), QStringLiteral("held"));
            f->aCofnij->trigger(); // nothing left pending
            QVERIFY(!f->Session().ChangesPending());
            QCOMPARE(GarbageCollection(dbPath), QStringLiteral("free"));
            PressSpaceOn(2, MatrixRow(QStringLiteral("T"))); // INSERT on T
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton); // Zatwierdź
            QCOMPARE(GarbageCollection(dbPath), QStringLiteral("free"));
            PressSpaceOn(1, MatrixRow(QStringLiteral("U")));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton); // Odrzuć
            QCOMPARE(GarbageCollection(dbPath), QStringLiteral("free"));
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:-0---"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(Privileges(dbPath, Ala), QStringList{"T:I0"});
    }

    // F5 reads the objects, the grantees, the roles and the matrix again,
    // showing what others committed, and leaves the pending change pending.
    void f5ReadsAgainAndKeepsWhatIsPending()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            BackInPrivilegesWindow();
            PressSpaceOn(1, MatrixRow(QStringLiteral("U"))); // SELECT on U, pending
            const QStringList pending = f->Session().PendingStatements();
            QCOMPARE(pending.size(), 1);
            Connection c(dbPath);
            c.Exec(QStringLiteral("create table W (id int)"));
            c.Exec(QStringLiteral("create role KT_NOWA"));
            c.Exec(QStringLiteral("grant KT_NOWA to user KT_ALA"));
            c.Exec(QStringLiteral("grant delete on T to user KT_ALA"));
            c.Exec(QStringLiteral("grant select on W to user KT_BEZ_KONTA"));
            QVERIFY(!GridColumn(f->SG1, 0).contains(QStringLiteral("KT_NOWA")));
            QCOMPARE(MatrixRow(QStringLiteral("W")), 0);
            ErrorBoxes boxes;
            f->SG2->setFocus();
            QTest::keyClick(f->SG2, Qt::Key_F5);
            QCOMPARE(boxes.Texts, QStringList());
            const QStringList grantees = GridColumn(f->SG1, 0);
            QVERIFY2(grantees.contains(QStringLiteral("KT_NOWA")) && grantees.contains(QStringLiteral("KT_BEZ_KONTA")),
                     qPrintable(grantees.join(',')));
            QVERIFY(MatrixRow(QStringLiteral("W")) > 0);
            QCOMPARE(f->Selected().Name, Ala);
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:---0-"));
            QCOMPARE(RowOf(QStringLiteral("U")), QStringLiteral("U:0----"));
            const QStringList roles = GridColumn(f->RolePanel->SG3, 0);
            const int nowa = static_cast<int>(roles.indexOf(QStringLiteral("KT_NOWA"))) + 1;
            QVERIFY2(nowa > 0, qPrintable(roles.join(',')));
            QCOMPARE(f->RolePanel->SG3->Cells(1, nowa), QStringLiteral("0"));
            QCOMPARE(f->Session().PendingStatements(), pending);
            QVERIFY(f->aZatwierdz->isEnabled() && f->aCofnij->isEnabled());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(Privileges(dbPath, Ala), (QStringList{"KT_NOWA:M0", "T:D0", "U:S0"}));
    }

    // Another attachment revokes the privilege the window is about to
    // revoke and has not committed: the window's statement waits its bounded
    // time, and the report names the other attachment's transaction (its
    // number, as the server has it): still open, or prepared and in limbo
    // with how to end it; never a commit that did not happen. The server's
    // words follow.
    void aClashWithAnotherAttachmentIsExplained_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<QString>("said");
        QTest::newRow("open") << false
                              << QStringLiteral("Polecenia nie wykonano: inne połączenie ma otwartą, niezatwierdzoną "
                                                "transakcję %1,");
        QTest::newRow("prepared") << true
                                  << QStringLiteral("Polecenia nie wykonano: transakcja %1, która zmieniła te same "
                                                    "uprawnienia, jest w zawieszeniu");
    }
    void aClashWithAnotherAttachmentIsExplained()
    {
        QFETCH(bool, prepared);
        QFETCH(QString, said);
        Connection(dbPath).Exec(QStringLiteral("grant select on U to user KT_ALA"));
        InPrivilegesWindow(Ala, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QCOMPARE(RowOf(QStringLiteral("U")), QStringLiteral("U:0----"));
            // Held, uncommitted, until the end of this block.
            Connection other(dbPath);
            TIBTransaction held(&other.db);
            TIBQuery number(&other.db, &held);
            number.SQL = QStringList{QStringLiteral("select current_transaction from RDB$DATABASE")};
            number.Open();
            const QString transaction = number.Fields(0).AsString();
            number.Close();
            TIBQuery revoke(&other.db, &held);
            revoke.SQL = QStringList{QStringLiteral("revoke select on U from user KT_ALA")};
            revoke.ExecSQL();
            if (prepared)
                held.Prepare(QByteArray("another program"));
            ErrorBoxes boxes;
            PressSpaceOn(1, MatrixRow(QStringLiteral("U")));
            QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 20000));
            QVERIFY2(boxes.Texts[0].contains(said.arg(transaction)), qPrintable(boxes.Texts[0]));
            if (prepared)
                QVERIFY2(boxes.Texts[0].contains(QStringLiteral("gfix -commit %1 lub gfix -rollback %1").arg(transaction)),
                         qPrintable(boxes.Texts[0]));
            QVERIFY2(!boxes.Texts[0].contains(QStringLiteral("zatwierdziło")), qPrintable(boxes.Texts[0]));
            QVERIFY2(boxes.Texts[0].contains(QStringLiteral("Serwer: ")), qPrintable(boxes.Texts[0]));
            QVERIFY(f->Session().IBDatabase1.Connected());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            if (prepared)
                held.Rollback();
        });
    }
};

KANDRELL_GUI_TEST_MAIN(FreshnessTest)
#include "tst_freshness.moc"
