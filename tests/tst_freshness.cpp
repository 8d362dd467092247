// What the privileges window reads is what the server holds: after its own
// commit or roll-back it sees what other attachments committed meanwhile,
// and a clash with another attachment is explained, not left as "deadlock".
// The oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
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
    // window's Zatwierdź, and later its Odrzuć, each end with the matrix
    // showing that grant.
    void afterCommitOrRollbackTheMatrixShowsOtherCommits()
    {
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            Connection(dbPath).Exec(QStringLiteral("grant delete on T to user KT_ALA"));
            PressSpaceOn(2, MatrixRow(QStringLiteral("U"))); // INSERT on U, pending
            QCOMPARE(RowOf(QStringLiteral("T")), QStringLiteral("T:-----"));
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

    // Another attachment revokes what the window is about to revoke and has
    // not committed yet: the window's statement waits its bounded time, and
    // the report says another attachment holds the same privilege and what
    // to do, with the server's words after it.
    void aClashWithAnotherAttachmentIsExplained()
    {
        Connection(dbPath).Exec(QStringLiteral("grant select on U to user KT_ALA"));
        InPrivilegesWindow(Ala, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QCOMPARE(RowOf(QStringLiteral("U")), QStringLiteral("U:0----"));
            // Held open, uncommitted, until the end of this block.
            Connection other(dbPath);
            TIBTransaction held(&other.db);
            TIBQuery revoke(&other.db, &held);
            revoke.SQL = QStringList{QStringLiteral("revoke select on U from user KT_ALA")};
            revoke.ExecSQL();
            ErrorBoxes boxes;
            PressSpaceOn(1, MatrixRow(QStringLiteral("U")));
            QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 20000));
            QVERIFY2(boxes.Texts[0].contains(QStringLiteral("Inne połączenie zmienia te same uprawnienia")),
                     qPrintable(boxes.Texts[0]));
            QVERIFY2(boxes.Texts[0].contains(QStringLiteral("Serwer: ")), qPrintable(boxes.Texts[0]));
            QVERIFY(f->Session().IBDatabase1.Connected());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }
};

KANDRELL_GUI_TEST_MAIN(FreshnessTest)
#include "tst_freshness.moc"
