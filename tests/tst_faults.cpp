// Hostile names, a lost attachment and stray popups: a change lands exactly
// where it was aimed, and the administrator is never trapped.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

using namespace fbtest;

namespace {

// Drives the real forms with simulated keys and clicks against a live server, then compares what
// the user is shown with what the server holds. Setup creates one database and two accounts and
// logs in once; the tests then share the global forms and that database. So a test has to undo its
// grants and restore the check box it changes, or a later expectation of no privileges would fail.
// Error boxes are collected as text with the kind of box in front, and handlers for a dialog are
// armed before the gesture that opens it.
const QString User = QStringLiteral("KF_USER");
// A second account to switch to in the privileges window; the tests grant it nothing.
const QString OtherUser = QStringLiteral("KF_OTHER");

// The state after a lost attachment: disconnected, nothing pending, matrix
// empty, and the file kept for a new connection.
void VerifyDroppedCleanly()
{
    // QVERIFY and QCOMPARE return only from this helper, so after a failure here the calling test
    // runs on although it is already marked failed.
    auto *f = Form_Uprawnienia;
    QVERIFY(!f->Session().IBDatabase1.Connected());
    QVERIFY(!f->Session().ChangesPending());
    // An empty matrix still has two rows: the header, and one blank row whose cells are checked
    // next.
    QCOMPARE(f->SG2->RowCount(), 2);
    for (int col = 0; col < f->SG2->ColCount(); ++col)
        QCOMPARE(f->SG2->Cells(col, 1), QString());
    // Choosing a file and connecting must be possible, while disconnect, commit and roll back must
    // not: without a connection they have nothing to act on.
    QVERIFY(f->aWyborDB->isEnabled() && f->aPolacz->isEnabled());
    QVERIFY(!f->aRozlacz->isEnabled() && !f->aZatwierdz->isEnabled() && !f->aOdrzuc->isEnabled());
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        // The quotes keep the leading blank, so the first two tables differ by that character
        // alone. T3 takes the changes in the lost-attachment tests.
        dbPath = CreateDatabase(QStringLiteral("faults.fdb"),
                                {QStringLiteral("create table \" LEAD\" (id int)"),
                                 QStringLiteral("create table \"LEAD\" (id int)"),
                                 QStringLiteral("create table \"T3\" (id int)")});
        CreateUser(User, QStringLiteral("u"));
        CreateUser(OtherUser, QStringLiteral("o"));
        // Done once for the whole class; the tests use the main window directly and rely on this
        // login.
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        // Qt Test runs this after the last test, also when some have failed, so the accounts don't
        // outlast the run.
        DropUserIfExists(User);
        DropUserIfExists(OtherUser);
    }

    // The service manager acts on the part of a name before its first blank,
    // and upper-cases the ASCII letters of every name: an edit or delete of
    // the account shown must never reach the decoy.
    void accountsAreNeverConfusedWithAnother_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("decoy");
        // The decoy is what the service manager would make of the shown name. "AB CD" is cut at
        // the blank to "AB"; in "Zażółć" only Z and a are ASCII letters, which gives "ZAżółć".
        QTest::newRow("inner blank") << QStringLiteral("AB CD") << QStringLiteral("AB");
        QTest::newRow("lower case") << QStringLiteral("jan") << QStringLiteral("JAN");
        QTest::newRow("mixed case, Polish letters") << QStringLiteral("Zażółć") << QStringLiteral("ZAżółć");
    }
    void accountsAreNeverConfusedWithAnother()
    {
        QFETCH(QString, shown);
        QFETCH(QString, decoy);
        // A failed check returns before the cleanup at the end, so accounts left by an earlier run
        // are dropped first; otherwise CREATE USER would fail on a duplicate.
        for (const QString &name : {shown, decoy})
            DropUserIfExists(name);
        Connection c(dbPath);
        // SQL with quoted names creates both accounts exactly as spelled. Differing first names
        // and passwords show later which account a change reached.
        c.Exec(QStringLiteral("create user %1 password 'shown' firstname 'Shown'").arg(Quoted(shown)));
        c.Exec(QStringLiteral("create user %1 password 'decoy' firstname 'Decoy'").arg(Quoted(decoy)));
        // The accounts were made behind the main window's back, so its list has to be read again
        // before one can be selected.
        Form1->LoadUserList();
        QVERIFY(SelectAccount(shown) > 0);

        {
            // Edit: a new first name and password, OK.
            ErrorBoxes boxes;
            auto edited = WhenDialog(Form_EdycjaUsera, [] {
                Form_EdycjaUsera->AdvEdit2->setFocus();
                // Selecting the old first name makes the typed text replace it instead of being
                // added to it.
                Form_EdycjaUsera->AdvEdit2->selectAll();
                QTest::keyClicks(Form_EdycjaUsera->AdvEdit2, QStringLiteral("Changed"));
                QTest::keyClicks(Form_EdycjaUsera->AdvEdit5, QStringLiteral("newpass"));
                QTest::keyClicks(Form_EdycjaUsera->AdvEdit6, QStringLiteral("newpass"));
                QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(Form1->AdvGlowButton4, Qt::LeftButton);
            QVERIFY(WaitFor(edited));
            // One refusal, not a series, and it must name the account shown so the administrator
            // knows which edit was turned down.
            QCOMPARE(boxes.Texts.size(), 1);
            QVERIFY2(boxes.Texts[0].startsWith(QLatin1String("ExceptionBox: ")), qPrintable(boxes.Texts[0]));
            QVERIFY2(boxes.Texts[0].contains(shown), qPrintable(boxes.Texts[0]));
        }
        {
            // Delete: refused before any question, since it would reach the decoy.
            ErrorBoxes boxes;
            // Selected anew, so that the delete is aimed at the shown account whatever the edit
            // did to the selection.
            QVERIFY(SelectAccount(shown) > 0);
            QTest::mouseClick(Form1->AdvGlowButton5, Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return !boxes.Texts.isEmpty(); }, 10000));
            QCOMPARE(boxes.Texts.size(), 1);
            QVERIFY2(boxes.Texts[0].startsWith(QStringLiteral("ErrorReport: Błąd 'U1.aUE.129':\n")),
                     qPrintable(boxes.Texts[0]));
        }
        // Both accounts as the security database holds them, untouched.
        const auto users = ListUsers();
        const TUserInfo *kept = FindUser(users, decoy);
        const TUserInfo *stays = FindUser(users, shown);
        QVERIFY(kept && stays);
        QCOMPARE(kept->FirstName, QStringLiteral("Decoy"));
        QCOMPARE(stays->FirstName, QStringLiteral("Shown"));
        // The list can't show a password. Logging in with the old one proves that the edit's
        // "newpass" didn't land on the decoy.
        QVERIFY(CanLogIn(decoy, QStringLiteral("decoy")));
        DropUserIfExists(shown);
        DropUserIfExists(decoy);
        Form1->LoadUserList();
    }

    // Only trailing blanks pad a catalogue name: " LEAD" and "LEAD" are two tables.
    void aLeadingBlankIsPartOfTheTableName()
    {
        InPrivilegesWindow(User, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QVERIFY(f->Session().IBDatabase1.Connected());
            const int lead = MatrixRow(QStringLiteral(" LEAD"));
            QVERIFY(lead > 0);
            QVERIFY(MatrixRow(QStringLiteral("LEAD")) > 0);
            // A plain grant of the first privilege comes first, so the grant-all with grant option
            // below also has to raise a privilege already held.
            PressSpaceOn(1, lead);
            // With this box off the popup action covers the current row only; the click in column
            // 0 then makes " LEAD" that row.
            SetChecked(f->cbxDlaWTabel, false);
            ClickMatrixCell(0, lead);
            RunFromPopup(f->aGranAllWGO);
            // The filter matches a substring and so returns both tables: five privileges with
            // grant option on " LEAD", none on "LEAD".
            QCOMPARE(MatrixRows().filter(QStringLiteral("LEAD:")),
                     (QStringList{QStringLiteral(" LEAD:11111"), QStringLiteral("LEAD:-----")}));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // The matrix could be right while the statement hit the other table, so the database
            // is asked too. Each entry is table, privilege letter and grant option: " LEAD:D1" is
            // DELETE with the option.
            QCOMPARE(Privileges(dbPath, User),
                     (QStringList{QStringLiteral(" LEAD:D1"), QStringLiteral(" LEAD:I1"), QStringLiteral(" LEAD:R1"),
                                  QStringLiteral(" LEAD:S1"), QStringLiteral(" LEAD:U1")}));
            RunFromPopup(f->aRevokeAll);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QCOMPARE(Privileges(dbPath, User), QStringList());
            // Back on, because the form outlives this test and the "GRANT ALL on every table" row
            // later depends on it.
            SetChecked(f->cbxDlaWTabel, true);
        });
    }

    // A lost attachment with a change pending: each gesture reports the loss
    // once and ends disconnected, so the window can always be left.
    void aLostAttachmentNeverTrapsTheWindow_data()
    {
        QTest::addColumn<QString>("gesture");
        // The kind of box expected, compared with the start of the collected text.
        QTest::addColumn<QString>("box");
        QTest::newRow("commit") << "commit" << "ExceptionBox";
        QTest::newRow("roll back") << "rollback" << "ExceptionBox";
        QTest::newRow("disconnect, Yes") << "disconnect-yes" << "ExceptionBox";
        QTest::newRow("disconnect, No") << "disconnect-no" << "ExceptionBox";
        QTest::newRow("close box, Yes") << "close-yes" << "ExceptionBox";
        QTest::newRow("close box, No") << "close-no" << "ExceptionBox";
        QTest::newRow("space on a cell") << "space" << "ErrorReport";
        QTest::newRow("GRANT ALL on every table") << "bulk" << "ErrorReport";
        QTest::newRow("another account") << "account" << "ExceptionBox";
    }
    void aLostAttachmentNeverTrapsTheWindow()
    {
        QFETCH(QString, gesture);
        QFETCH(QString, box);
        InPrivilegesWindow(User, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QVERIFY(f->Session().IBDatabase1.Connected());
            // The change has to be pending before the cut; without it there would be no question
            // to answer and nothing to lose.
            PressSpaceOn(1, MatrixRow(QStringLiteral("T3")));
            QVERIFY(f->Session().ChangesPending());
            CutOtherAttachments(dbPath);

            ErrorBoxes boxes;
            std::shared_ptr<bool> asked;
            // Only the Yes and No gestures bring up a question. For the others `asked` stays null
            // and is not waited for. The answer is armed first because the question appears during
            // the gesture.
            if (gesture.endsWith(QLatin1String("-yes")))
                asked = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes);
            else if (gesture.endsWith(QLatin1String("-no")))
                asked = AnswerBox(QStringLiteral("Question"), QMessageBox::No);
            // The space gesture aims at another table than the pending change, so it needs a new
            // statement on the dead attachment. For the account gesture, 1 is added to the
            // position in the list because grid row 0 is the header.
            if (gesture == QLatin1String("commit"))
                QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            else if (gesture == QLatin1String("rollback"))
                QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            else if (gesture.startsWith(QLatin1String("disconnect")))
                QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
            else if (gesture.startsWith(QLatin1String("close")))
                f->close();
            else if (gesture == QLatin1String("space"))
                PressSpaceOn(2, MatrixRow(QStringLiteral("LEAD")));
            else if (gesture == QLatin1String("bulk"))
                RunFromPopup(f->aGranAll);
            else if (gesture == QLatin1String("account"))
                QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {},
                                  f->SG1->CellRect(0, static_cast<int>(GridColumn(f->SG1, 0).indexOf(OtherUser)) + 1)
                                      .center());
            if (asked)
                QVERIFY(WaitFor(asked));
            // Exactly one: a second box would mean that the cleanup after the loss had failed and
            // reported again.
            QCOMPARE(boxes.Texts.size(), 1);
            QVERIFY2(boxes.Texts[0].startsWith(box + QStringLiteral(": ")), qPrintable(boxes.Texts[0]));
            VerifyDroppedCleanly();
            if (gesture.startsWith(QLatin1String("close")))
                QVERIFY(QTest::qWaitFor([f] { return !f->isVisible(); }));
        });
        // Holds for all the gestures, not just closing: once the attachment is gone, leaving the
        // window must work.
        QVERIFY(!Form_Uprawnienia->isVisible());
        // The server discarded the uncommitted grant with the attachment.
        QCOMPARE(Privileges(dbPath, User), QStringList());
    }

    // A commit that landed, then a lost attachment while the window reads
    // again, says the changes are in the database; a commit the attachment
    // was lost before says they are not. isql-fb agrees with each.
    void aLostReloadAfterALandedCommitIsToldApart()
    {
        // Declared outside the lambda because `failed` is checked after the window has closed.
        QString landed, failed;
        InPrivilegesWindow(User, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            PressSpaceOn(1, MatrixRow(QStringLiteral("T3")));
            // Cut right after the server took the commit, before the reload.
            f->Session().OnCommitted = [this] { CutOtherAttachments(dbPath); };
            {
                ErrorBoxes boxes;
                QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
                // Cleared before the checks, since a failing one returns at once. A hook left
                // behind would cut the attachment on a later commit too.
                f->Session().OnCommitted = nullptr;
                QCOMPARE(boxes.Texts.size(), 1);
                landed = boxes.Texts[0];
            }
            VerifyDroppedCleanly();
            QVERIFY2(landed.contains(QStringLiteral("Zmiany zostały zatwierdzone i są w bazie.")), qPrintable(landed));
            // SELECT on T3 without grant option: the commit survived the loss that followed it.
            QCOMPARE(Privileges(dbPath, User), QStringList{"T3:S0"});

            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton); // Połącz
            PressSpaceOn(1, MatrixRow(QStringLiteral("T3"))); // the SELECT revoked, pending
            CutOtherAttachments(dbPath);
            {
                ErrorBoxes boxes;
                QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
                QCOMPARE(boxes.Texts.size(), 1);
                failed = boxes.Texts[0];
            }
            VerifyDroppedCleanly();
        });
        // Both halves matter: a message that also carried the success sentence would leave the
        // administrator unsure.
        QVERIFY2(failed.contains(QStringLiteral("Zmian nie zatwierdzono")) &&
                     !failed.contains(QStringLiteral("zostały zatwierdzone")),
                 qPrintable(failed));
        // Still there, so the pending REVOKE was lost with the attachment, as the message said.
        QCOMPARE(Privileges(dbPath, User), QStringList{"T3:S0"});
        // The first commit really landed, so the grant is taken back here; other tests expect this
        // account to hold nothing.
        Connection(dbPath).Exec(QStringLiteral("revoke select on T3 from user KF_USER"));
    }

    // Enter in the file-name box while its completion list shows: nothing of
    // the dialog may stay on screen to swallow the next click.
    void theOpenDialogLeavesNoPopupBehind()
    {
        InPrivilegesWindow(User, [this] {
            auto *f = Form_Uprawnienia;
            auto chosen = WhenDialog(f->OpenDialog(), [this, f] {
                auto *edit = f->OpenDialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(edit);
                edit->clear();
                const QString prefix = dbPath.left(dbPath.size() - 4); // "…/faults" without ".fdb"
                // Typed key by key, because QLineEdit starts its completer on typing and not on
                // setText().
                QTest::keyClicks(edit, prefix);
                QVERIFY(edit->completer());
                // Without the list on screen the test would pass without having tried the case it
                // is for.
                QVERIFY2(QTest::qWaitFor([edit] { return edit->completer()->popup()->isVisible(); }),
                         "the completion list never showed");
                QTest::keyClicks(edit, QStringLiteral(".fdb"));
                // Sent to the widget that has the focus, as a real key press would be, and not
                // straight to the edit, since the list is open.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            });
            QTest::mouseClick(f->AdvGlowButton1, Qt::LeftButton);
            QVERIFY(WaitFor(chosen));
            QVERIFY(f->Session().IBDatabase1.Connected());
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
            // Qt::Popup includes the Qt::Window bit, so a non-zero test isn't enough: an ordinary
            // window gives 0x1 when masked with 0x9, and only a popup gives the full 0x9.
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY2(!(w->isVisible() && (w->windowFlags() & Qt::Popup) == Qt::Popup),
                         qPrintable(w->metaObject()->className()));
            // The first click acts: it selects the other account at once.
            const int other = static_cast<int>(GridColumn(f->SG1, 0).indexOf(OtherUser)) + 1;
            QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, other).center());
            // Checked straight after a single click, with no waiting: a leftover popup would have
            // used that click up to close itself.
            QCOMPARE(f->Selected().Name, OtherUser);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // A failure that no Part catches is reported where Qt called in, never
    // thrown through Qt: triggering the action returns normally.
    void anUncaughtFailureStopsWhereQtCalledIn()
    {
        ActivateMainWindow();
        ErrorBoxes boxes;
        auto filled = WhenDialog(Form_EdycjaUsera, [] {
            // The blank in the name is what makes OK fail; the two passwords agree, so they can't
            // be the cause.
            QTest::keyClicks(Form_EdycjaUsera->AdvEdit1, QStringLiteral("KF A"));
            QTest::keyClicks(Form_EdycjaUsera->AdvEdit5, QStringLiteral("p"));
            QTest::keyClicks(Form_EdycjaUsera->AdvEdit6, QStringLiteral("p"));
            QTest::mouseClick(Form_EdycjaUsera->btnOK, Qt::LeftButton);
        });
        // Qt doesn't support exceptions passing through its signal delivery. Catching everything
        // here turns such an escape into a test failure instead of ending the program.
        try {
            Form1->aDodaj->trigger();
        } catch (...) {
            QFAIL("a failure unwound through QAction::trigger");
        }
        QVERIFY(WaitFor(filled));
        // Compares the whole list, so it checks the wording, the kind of box and that there was
        // just one.
        QCOMPARE(boxes.Texts, QStringList{QStringLiteral("ExceptionBox: Nazwa użytkownika nie może zawierać spacji.")});
    }
};

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// below it.
KANDRELL_GUI_TEST_MAIN(FaultsTest)
#include "tst_faults.moc"
