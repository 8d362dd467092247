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
#include <QLineEdit>
#include <QMessageBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <grp.h>
#include <unistd.h>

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

// True in the child that RunAsChildWithoutRoot starts: the parent has set up the server.
bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_HIDDEN_PATH");
}

// In the child: log in, open the privileges window and type `path` into the
// open dialog, as a person would.
void TypePathAsChild(const QString &path, bool exists)
{
    QVERIFY2(!QFileInfo::exists(path) && TOpenDialog::HiddenFromUs(path), "the path must be hidden from the child");
    ShowLoggedIn();
    InPrivilegesWindow(QStringLiteral("SYSDBA"), [path, exists] {
        auto *f = Form_Uprawnienia;
        ErrorBoxes boxes;
        ChooseDatabase(path);
        QCOMPARE(f->DatabaseFile(), path);
        if (exists) {
            QVERIFY(f->Session().IBDatabase1.Connected());
            QCOMPARE(boxes.Texts, QStringList());
            QCOMPARE(f->SG2->Cells(0, 1), QStringLiteral("UKRYTA"));
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        } else {
            QTRY_COMPARE(boxes.Texts.size(), 1);
            // The server's own words, in the connect-failure form.
            QVERIFY2(boxes.Texts[0].startsWith(QStringLiteral("ErrorReport: Błąd 'UU.PDB.169':\n")),
                     qPrintable(boxes.Texts[0]));
            QVERIFY2(boxes.Texts[0].contains(QLatin1String("I/O error")), qPrintable(boxes.Texts[0]));
            QVERIFY(!f->Session().IBDatabase1.Connected());
            QVERIFY(f->aPolacz->isEnabled());
        }
    });
}

// Runs this test binary again for one test row, without root.
int RunAsChildWithoutRoot(const QString &dataTag, const QString &path)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("KANDRELL_HIDDEN_PATH"), path);
    QByteArray output;
    return RunThisTestWithoutRoot({QStringLiteral("aTypedPathTheUserCannotSeeGoesToTheServer:") + dataTag}, extra,
                                  "PASS   : DesktopTest::aTypedPathTheUserCannotSeeGoesToTheServer", &output)
               ? 0
               : -1;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        if (InChild())
            return;
        dbPath = CreateDatabase(QStringLiteral("desktop.fdb"),
                                {QStringLiteral("create table T1 (id int)"), QStringLiteral("create table T2 (id int)"),
                                 QStringLiteral("create table T3 (id int)")});
        CreateUser(User, QStringLiteral("d"));
        Connection c(dbPath);
        c.Exec(QStringLiteral("grant select on T1 to KD_USER"));
        c.Exec(QStringLiteral("grant insert on T1 to KD_USER with grant option"));
    }
    void cleanupTestCase()
    {
        if (!InChild())
            DropUserIfExists(User);
    }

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
                QVERIFY(f->Session().IBDatabase1.Connected());
                QVERIFY(!connecting.Shapes.isEmpty());
                QCOMPARE(connecting.Shapes.count(Qt::WaitCursor), connecting.Shapes.size());
            }
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            {
                CursorWhileFilling toggling(f->SG2);
                DoubleClickMatrixCell(3, MatrixRow(QStringLiteral("T2")));
                QVERIFY(f->Session().ChangesPending());
                QVERIFY(!toggling.Shapes.isEmpty());
                QCOMPARE(toggling.Shapes.count(Qt::WaitCursor), toggling.Shapes.size());
            }
            {
                CursorWhileFilling rolling(f->SG2);
                QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
                QVERIFY(!f->Session().ChangesPending());
                QVERIFY(!rolling.Shapes.isEmpty());
                QCOMPARE(rolling.Shapes.count(Qt::WaitCursor), rolling.Shapes.size());
            }
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            // A failing statement: the report shows the ordinary cursor, and so
            // does the window afterwards. Another program hands what the
            // matrix shows as held to another grantor, so this window's plain
            // REVOKE is refused.
            Connection other(dbPath);
            other.Exec(QStringLiteral("revoke select on T1 from KD_USER"));
            other.Exec(QStringLiteral("grant select on T1 to KD_USER granted by KD_INNY"));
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
            other.Exec(QStringLiteral("revoke select on T1 from KD_USER granted by KD_INNY"));
            other.Exec(QStringLiteral("grant select on T1 to KD_USER"));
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
            QCOMPARE(AccessibleCell(f->SG2, 0, row), QStringLiteral("tabela T1"));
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

    // The server's folder when this user can list it (root, or a member of
    // the server's group); otherwise a folder the user can read.
    void theOpenDialogStartsWhereTheUserCanLook_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("expected");
        const QString server = QString::fromLatin1(TForm_Uprawnienia::ServerDataFolder);
        const QFileInfo info(server);
        const bool listable = info.isDir() && info.isReadable() && info.isExecutable();
        QTest::newRow("the server's folder") << server << (listable ? server : QDir::homePath());
        QTest::newRow("a listable folder") << QDir::tempPath() << QDir::tempPath();
        QTest::newRow("no such folder") << QStringLiteral("/nonexistent-kandrell") << QDir::homePath();
    }
    void theOpenDialogStartsWhereTheUserCanLook()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, expected);
        QCOMPARE(TOpenDialog::StartFolder(preferred), expected);
        if (preferred != QString::fromLatin1(TForm_Uprawnienia::ServerDataFolder))
            return;
        // A fresh window: no file chosen yet.
        auto *fresh = new TForm_Uprawnienia(Form1);
        QCOMPARE(fresh->OpenDialog1, nullptr); // built only when first needed
        QCOMPARE(fresh->OpenDialog()->directory().absolutePath(), expected);
        delete fresh;
    }

    // In a folder the user can list, a missing file gets the dialog's own
    // warning and the dialog stays open: nothing goes to the server.
    void aMissingFileInAListableFolderIsRefusedByTheDialog()
    {
        const QString path = DatabaseDir() + QStringLiteral("/kandrell-brak.fdb");
        QFile::remove(path);
        ShowLoggedIn();
        InPrivilegesWindow(QStringLiteral("SYSDBA"), [path] {
            auto *f = Form_Uprawnienia;
            TOpenDialog *dialog = f->OpenDialog();
            QString warning;
            bool stayedOpen = false;
            auto done = WhenDialog(dialog, [&] {
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                auto answered = WhenModal([&](QWidget *w) {
                    auto *box = qobject_cast<QMessageBox *>(w);
                    if (!box)
                        return false;
                    warning = box->text();
                    box->accept();
                    return true;
                });
                edit->setText(path);
                QTest::keyClick(edit, Qt::Key_Return);
                QVERIFY(WaitFor(answered));
                QVERIFY(QTest::qWaitFor([dialog] { return QApplication::activeModalWidget() == dialog; }));
                stayedOpen = dialog->isVisible();
                dialog->reject();
            });
            ErrorBoxes boxes;
            QTest::mouseClick(f->AdvGlowButton1, Qt::LeftButton);
            QVERIFY(WaitFor(done));
            QVERIFY(stayedOpen);
            QVERIFY2(warning.startsWith(QStringLiteral("kandrell-brak.fdb\n")), qPrintable(warning));
            QCOMPARE(boxes.Texts, QStringList());
            QVERIFY(!f->Session().IBDatabase1.Connected());
        });
    }

    // The server opens the database file, not this program: a path typed in
    // a folder that this user cannot see is handed to the server, which
    // opens it or answers with its own error. Run in a child process without
    // root rights, so that the folder is hidden from it for real.
    void aTypedPathTheUserCannotSeeGoesToTheServer_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("a database there") << true;
        QTest::newRow("no such file") << false;
    }
    void aTypedPathTheUserCannotSeeGoesToTheServer()
    {
        QFETCH(bool, exists);
        if (InChild()) {
            TypePathAsChild(QString::fromLocal8Bit(qgetenv("KANDRELL_HIDDEN_PATH")), exists);
            return;
        }
        const bool root = geteuid() == 0;
        QTemporaryDir hidden(QDir::tempPath() + QStringLiteral("/kandrell-hidden-XXXXXX"));
        QString path;
        if (root) {
            // The server (root here) can open it; the child, as nobody, cannot even look.
            QVERIFY(QFile::setPermissions(hidden.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            path = hidden.path() + QStringLiteral("/ukryta.fdb");
            if (exists)
                CreateDatabaseAt(path, {QStringLiteral("create table UKRYTA (id int)")});
        } else {
            // Not root: no other user to become, so the hidden folder is one
            // of another user's, the server's own. A database the server
            // could open there cannot be made from here.
            if (exists)
                QSKIP("a child under another user needs root; the missing-file case runs");
            const QString server = QString::fromLatin1(TForm_Uprawnienia::ServerDataFolder);
            if (TOpenDialog::StartFolder(server) == server)
                QSKIP("this user can list the server's folder: it hides nothing from us");
            path = server + QStringLiteral("/kandrell-no-such.fdb");
        }
        QCOMPARE(RunAsChildWithoutRoot(QTest::currentDataTag(), path), 0);
        if (exists)
            QFile::remove(path);
    }
};

KANDRELL_GUI_TEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
