// At home on a Linux desktop: the program's icon on every window, the busy
// cursor while the server works, texts for a screen reader, and the open
// dialog starting where the local server keeps its databases.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QToolButton>

using namespace fbtest;

namespace {

const QString User = QStringLiteral("KD_USER");

// The cursor shape whenever a server call fills `grid`: rows arriving, and
// (unless `rowsOnly`) cells changing.
class CursorWhileFilling {
public:
    explicit CursorWhileFilling(TAdvStringGrid *grid, bool rowsOnly = false)
    {
        auto sample = [this] {
            const QCursor *c = QGuiApplication::overrideCursor();
            Shapes << (c ? c->shape() : Qt::ArrowCursor);
        };
        connections << QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, sample);
        if (!rowsOnly)
            connections << QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, sample);
    }
    ~CursorWhileFilling()
    {
        for (const auto &c : connections)
            QObject::disconnect(c);
    }
    QList<Qt::CursorShape> Shapes;

private:
    QList<QMetaObject::Connection> connections;
};

QString AccessibleName(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

QString AccessibleCell(TAdvStringGrid *grid, int col, int row)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    if (!iface || !iface->tableInterface())
        return QStringLiteral("(no table interface)");
    QAccessibleInterface *cell = iface->tableInterface()->cellAt(row - 1, col);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("(no cell)");
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        dbPath = CreateDatabase(QStringLiteral("desktop.fdb"),
                                {QStringLiteral("create table T1 (id int)"), QStringLiteral("create table T2 (id int)"),
                                 QStringLiteral("create table T3 (id int)")});
        CreateUser(User, QStringLiteral("d"));
        Connection c(dbPath);
        c.Exec(QStringLiteral("grant select on T1 to KD_USER"));
        c.Exec(QStringLiteral("grant insert on T1 to KD_USER with grant option"));
    }
    void cleanupTestCase() { DropUserIfExists(User); }

    void everyWindowShowsTheProgramIcon()
    {
        const QIcon icon = TApplication::ProgramIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), int(TApplication::WindowIconSizes.size()));
        for (QWidget *w : std::initializer_list<QWidget *>{Form1, Form_Polaczenie, Form_EdycjaUsera, Form_Uprawnienia}) {
            const QImage shown = w->windowIcon().pixmap(48, 48).toImage();
            QVERIFY2(!shown.isNull(), w->metaObject()->className());
            QCOMPARE(shown, icon.pixmap(48, 48).toImage());
        }
    }

    // Logging in and listing, then the privileges window's calls: the busy
    // cursor while each runs, the ordinary one after, also after a failure.
    void theBusyCursorShowsWhileTheServerWorks()
    {
        {
            // Emptying the list before asking the server is no server call.
            CursorWhileFilling listing(Form1->SG1, true);
            ShowLoggedIn();
            QVERIFY(!listing.Shapes.isEmpty());
            QCOMPARE(listing.Shapes.count(Qt::WaitCursor), listing.Shapes.size());
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        InPrivilegesWindow(User, [this] {
            auto *f = Form_Uprawnienia;
            {
                CursorWhileFilling connecting(f->SG2);
                ChooseDatabase(dbPath);
                QVERIFY(f->IBDatabase1.Connected());
                QVERIFY(!connecting.Shapes.isEmpty());
                QCOMPARE(connecting.Shapes.count(Qt::WaitCursor), connecting.Shapes.size());
            }
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            {
                CursorWhileFilling toggling(f->SG2);
                DoubleClickMatrixCell(3, MatrixRow(QStringLiteral("T2")));
                QVERIFY(f->ChangesPending);
                QVERIFY(!toggling.Shapes.isEmpty());
                QCOMPARE(toggling.Shapes.count(Qt::WaitCursor), toggling.Shapes.size());
            }
            {
                CursorWhileFilling rolling(f->SG2);
                QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
                QVERIFY(!f->ChangesPending);
                QVERIFY(!rolling.Shapes.isEmpty());
                QCOMPARE(rolling.Shapes.count(Qt::WaitCursor), rolling.Shapes.size());
            }
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            // A failing statement: the report shows the ordinary cursor, and so
            // does the window afterwards. Another program revokes what the
            // matrix shows as held, so this window's REVOKE collides with it.
            Connection(dbPath).Exec(QStringLiteral("revoke select on T1 from KD_USER"));
            Qt::CursorShape duringReport = Qt::WaitCursor;
            auto reported = WhenModal([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || box->objectName() != QLatin1String("ErrorReport"))
                    return false;
                const QCursor *c = QGuiApplication::overrideCursor();
                duringReport = c ? c->shape() : Qt::ArrowCursor;
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
                return true;
            });
            DoubleClickMatrixCell(1, MatrixRow(QStringLiteral("T1")));
            QVERIFY(WaitFor(reported));
            QCOMPARE(duringReport, Qt::ArrowCursor);
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            Connection(dbPath).Exec(QStringLiteral("grant select on T1 to KD_USER"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // A screen reader reads each state cell as the privilege and whether it
    // is held, and each toolbar button and check box by its caption.
    void aScreenReaderCanReadTheMatrix()
    {
        ShowLoggedIn();
        InPrivilegesWindow(User, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            const int row = MatrixRow(QStringLiteral("T1"));
            QCOMPARE(AccessibleCell(f->SG2, 0, row), QStringLiteral("T1"));
            QCOMPARE(AccessibleCell(f->SG2, 1, row), QStringLiteral("Select: nadane"));
            QCOMPARE(AccessibleCell(f->SG2, 2, row), QStringLiteral("Insert: nadane z opcją nadawania"));
            QCOMPARE(AccessibleCell(f->SG2, 5, row), QStringLiteral("References: nie nadane"));
            const QList<std::pair<QObject *, QString>> named{
                {f->AdvGlowButton1, QStringLiteral("Wybór DB")},   {f->AdvGlowButton3, QStringLiteral("Rozłącz")},
                {f->AdvGlowButton4, QStringLiteral("Wykonaj")},    {f->AdvGlowButton5, QStringLiteral("Zatwierdź")},
                {f->cbxDlaWTabel, QStringLiteral("Dla wszystkich tabel")},
                {f->cbxWithGrantOption, QStringLiteral("With grant option")},
                {Form1->AdvGlowButton5, QStringLiteral("Usuń")},
                {Form1->AdvGlowButton7, QStringLiteral("Programy na zamówienie")}};
            for (const auto &[object, name] : named)
                QCOMPARE(AccessibleName(object), name);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    void theOpenDialogStartsInTheServersDatabaseFolder()
    {
        const QString folder = QString::fromLatin1(TForm_Uprawnienia::ServerDataFolder);
        QVERIFY2(QFileInfo(folder).isDir(), "the Firebird server package makes this folder");
        // A fresh window: no file chosen yet.
        auto *fresh = new TForm_Uprawnienia(Form1);
        QCOMPARE(fresh->OpenDialog1, nullptr); // built only when first needed
        QCOMPARE(fresh->OpenDialog()->directory().absolutePath(), folder);
        delete fresh;
    }
};

KANDRELL_GUI_TEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
