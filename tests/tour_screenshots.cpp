// Not a test: drives the program through its first steps on a real X server
// (scripts/screenshots.sh starts one with a window manager) and saves a
// picture of each window, frame included, for the README.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_DostepKonta.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/ColumnsView.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Mapowania.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QMenu>
#include <QMessageBox>
#include <QScreen>

using namespace fbtest;

namespace {

// Used by index as well as by name: initTestCase pairs each entry with the entry of names at the
// same position, so the two lists must keep the same length and order. The grants there and the
// selections in firstSteps spell these accounts out again, so a rename has to reach them too.
const QStringList Accounts{"ANNA_NOWAK", "JAN_KOWALSKI", "MAGAZYN", "RAPORTY"};

// The window and, where it shows, a menu of it, in one picture.
void SaveWithMenu(QWidget *window, QMenu *menu, const QString &name)
{
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but the caller
    // goes on to its next step.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    // isVisible() turns true before the X server has necessarily drawn the menu, so the grab is
    // held back a little longer.
    QTest::qWait(400);
    // The popup is a top-level window of its own and may reach past the frame. The united
    // rectangle covers both, and window id 0 below grabs from the screen itself rather than from
    // one window, so the menu appears over its owner.
    const QRect area = window->frameGeometry().united(menu->geometry());
    const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // The variable must name an existing folder, since QPixmap::save creates none. Left unset it
    // reads as empty, and the path becomes "/" plus the file name.
    const QString path = qEnvironmentVariable("KANDRELL_SCREENSHOTS") + '/' + name;
    QVERIFY2(!shot.isNull() && shot.save(path), qPrintable(path));
}

// Grabs the window from the screen, so that the window manager's frame is in the picture, and
// repeats the grab until it looks painted. It keeps events running while it waits, which lets the
// window finish drawing even when called from inside a modal dialog's handler.
void Save(QWidget *window, const QString &name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Painted and decorated: until then the grab shows a single colour.
    QPixmap shot;
    // At most 20 tries of 200 ms, about 4 seconds. Running out is no failure in itself: the last
    // grab is then saved as it is.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTest::qWait(200);
        // Read again on each try, because the frame's size and place can still change while the
        // window manager decorates the window.
        const QRect frame = window->frameGeometry();
        shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        const QImage image = shot.toImage();
        // Compares the top left corner, which belongs to the frame, with the middle of the window:
        // equal colours count as not yet painted. The null test comes first because a null image
        // has no pixels to read.
        if (!image.isNull() && image.pixel(0, 0) != image.pixel(image.width() / 2, image.height() / 2))
            break;
    }
    const QString path = qEnvironmentVariable("KANDRELL_SCREENSHOTS") + '/' + name;
    QVERIFY2(!shot.isNull() && shot.save(path), qPrintable(path));
}

} // namespace

// Qt Test runs initTestCase, then firstSteps, then cleanupTestCase. The first builds two databases
// and the accounts and leaves the paths in dbPath and staffPath; the second walks through the
// windows and saves the pictures. It is one long slot because the steps build on each other: a
// picture depends on the selection, the open database and the known databases left by the steps
// before it.
class Tour : public QObject {
    Q_OBJECT
    QString dbPath, staffPath;

private slots:
    void initTestCase()
    {
        // The statements run in order with a commit after each, so ZAMOWIENIA exists by the time
        // V_ZAMOWIENIA selects from it.
        dbPath = CreateDatabase(
            QStringLiteral("sklep.fdb"),
            {QStringLiteral("create table KLIENCI (ID integer not null primary key, NAZWA varchar(100))"),
             QStringLiteral("create table TOWARY (ID integer not null primary key, NAZWA varchar(100))"),
             QStringLiteral("create table ZAMOWIENIA (ID integer not null primary key, KLIENT_ID integer)"),
             QStringLiteral("create table POZYCJE (ZAMOWIENIE_ID integer, TOWAR_ID integer, ILOSC integer)"),
             QStringLiteral("create view V_ZAMOWIENIA as select ID, KLIENT_ID from ZAMOWIENIA"),
             QStringLiteral("create procedure ZLOZ_ZAMOWIENIE (KLIENT integer) as begin end"),
             QStringLiteral("create function WARTOSC (ZAMOWIENIE integer) returns numeric(12, 2) as begin return 0; end"),
             QStringLiteral("create sequence NUMER_ZAMOWIENIA"),
             QStringLiteral("create exception BRAK_TOWARU 'Brak towaru'")});
        Connection c(dbPath);
        // First and last name, split at the colon. "Anna:Nowak" gives "Anna" and "Nowak"; ":"
        // gives two empty parts, so MAGAZYN and RAPORTY skip the ALTER USER and stay without
        // names.
        const QStringList names{"Anna:Nowak", "Jan:Kowalski", ":", ":"};
        for (int i = 0; i < Accounts.size(); ++i) {
            CreateUser(Accounts[i], QStringLiteral("haslo"));
            const QStringList parts = names[i].split(':');
            if (!parts[0].isEmpty())
                c.Exec(QStringLiteral("alter user %1 firstname '%2' lastname '%3'").arg(Accounts[i], parts[0], parts[1]));
        }
        // Order matters: a role is created before the first grant that names it, because Firebird
        // records a grantee that is not a known role as a user. The grant to STARY_MAGAZYN relies
        // on just that, as no such account is created here.
        for (const char *grant : {"grant select on KLIENCI to JAN_KOWALSKI",
                                  "grant all on ZAMOWIENIA to JAN_KOWALSKI with grant option",
                                  "grant select, insert on POZYCJE to JAN_KOWALSKI",
                                  "grant select on V_ZAMOWIENIA to JAN_KOWALSKI with grant option",
                                  // On some columns only, through PUBLIC and a role, and a
                                  // deleted account's leftover grant.
                                  "grant update (NAZWA) on TOWARY to JAN_KOWALSKI",
                                  "grant select on TOWARY to PUBLIC", "create role SPRZEDAZ",
                                  "grant insert on KLIENCI to SPRZEDAZ", "grant SPRZEDAZ to JAN_KOWALSKI",
                                  "grant select on KLIENCI to STARY_MAGAZYN", "create role ZAOPATRZENIE",
                                  "grant select, update on TOWARY to ZAOPATRZENIE",
                                  "grant execute on procedure ZLOZ_ZAMOWIENIE to JAN_KOWALSKI",
                                  "grant usage on sequence NUMER_ZAMOWIENIA to SPRZEDAZ",
                                  "grant execute on procedure ZLOZ_ZAMOWIENIE to SPRZEDAZ with grant option",
                                  "grant select on KLIENCI to RAPORTY granted by JAN_KOWALSKI",
                                  "grant RDB$ADMIN to ANNA_NOWAK",
                                  // Code as a grantee: the procedure reads and writes for its callers.
                                  "grant select on KLIENCI to procedure ZLOZ_ZAMOWIENIE",
                                  "grant select, insert on ZAMOWIENIA to procedure ZLOZ_ZAMOWIENIE",
                                  "grant insert, update (ILOSC) on POZYCJE to procedure ZLOZ_ZAMOWIENIE",
                                  "grant usage on sequence NUMER_ZAMOWIENIA to procedure ZLOZ_ZAMOWIENIE",
                                  "grant usage on exception BRAK_TOWARU to procedure ZLOZ_ZAMOWIENIE",
                                  // RAPORTY logs in here as JAN_KOWALSKI.
                                  "create mapping RAPORTY_JAKO_JAN using plugin Srp from user RAPORTY to user "
                                  "JAN_KOWALSKI"})
            c.Exec(QString::fromLatin1(grant));
        // A second database the administrator knows, where the same account holds more.
        staffPath = CreateDatabase(QStringLiteral("kadry.fdb"),
                                   {QStringLiteral("create table PRACOWNICY (ID integer, PENSJA numeric(12, 2))"),
                                    QStringLiteral("create role KADRY"),
                                    QStringLiteral("grant select, update (PENSJA) on PRACOWNICY to RAPORTY"),
                                    QStringLiteral("grant KADRY to RAPORTY with admin option"),
                                    QStringLiteral("grant select on PRACOWNICY to JAN_KOWALSKI")});
    }
    // Accounts belong to the server, not to the two database files, so they would outlast this run
    // if not dropped.
    void cleanupTestCase()
    {
        for (const QString &name : Accounts)
            DropUserIfExists(name);
        // Created only near the end of firstSteps, so it may be absent when an earlier step
        // failed.
        DropUserIfExists(QStringLiteral("EWA_ZAWIESZONA"));
    }

    // Windows that wait for an answer are handled in one pattern: arm a handler, trigger the
    // window, then wait for the handler's flag. The handler has to come first, because the click
    // or trigger that opens a modal window may not return until that window is closed.
    void firstSteps()
    {
        StartAndLogIn();
        // SelectAccount returns 0 for a name it cannot find, so anything above 0 is a real data
        // row.
        QVERIFY(SelectAccount(QStringLiteral("JAN_KOWALSKI")) > 0);
        Save(Form1, QStringLiteral("main-window.png"));

        auto edited = WhenDialog(Form_EdycjaUsera, [] {
            Save(Form_EdycjaUsera, QStringLiteral("user-editor.png"));
            QTest::mouseClick(Form_EdycjaUsera->btnAnuluj, Qt::LeftButton);
        });
        QTest::mouseClick(Form1->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(WaitFor(edited));

        // The body runs while the privileges window is open. A failed check inside it leaves the
        // body, not firstSteps, so the later pictures are still attempted.
        InPrivilegesWindow(QStringLiteral("JAN_KOWALSKI"), [this] {
            ChooseDatabase(dbPath);
            QVERIFY(Form_Uprawnienia->Session().IBDatabase1.Connected());
            // Widened, as an administrator does to see the Execute/Usage column too.
            Form_Uprawnienia->resize(880, 600);
            ClickMatrixCell(2, MatrixRow(QStringLiteral("KLIENCI")));
            Form_Uprawnienia->SG2->setFocus();
            Save(Form_Uprawnienia, QStringLiteral("privileges.png"));
            auto *f = Form_Uprawnienia;
            // GridColumn returns data rows only, so list index 0 is grid row 1, and index 4 would
            // be row 5. A name that is not found gives -1 + 1 = 0, the header row.
            f->SG1->SetRow(static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("SPRZEDAZ"))) + 1);
            ClickMatrixCell(ExecuteColumn, MatrixRow(QStringLiteral("ZLOZ_ZAMOWIENIE")));
            Save(Form_Uprawnienia, QStringLiteral("privileges-role.png"));
            // A procedure as a grantee, and one table's columns for it.
            f->SG1->SetRow(static_cast<int>(GridColumn(f->SG1, 0).lastIndexOf(QStringLiteral("ZLOZ_ZAMOWIENIE"))) + 1);
            // Makes POZYCJE the current row before aKolumny is triggered. The procedure was
            // granted UPDATE there on ILOSC alone, so the columns picture has a grant on a single
            // column to show.
            ClickMatrixCell(3, MatrixRow(QStringLiteral("POZYCJE")));
            Save(Form_Uprawnienia, QStringLiteral("privileges-procedure.png"));
            // Returning false for a modal widget of another class keeps the polling going until
            // the columns view turns up; returning true ends it.
            auto columns = WhenModal([](QWidget *w) {
                auto *view = qobject_cast<TColumnsView *>(w);
                if (!view)
                    return false;
                Save(view, QStringLiteral("columns.png"));
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            f->aKolumny->trigger();
            QVERIFY(WaitFor(columns));
            // Who can reach KLIENCI, from its row.
            f->SG1->SetRow(static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("JAN_KOWALSKI"))) + 1);
            ClickMatrixCell(0, MatrixRow(QStringLiteral("KLIENCI")));
            // KLIENCI was set up with several routes to it: SELECT for JAN_KOWALSKI, INSERT
            // through the role SPRZEDAZ, SELECT for RAPORTY granted by JAN_KOWALSKI, the leftover
            // STARY_MAGAZYN, and SELECT for a procedure.
            auto viewed = WhenModal([](QWidget *w) {
                auto *view = qobject_cast<TForm_Dostep *>(w);
                if (!view)
                    return false;
                Save(view, QStringLiteral("audit.png"));
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            f->aDostep->trigger();
            QVERIFY(WaitFor(viewed));
            // The mappings of the database and the server.
            auto mapped = WhenModal([](QWidget *w) {
                auto *view = qobject_cast<TForm_Mapowania *>(w);
                if (!view)
                    return false;
                Save(view, QStringLiteral("mappings.png"));
                QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
                return true;
            });
            f->aMapowania->trigger();
            QVERIFY(WaitFor(mapped));
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
            // The second database, so that both are known.
            ChooseDatabase(staffPath);
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
            // popup() returns at once, where exec() would block until the menu closed, so the
            // picture can be taken on the next line. The point (0, height) is the button's lower
            // left corner, turned into screen coordinates.
            f->popmenuBazy->popup(f->AdvGlowButton1->mapToGlobal(QPoint(0, f->AdvGlowButton1->height())));
            SaveWithMenu(f, f->popmenuBazy, QStringLiteral("known-databases.png"));
            f->popmenuBazy->hide();
        });

        // One account in every known database.
        QVERIFY(SelectAccount(QStringLiteral("RAPORTY")) > 0);
        // RAPORTY has something in both databases: SELECT on KLIENCI in the first; SELECT, UPDATE
        // on PENSJA and the role KADRY with admin option in the second.
        auto listed = WhenModal([](QWidget *w) {
            auto *view = qobject_cast<TForm_DostepKonta *>(w);
            if (!view)
                return false;
            Save(view, QStringLiteral("account-access.png"));
            QTest::mouseClick(view->btnZamknij, Qt::LeftButton);
            return true;
        });
        Form1->aDostepKonta->trigger();
        QVERIFY(WaitFor(listed, 30000));

        // Deleting it: the question offers the clean-up; answered Anuluj here.
        auto asked = WhenModal([](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || box->objectName() != QLatin1String("Question"))
                return false;
            Save(box, QStringLiteral("delete-cleanup.png"));
            // The click is queued rather than made here, so this handler can return before the box
            // closes. The button is also the timer's context object, so the click is dropped if
            // the button is destroyed first. The text must match exactly; without a match the box
            // would stay open.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String("Anuluj"))
                    QTimer::singleShot(0, b, [b] { b->click(); });
            return true;
        });
        ActivateMainWindow();
        QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
        QVERIFY(WaitFor(asked, 30000));

        // With a known database the next login reads every account: a
        // suspended one greyed, an administrator in bold, and tags.
        Connection c(dbPath);
        // Made only now, so that the earlier pictures show just the first four accounts. Any
        // database will do for statements on accounts.
        c.Exec(QStringLiteral("create user EWA_ZAWIESZONA password 'haslo' firstname 'Ewa' lastname 'Wiśniewska' "
                              "inactive"));
        c.Exec(QStringLiteral("alter user ANNA_NOWAK grant admin role tags (DZIAL = 'sprzedaż', POKOJ = '12')"));
        // Both account changes come before this logout, because the login that follows is what
        // reads the new flags and tags.
        ShowDetached();
        LoginThroughDialog(QStringLiteral("SYSDBA"), SysdbaPassword());
        ActivateMainWindow();
        QVERIFY(SelectAccount(QStringLiteral("ANNA_NOWAK")) > 0);
        Form1->resize(760, 361);
        Save(Form1, QStringLiteral("account-flags.png"));
        // The same editor as in the first steps, opened now for ANNA_NOWAK, who has the admin role
        // and two tags to show.
        auto flags = WhenDialog(Form_EdycjaUsera, [] {
            Save(Form_EdycjaUsera, QStringLiteral("user-editor-flags.png"));
            QTest::mouseClick(Form_EdycjaUsera->btnAnuluj, Qt::LeftButton);
        });
        QTest::mouseClick(Form1->AdvGlowButton4, Qt::LeftButton);
        QVERIFY(WaitFor(flags));
    }
};

// The private settings folder is set up before the application object, so the known databases
// start empty and the popup's picture lists the two chosen in this run. The exit code is that of
// QTest::qExec, nonzero when a check failed.
KANDRELL_GUI_TEST_MAIN(Tour)
#include "tour_screenshots.moc"
