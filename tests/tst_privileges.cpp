// The privileges window: connection, transaction states and the matrix.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QSignalSpy>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QTimer>

using namespace fbtest;

namespace {

// Tables and views, then the procedure with its one privilege, EXECUTE.
const QStringList FixtureMatrix{"A\"B:----0",    "ABC:---0-",     "Klienci:01---", "T2:1----",
                                "TABELA:---0-", "T_COLS:--0--", QStringLiteral("Tabela z odstępem:11111"),
                                "V_ALL:0----",  "abc:0----",    "P1:0"};

// One value for the enabled flags of six actions and two check boxes, so a test compares the whole
// state of the window at once. Actions() and the constants below fill it by position and every
// field is a bool, so swapping two fields still compiles but compares the wrong controls. A new
// control needs a field here, a term in the comparison, a line in Actions() and a value in each
// constant.
struct Enabled {
    bool wyborDB, polacz, rozlacz, wykonaj, zatwierdz, odrzuc, dlaWTabel, withGrantOption;
    bool operator==(const Enabled &o) const
    {
        return wyborDB == o.wyborDB && polacz == o.polacz && rozlacz == o.rozlacz && wykonaj == o.wykonaj &&
               zatwierdz == o.zatwierdz && odrzuc == o.odrzuc && dlaWTabel == o.dlaWTabel &&
               withGrantOption == o.withGrantOption;
    }
};

// Reads the live controls at the moment of the call. The result does not follow the window, so the
// tests call it again after each step.
Enabled Actions()
{
    auto *f = Form_Uprawnienia;
    return {f->aWyborDB->isEnabled(),   f->aPolacz->isEnabled(), f->aRozlacz->isEnabled(),
            f->aWykonaj->isEnabled(),   f->aZatwierdz->isEnabled(), f->aOdrzuc->isEnabled(),
            f->cbxDlaWTabel->isEnabled(), f->cbxWithGrantOption->isEnabled()};
}

// The four states differ in what may be done next. Without a file only the file choice is open.
const Enabled NoFile{true, false, false, false, false, false, false, false};
// Reached after a disconnect and also after a failed connection, because the chosen path is kept
// in both cases.
const Enabled FileChosen{true, true, false, false, false, false, false, false};
// While connected, choosing a file and connecting are both off, so another database can be picked
// only after disconnecting.
const Enabled Clean{false, false, true, true, false, false, true, true};
// Differs from Clean in the fifth and sixth flags alone, commit and roll back.
const Enabled Pending{false, false, true, true, true, true, true, true};

// The part of `cell` in `image` that differs from the cell's background.
QRect DrawnArea(const QImage &image, const QRect &cell)
{
    // The top left pixel stands for the whole background, so nothing may be drawn there and the
    // cell has to lie inside the image.
    const QColor background = image.pixelColor(cell.topLeft());
    // Grows to the rectangle around all differing pixels. Gaps inside a picture do not matter, and
    // a cell with nothing drawn gives a null rectangle.
    QRect area;
    // QRect's bottom() and right() are the last pixels inside it, hence the <= in both loops: a
    // cell 80 wide that starts at 0 ends at 79.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // The three channel differences are added up, and a sum up to 24 still counts as
            // background. On white, (250, 250, 245) gives 5 + 5 + 10 = 20 and is ignored, while
            // (240, 240, 240) gives 45 and is drawn.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                    qAbs(c.blue() - background.blue()) > 24)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// The same for a picture drawn at (0, 0) over `background`.
QRect PictureArea(const QPixmap &picture, const QColor &background)
{
    // The canvas is filled with the cell's own background colour, so half-transparent edge pixels
    // blend to the same colours as in the grid and pass the threshold in the same places.
    QImage canvas(picture.size(), QImage::Format_ARGB32);
    canvas.fill(background);
    // The painter is a temporary that ends with this statement, so the canvas is complete before
    // its pixels are read.
    QPainter(&canvas).drawPixmap(0, 0, picture);
    // The background is taken from the canvas's corner pixel again, so the picture has to leave
    // that corner uncovered.
    return DrawnArea(canvas, canvas.rect());
}

// The window in the state "file chosen" for `path`: chosen through the open
// dialog (which connects), then disconnected.
void FileChosenFor(const QString &path)
{
    auto *f = Form_Uprawnienia;
    // Nothing to do when the file is already the right one and disconnected. A window still
    // connected skips the choice and is only disconnected, so it must be connected to `path` for
    // the checks below to hold.
    if (f->DatabaseFile() != path || f->Session().IBDatabase1.Connected()) {
        if (!f->Session().IBDatabase1.Connected())
            ChooseDatabase(path);
        QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
    }
    QCOMPARE(f->DatabaseFile(), path);
    QVERIFY(Actions() == FileChosen);
}

// Has to be called before the click or close that brings up the question, because that call does
// not return until the box is answered. The out parameters are optional. The handler copies the
// pointers and writes through them while the box is open, so the variables must live until then.
std::shared_ptr<bool> AnswerCommitQuestion(QMessageBox::StandardButton answer, QString *text = nullptr,
                                           QString *caption = nullptr, bool *yesDefault = nullptr)
{
    return WhenModal([=](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // A widget that is not the commit question is turned down, so it is neither read nor
        // answered here.
        if (!box || box->objectName() != QLatin1String("Question"))
            return false;
        if (text)
            *text = box->text();
        if (caption)
            *caption = box->windowTitle();
        if (yesDefault)
            *yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        QAbstractButton *b = box->button(answer);
        // The click waits for the next pass of the event loop, so the handler has returned before
        // the box closes. The button is the timer's context, so no click follows if it is
        // destroyed first.
        QTimer::singleShot(0, b, [b] { b->click(); });
        return true;
    });
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one window and one
// database. The first slot needs a window that has never had a file, because later ones leave a
// path behind. Slots that commit grants revoke them at their end, since others compare KP_USER
// with FixtureMatrix and expect KP_OTHER to hold nothing.
class PrivilegesTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        // Accounts belong to the server and not to the database file, so cleanupTestCase drops
        // them separately.
        CreateUser(QStringLiteral("KP_USER"), QStringLiteral("x"));
        CreateUser(QStringLiteral("KP_OTHER"), QStringLiteral("x"));
        // Each grant appears in FixtureMatrix as one character, in the order select, insert,
        // update, delete, references: "0" is a plain grant, "1" one with grant option. Klienci has
        // select and insert with the option, so "01---". T2 has select twice, from two grantors,
        // and shows the stronger "1". An update on one column of T_COLS fills the whole update
        // cell. "abc" and ABC are two tables, told apart by the quotes.
        dbPath = CreateDatabase(
            QStringLiteral("privileges.fdb"),
            {QStringLiteral("create table \"Klienci\" (id int)"),
             QStringLiteral("create table \"Tabela z odstępem\" (id int)"),
             QStringLiteral("create table \"A\"\"B\" (id int not null primary key)"),
             QStringLiteral("create table \"abc\" (id int)"), QStringLiteral("create table ABC (id int)"),
             QStringLiteral("create table T_COLS (a int, b int)"), QStringLiteral("create table T2 (id int)"),
             QStringLiteral("create table TABELA (id int)"),
             QStringLiteral("create view V_ALL as select id from \"Klienci\""),
             QStringLiteral("create procedure P1 as begin end"), QStringLiteral("create role R1"),
             QStringLiteral("grant select on \"Klienci\" to KP_USER"),
             QStringLiteral("grant insert on \"Klienci\" to KP_USER with grant option"),
             QStringLiteral("grant update (b) on T_COLS to KP_USER"),
             QStringLiteral("grant select on \"abc\" to KP_USER"), QStringLiteral("grant delete on ABC to KP_USER"),
             QStringLiteral("grant select on T2 to KP_USER with grant option granted by KP_GRANTOR"),
             QStringLiteral("grant select on T2 to KP_USER"), QStringLiteral("grant delete on TABELA to KP_USER"),
             QStringLiteral("grant references on \"A\"\"B\" to KP_USER"),
             QStringLiteral("grant all on \"Tabela z odstępem\" to KP_USER with grant option"),
             QStringLiteral("grant select on V_ALL to KP_USER"),
             QStringLiteral("grant execute on procedure P1 to KP_USER"), QStringLiteral("grant R1 to KP_USER")});
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(QStringLiteral("KP_USER"));
        DropUserIfExists(QStringLiteral("KP_OTHER"));
    }

    void firstShowingAndACancelledFileChoice()
    {
        InPrivilegesWindow(QStringLiteral("KP_USER"), [] {
            auto *f = Form_Uprawnienia;
            // Empty brackets mean no file so far.
            QCOMPARE(f->windowTitle(), QStringLiteral("Uprawnienia  -  []"));
            QVERIFY(Actions() == NoFile);
            // Two rows, the header and one more, are what the matrix has without a connection.
            // Later slots use the same number to see that a disconnect emptied it.
            QCOMPARE(f->SG2->RowCount(), 2);
            // The account list repeats the main window's, with the same header and the same
            // current row, so the account selected there is the one edited here.
            QCOMPARE(GridColumn(f->SG1, 0), GridColumn(Form1->SG1, 0));
            QCOMPARE(f->SG1->Cells(0, 0), QStringLiteral("User Name"));
            QCOMPARE(f->SG1->Row(), Form1->SG1->Row());
            QCOMPARE(f->Selected().Name, QStringLiteral("KP_USER"));
            QCOMPARE(f->Session().IBDatabase1.Params(), Form1->IBSecurityService1.Params);

            // Armed before the click, because the button does not return while the dialog is open.
            // The dialog's settings are checked during that time and it is then rejected.
            auto cancelled = WhenDialog(f->OpenDialog(), [f] {
                QCOMPARE(f->OpenDialog()->nameFilters(),
                         (QStringList{"Pliki FDB (*.fdb)", "Wszystkie pliki (*)"}));
                QCOMPARE(f->OpenDialog()->selectedNameFilter(), QStringLiteral("Pliki FDB (*.fdb)"));
                QCOMPARE(f->OpenDialog()->acceptMode(), QFileDialog::AcceptOpen);
                f->OpenDialog()->reject();
            });
            QTest::mouseClick(f->AdvGlowButton1, Qt::LeftButton);
            QVERIFY(WaitFor(cancelled));
            QCOMPARE(f->windowTitle(), QStringLiteral("Uprawnienia  -  []"));
            QVERIFY(Actions() == NoFile);
        });
    }

    void aFileThatIsNoDatabaseIsReported()
    {
        const QString junk = DatabaseDir() + QStringLiteral("/junk.fdb");
        {
            // The inner block closes the file, so all 4096 bytes are on disk before the server is
            // asked to open it.
            QFile file(junk);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        InPrivilegesWindow(QStringLiteral("KP_USER"), [junk] {
            QString report;
            auto reported = AnswerBox(QStringLiteral("ErrorReport"), QMessageBox::Ok, &report);
            ChooseDatabase(junk);
            QVERIFY(WaitFor(reported));
            // Only the first line is compared; the text after the line break is left open.
            QVERIFY2(report.startsWith(QStringLiteral("Błąd 'UU.PDB.169':\n")), qPrintable(report));
            // The path stays in the title although the connection failed, and connecting remains
            // possible.
            QCOMPARE(Form_Uprawnienia->windowTitle(), QStringLiteral("Uprawnienia  -  [") + junk + ']');
            QVERIFY(!Form_Uprawnienia->Session().IBDatabase1.Connected());
            QVERIFY(Actions() == FileChosen);
        });
    }

    void matrixShowsExactlyTheRecordedPrivileges()
    {
        InPrivilegesWindow(QStringLiteral("KP_USER"), [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QVERIFY(f->Session().IBDatabase1.Connected());
            QCOMPARE(f->windowTitle(), QStringLiteral("Uprawnienia  -  [") + dbPath + ']');
            QVERIFY(Actions() == Clean);
            // The order counts too. Names go by character code and not alphabetically: TABELA
            // comes before T_COLS because "A" is below "_", and "Tabela z odstępem" follows both
            // because lower case is above "_". The procedure comes after all tables and views.
            QCOMPARE(MatrixRows(), FixtureMatrix);
            // State texts never show; headers and names do.
            const int row = MatrixRow(QStringLiteral("Klienci"));
            QCOMPARE(f->SG2->DisplayText(1, row), QString());
            QCOMPARE(f->SG2->DisplayText(0, row), QStringLiteral("Klienci"));
            QCOMPARE(f->SG2->DisplayText(5, 0), QStringLiteral("References"));

            // The green ball and the red square: the 16-pixel tile 34 pixels right
            // of the cell's left edge and 3 below its top, for an 80 x 22 cell.
            QCOMPARE(f->SG2->columnWidth(1), 80);
            // Grid rows count the header as row 0 and the view's rows do not. Klienci, third in
            // the matrix, is grid row 3 and view row 2.
            QCOMPARE(f->SG2->rowHeight(row - 1), 22);
            ClickMatrixCell(0, MatrixRow(QStringLiteral("T2"))); // the row under test not selected
            // The grab contains only what is scrolled into view.
            f->SG2->ScrollToCell(0, row);
            QTest::qWait(20);
            // Cell rectangles are used directly as positions in this image, which holds while the
            // grab has one image pixel for each logical pixel.
            const QImage image = f->SG2->viewport()->grab().toImage();
            // The row of Klienci starts with "01", so its first two cells show both pictures.
            for (int col : {1, 2}) {
                const QRect cell = f->SG2->CellRect(col, row);
                const int picture = col - 1; // "0" draws the ball, "1" the square
                const QRect drawn = DrawnArea(image, cell);
                // The expected area is measured on the bare picture and then moved into the cell:
                // with a cell at (100, 50) the tile's origin is (134, 53).
                const QRect expected = PictureArea(f->ImageListSG2.Picture(picture), image.pixelColor(cell.topLeft()))
                                           .translated(cell.left() + 34, cell.top() + 3);
                QCOMPARE(drawn, expected);
            }

            // Another account, picked on the left, gets its own (empty) states.
            // The view hears that the states changed, or it keeps drawing the old ones.
            QSignalSpy told(f->SG2->model(), &QAbstractItemModel::dataChanged);
            // GridColumn starts below the header, so index 0 is grid row 1.
            const int other = static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("KP_OTHER"))) + 1;
            f->SG1->SetRow(other);
            QCOMPARE(f->Selected().Name, QStringLiteral("KP_OTHER"));
            // One signal has to cover the tested row and both picture columns by itself. Its first
            // two arguments are the top left and bottom right index, in view rows, hence row - 1.
            QVERIFY(std::any_of(told.begin(), told.end(), [&](const QList<QVariant> &signal) {
                const auto first = signal[0].value<QModelIndex>(), last = signal[1].value<QModelIndex>();
                return first.row() <= row - 1 && last.row() >= row - 1 && first.column() <= 1 && last.column() >= 2;
            }));
            // Tables and views have five states, the procedure only one.
            for (const QString &r : MatrixRows())
                QVERIFY2(r.endsWith(QStringLiteral(":-----")) || r == QLatin1String("P1:-"), qPrintable(r));
        });
    }

    void commitRollbackAndTheQuestionOnDisconnect()
    {
        InPrivilegesWindow(QStringLiteral("KP_OTHER"), [this] {
            auto *f = Form_Uprawnienia;
            FileChosenFor(dbPath);
            // The numbered buttons, as these tests use them: 1 chooses the file, 2 connects, 3
            // disconnects, 5 commits and 6 rolls back.
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            QVERIFY(Actions() == Clean);
            // Used again after each reconnect below, which works because no objects are added or
            // dropped meanwhile.
            const int row = MatrixRow(QStringLiteral("T2"));

            DoubleClickMatrixCell(3, row); // grant UPDATE
            QVERIFY(Actions() == Pending);
            QCOMPARE(f->SG2->Cells(3, row), QStringLiteral("0"));
            // The grid shows the grant already, while the database, read separately, does not have
            // it before the commit.
            QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton); // commit
            QVERIFY(Actions() == Clean);
            // Object, privilege letter and grant option: update on T2 without the option.
            QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList{"T2:U0"});

            DoubleClickMatrixCell(3, row); // revoke UPDATE
            QCOMPARE(f->SG2->Cells(3, row), QString());
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton); // roll back
            QVERIFY(Actions() == Clean);
            // Rolling back also has to refresh the matrix, or the cell would stay empty while the
            // grant still exists.
            QCOMPARE(f->SG2->Cells(3, row), QStringLiteral("0"));
            QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList{"T2:U0"});

            // Disconnect while pending: Cancel keeps everything.
            DoubleClickMatrixCell(1, row); // grant SELECT
            QString text, caption;
            bool yesDefault = false;
            auto cancel = AnswerCommitQuestion(QMessageBox::Cancel, &text, &caption, &yesDefault);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            QVERIFY(WaitFor(cancel));
            QCOMPARE(text, QStringLiteral("Czy zatwierdzić transakcje?"));
            QCOMPARE(caption, QStringLiteral("Transakcje"));
            QVERIFY(yesDefault);
            QVERIFY(Actions() == Pending);
            QCOMPARE(f->SG2->Cells(1, row), QStringLiteral("0"));

            // No rolls back and disconnects.
            auto no = AnswerCommitQuestion(QMessageBox::No);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            QVERIFY(WaitFor(no));
            QVERIFY(Actions() == FileChosen);
            // The matrix is emptied with the disconnect.
            QCOMPARE(f->SG2->RowCount(), 2);
            QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList{"T2:U0"});

            // Yes commits and disconnects.
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            DoubleClickMatrixCell(1, row);
            auto yes = AnswerCommitQuestion(QMessageBox::Yes);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            QVERIFY(WaitFor(yes));
            QVERIFY(Actions() == FileChosen);
            QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), (QStringList{"T2:S0", "T2:U0"}));

            // Nothing pending: no question.
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            bool asked = false;
            // The privileges window is modal itself and must be passed over. Another modal widget
            // would be the unwanted question: it is noted and closed, so the test fails instead of
            // hanging. No box is expected, so the flag is set by hand afterwards.
            auto watcher = WhenModal([&](QWidget *w) {
                if (w == Form_Uprawnienia)
                    return false;
                w->close();
                return asked = true;
            });
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            // Gives a late question time to appear before its absence is checked.
            QTest::qWait(50);
            *watcher = true;
            QVERIFY(!asked);
            QVERIFY(Actions() == FileChosen);
        });
        // Takes back what was committed; the next slot expects KP_OTHER to hold nothing.
        Connection(dbPath).Exec(QStringLiteral("revoke all on T2 from KP_OTHER"));
    }

    void closingWithCancelKeepsTheWindowOpenAndNoUndoes()
    {
        InPrivilegesWindow(QStringLiteral("KP_OTHER"), [this] {
            auto *f = Form_Uprawnienia;
            FileChosenFor(dbPath);
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            DoubleClickMatrixCell(2, MatrixRow(QStringLiteral("abc"))); // grant INSERT
            QVERIFY(Actions() == Pending);

            auto cancel = AnswerCommitQuestion(QMessageBox::Cancel);
            // Closing asks the same question as disconnecting, and close() returns only after the
            // answer.
            f->close();
            QVERIFY(WaitFor(cancel));
            QVERIFY(f->isVisible());
            QVERIFY(f->Session().IBDatabase1.Connected());
            QVERIFY(Actions() == Pending);

            // Esc never closes it.
            f->SG2->setFocus();
            QTest::keyClick(f->SG2, Qt::Key_Escape);
            QVERIFY(f->isVisible());

            auto no = AnswerCommitQuestion(QMessageBox::No);
            f->close();
            QVERIFY(WaitFor(no));
            QVERIFY(!f->isVisible());
            QVERIFY(!f->Session().IBDatabase1.Connected());
        });
        // An empty list shows that "No" rolled the insert back.
        QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList());
        // The next showing starts disconnected with the file remembered.
        InPrivilegesWindow(QStringLiteral("KP_OTHER"), [this] {
            QCOMPARE(Form_Uprawnienia->windowTitle(), QStringLiteral("Uprawnienia  -  [") + dbPath + ']');
            QVERIFY(Actions() == FileChosen);
            QCOMPARE(Form_Uprawnienia->SG2->RowCount(), 2);
        });
    }

    void changingTheAccountKeepsStatementsPending()
    {
        InPrivilegesWindow(QStringLiteral("KP_OTHER"), [this] {
            auto *f = Form_Uprawnienia;
            FileChosenFor(dbPath);
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            const int row = MatrixRow(QStringLiteral("V_ALL"));
            DoubleClickMatrixCell(4, row); // grant DELETE to KP_OTHER
            QString asked;
            auto watcher = WhenModal([&](QWidget *w) {
                if (w == Form_Uprawnienia)
                    return false;
                auto *box = qobject_cast<QMessageBox *>(w);
                // Keeps the name and text of a box that should not have come, so the failure
                // message says which one it was.
                asked = w->objectName() + ": " + (box ? box->text() : QString());
                w->close();
                return true;
            });
            f->SG1->setFocus();
            f->SG1->SetRow(static_cast<int>(GridColumn(f->SG1, 0).indexOf(QStringLiteral("KP_USER"))) + 1);
            QTest::qWait(20);
            *watcher = true;
            QVERIFY2(asked.isEmpty(), qPrintable(asked));
            QCOMPARE(f->Selected().Name, QStringLiteral("KP_USER"));
            // Both accounts' statements share one transaction: the grant to KP_OTHER is still open
            // here, and the single commit below writes it together with the one to KP_USER.
            QVERIFY(f->Session().ChangesPending());
            // The pending grant belongs to KP_OTHER and must not show up in KP_USER's row for
            // V_ALL.
            QCOMPARE(MatrixRows(), FixtureMatrix);
            DoubleClickMatrixCell(4, row); // grant DELETE to KP_USER
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QVERIFY(Actions() == Clean);
        });
        QCOMPARE(Privileges(dbPath, QStringLiteral("KP_OTHER")), QStringList{"V_ALL:D0"});
        // KP_USER holds the fixture's grants as well, so here the new one only has to be among
        // them.
        QVERIFY(Privileges(dbPath, QStringLiteral("KP_USER")).contains(QStringLiteral("V_ALL:D0")));
        Connection c(dbPath);
        c.Exec(QStringLiteral("revoke delete on V_ALL from KP_OTHER"));
        c.Exec(QStringLiteral("revoke delete on V_ALL from KP_USER"));
    }

    void selectionColoursFollowTheKeyboardFocus()
    {
        InPrivilegesWindow(QStringLiteral("KP_USER"), [] {
            auto *f = Form_Uprawnienia;
            // Sky marks the grid that has the keyboard, silver the other one.
            const QColor sky(166, 202, 240), silver(192, 192, 192);
            f->SG1->setFocus();
            QCOMPARE(f->SG1->SelectionColor(), sky);
            QCOMPARE(f->SG2->SelectionColor(), silver);
            f->SG2->setFocus();
            QCOMPARE(f->SG1->SelectionColor(), silver);
            QCOMPARE(f->SG2->SelectionColor(), sky);
            f->SG1->setFocus();
            QCOMPARE(f->SG1->SelectionColor(), sky);
            QCOMPARE(f->SG2->SelectionColor(), silver);
            // A message box over the window does not take the keyboard off the grid.
            f->SG2->setFocus();
            // Read while the box is open, since the colour after closing could be right again even
            // if it had changed in between.
            QColor whileAsked;
            auto answered = WhenModal([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box)
                    return false;
                whileAsked = f->SG2->SelectionColor();
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
                return true;
            });
            QMessageBox::information(f, QStringLiteral("Kandrell"), QStringLiteral("?"));
            QVERIFY(WaitFor(answered));
            QCOMPARE(whileAsked, sky);
            QCOMPARE(f->SG2->SelectionColor(), sky);
            QCOMPARE(f->SG1->SelectionColor(), silver);
        });
    }
};

KANDRELL_GUI_TEST_MAIN(PrivilegesTest)
#include "tst_privileges.moc"
