// Roles and the objects beyond tables in the privileges window, checked
// against the server's own records through isql-fb: every kind's grant and
// revoke, memberships with and without the admin option, roles made and
// dropped, and undo back through several changes.
#include "ServerFixtures.h"
#include "server/Errors.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QInputDialog>
#include <QLineEdit>

using namespace fbtest;

namespace {

// These names are upper case because Firebird folds unquoted identifiers to upper case: the
// fixture SQL writes KR_ANNA bare while the window's statements quote it, and both must mean the
// same account.
const QString Anna = QStringLiteral("KR_ANNA");
const QString Bob = QStringLiteral("KR_BOB");
// A role with a quote, blanks and Polish letters.
const QString Hostile = QString::fromUtf8("Rola \"q\" ż");
const QString Kadry = QStringLiteral("KR_KADRY");

// Finds a grantee's row in SG1, or 0 when the name is absent, because indexOf's -1 becomes 0 after
// the +1; tests compare with 0 to prove that a name has gone. An account and a role may share a
// name, so a role is sought from the end of the list and an account from the start. The type
// itself is not checked here.
int GranteeRow(const QString &name, bool role)
{
    const QStringList names = GridColumn(Form_Uprawnienia->SG1, 0);
    const qsizetype at = role ? names.lastIndexOf(name) : names.indexOf(name);
    return static_cast<int>(at) + 1;
}

// Selects a grantee by a real mouse click, then confirms both name and type, which catches a role
// and an account mixed up by GranteeRow. A failed check returns from this helper alone, so the
// calling test carries on with whatever was selected before.
void SelectGrantee(const QString &name, bool role = false)
{
    auto *f = Form_Uprawnienia;
    const int row = GranteeRow(name, role);
    QVERIFY(row > 0);
    // The click goes to viewport coordinates, so the cell has to be scrolled into view before its
    // rectangle is taken.
    f->SG1->ScrollToCell(0, row);
    QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
    QCOMPARE(f->Selected().Name, name);
    QCOMPARE(f->Selected().Type(), role ? GranteeRole : GranteeUser);
}

// Same convention as GranteeRow: the +1 skips the header row, and 0 means that the role is not
// listed.
int RoleListRow(const QString &role)
{
    return static_cast<int>(GridColumn(Form_Uprawnienia->RolePanel->SG3, 0).indexOf(role)) + 1;
}

// Clicks a role in the membership list and presses the space bar on it.
void PressSpaceOnRole(const QString &role)
{
    auto *f = Form_Uprawnienia;
    const int row = RoleListRow(role);
    QVERIFY2(row > 0, qPrintable(role));
    f->RolePanel->SG3->ScrollToCell(1, row);
    // Column 1 is the membership state, so the click makes that cell current before the space bar
    // toggles it.
    QTest::mouseClick(f->RolePanel->SG3->viewport(), Qt::LeftButton, {}, f->RolePanel->SG3->CellRect(1, row).center());
    QTest::keyClick(f->RolePanel->SG3, Qt::Key_Space);
}

// "Nowa rola…" answered with `name`; returns the refusal's text, if any.
QString NewRoleNamed(const QString &name)
{
    // Stays empty when no refusal box appears, so callers compare the result with QString() to
    // assert that the name was accepted.
    QString refused;
    // Both watchers are set up before the button is clicked, because the click opens a modal
    // dialog and does not return until that dialog has been dealt with.
    auto typed = WhenModal([name](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog)
            return false;
        auto *edit = dialog->findChild<QLineEdit *>();
        TypeInto(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        return true;
    });
    auto answered = AnswerBox(QStringLiteral("RoleNameRefused"), QMessageBox::Ok, &refused);
    QTest::mouseClick(Form_Uprawnienia->RolePanel->btnNowaRola, Qt::LeftButton);
    // QVERIFY expands to a plain return, which would not compile in a function returning QString,
    // hence the void lambda around it. A failure here is recorded but does not leave NewRoleNamed.
    [&] { QVERIFY(WaitFor(typed)); }();
    // Gives a refusal box time to appear and be answered. An accepted name brings no such box, so
    // the flag is then set by hand instead of being waited for.
    QTest::qWait(50);
    *answered = true;
    BackInPrivilegesWindow();
    return refused;
}

// The records of `grantee` on `object`, read by isql-fb: "PRIV|OPTION|GRANTOR|USER_TYPE|OBJECT_TYPE".
QStringList RecordsOn(const QString &path, const QString &grantee, const QString &object)
{
    // Drops the fourth field of a raw record: "T|S|0|<null>|SYSDBA|8|0" becomes "S|0|SYSDBA|8|0".
    // Matching is by object name alone, so records on table T and on function T both come back,
    // and a caller that must tell them apart has to look at the last field.
    QStringList rows;
    for (const QString &r : PrivilegeRecords(path, grantee)) {
        const QStringList f = r.split('|');
        if (f[0] == object)
            rows << QStringList{f[1], f[2], f[4], f[5], f[6]}.join('|');
    }
    return rows;
}

} // namespace

// The tests share one database and Qt Test runs them in declaration order, so a test that commits
// changes has to take them back, or the exact record lists expected further down no longer match.
class RolesTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        // Accounts belong to the server rather than to the database file, so they are created
        // apart from it and dropped again in cleanupTestCase.
        CreateUser(Anna, QStringLiteral("a"));
        CreateUser(Bob, QStringLiteral("b"));
        // The two grants of KR_KADRY to KR_BOB come from different grantors and so leave two
        // records, which the membership test relies on. The function T beside the table T forces
        // lookups to go by kind as well as by name.
        dbPath = CreateDatabase(
            QStringLiteral("roles.fdb"),
            {QStringLiteral("create table T (id int)"), QStringLiteral("create table \"Tab ż\" (id int)"),
             QStringLiteral("create procedure \"Proc \"\"q\"\" ż\" as begin end"),
             QStringLiteral("create function F returns int as begin return 1; end"),
             QStringLiteral("create package PK as begin procedure P; end"),
             QStringLiteral("create package body PK as begin procedure P as begin end end"),
             QStringLiteral("create sequence \"Sek ż\""), QStringLiteral("create exception \"Wyj q\" 'x'"),
             // A procedure named like a table: another object of its own row.
             QStringLiteral("create function T returns int as begin return 2; end"),
             QStringLiteral("create role ") + Quoted(Hostile), QStringLiteral("create role KR_KADRY"),
             QStringLiteral("grant KR_KADRY to KR_BOB"),
             QStringLiteral("grant KR_KADRY to KR_BOB with admin option granted by KR_ANNA"),
             QStringLiteral("grant select on T to role KR_KADRY")});
        StartAndLogIn();
    }
    // Runs after the last test even when some have failed, so the accounts do not linger on the
    // server for the next run.
    void cleanupTestCase()
    {
        DropUserIfExists(Anna);
        DropUserIfExists(Bob);
    }

    // Each object kind on its own row: its one privilege toggled in the last
    // column, and GRANT ALL, REVOKE ALL and the name cell acting on it alone;
    // the table columns do nothing there. For an account and for a role.
    void everyKindIsGrantedOnItsOwnRow_data()
    {
        // QFETCH looks columns up by name and needs the exact type declared here, while the values
        // in newRow are streamed by position, so all three places have to change together.
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("clause");
        QTest::addColumn<int>("objectType");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("role");
        // The object is the bare name as the grid shows it; the clause is how SQL has to spell it,
        // with inner quotes doubled: Proc "q" ż becomes "Proc ""q"" ż". The kind is the Polish
        // word expected in the cell's accessible text.
        const struct {
            const char *object, *keyword, *clause;
            int type;
            const char *kind;
        } kinds[] = {
            {"Proc \"q\" ż", "EXECUTE", "PROCEDURE \"Proc \"\"q\"\" ż\"", ObjectProcedure, "procedur"},
            {"F", "EXECUTE", "FUNCTION \"F\"", ObjectFunction, "funkcji"},
            {"T", "EXECUTE", "FUNCTION \"T\"", ObjectFunction, "funkcji"},
            {"PK", "EXECUTE", "PACKAGE \"PK\"", ObjectPackage, "pakietów"},
            {"Sek ż", "USAGE", "SEQUENCE \"Sek ż\"", ObjectSequence, "sekwencji"},
            {"Wyj q", "USAGE", "EXCEPTION \"Wyj q\"", ObjectException, "wyjątków"},
        };
        // Six objects times two grantees give twelve rows.
        for (const auto &k : kinds)
            for (bool role : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(k.object) + (role ? " to a role" : " to an account")))
                    << QString::fromUtf8(k.object) << QString::fromLatin1(k.keyword) << QString::fromUtf8(k.clause)
                    << k.type << QString::fromUtf8(k.kind) << role;
    }
    // Grants with the grant option, revokes through the name cell, grants again without the option
    // and commits. The option 0 read back from the server therefore also proves that the first
    // grant was really taken back before the last one.
    void everyKindIsGrantedOnItsOwnRow()
    {
        QFETCH(QString, object);
        QFETCH(QString, keyword);
        QFETCH(QString, clause);
        QFETCH(int, objectType);
        QFETCH(QString, kind);
        QFETCH(bool, role);
        const QString grantee = role ? Hostile : Anna;
        const QString granteeClause = (role ? QStringLiteral("ROLE ") : QStringLiteral("USER ")) + Quoted(grantee);
        // User type 13 marks a role and 8 an account in the server's records; both numbers are
        // turned into text to be compared with isql-fb's output.
        const QString type = QString::number(role ? 13 : 8), objectTypeText = QString::number(objectType);
        // A failed check inside the lambda leaves the lambda, not the test, so the record check
        // after it still runs.
        InPrivilegesWindow(Anna, [&] {
            auto *f = Form_Uprawnienia;
            if (f->DatabaseFile() != dbPath)
                ChooseDatabase(dbPath);
            else
                QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
            SelectGrantee(grantee, role);
            // The row of that kind: a function T is not the table T.
            int row = 0;
            // Row 0 is the header, so it can double as "not found".
            for (int r = 1; r < f->SG2->RowCount(); ++r)
                if (f->SG2->Cells(0, r) == object && f->Access().Object(r).ObjectType() == objectType)
                    row = r;
            QVERIFY(row > 0);
            // The blank before the name makes the match cover a whole word: a row whose name
            // merely ends in F would not pass for the function F.
            QVERIFY(Accessible(f->SG2, 0, row).endsWith(' ' + object));
            QCOMPARE(Accessible(f->SG2, 1, row), QStringLiteral("Select: nie dotyczy ") + kind);
            ErrorBoxes boxes;
            PressSpaceOn(1, row); // a table privilege: nothing happens
            QCOMPARE(f->Session().PendingStatements(), QStringList());

            SetChecked(f->cbxWithGrantOption, true);
            PressSpaceOn(ExecuteColumn, row);
            // For the sequence and an account this reads GRANT USAGE ON SEQUENCE "Sek ż" TO USER
            // "KR_ANNA" WITH GRANT OPTION. Comparing the whole list also shows that the press in
            // column 1 left nothing behind.
            const QString grant = QStringLiteral("GRANT ") + keyword + QStringLiteral(" ON ") + clause +
                                  QStringLiteral(" TO ") + granteeClause + QStringLiteral(" WITH GRANT OPTION");
            QCOMPARE(f->Session().PendingStatements(), QStringList{grant});
            // A cell holds "1" for a privilege with the grant option, "0" for one without it, and
            // is empty when the privilege is not held.
            QCOMPARE(f->SG2->Cells(ExecuteColumn, row), QStringLiteral("1"));
            SetChecked(f->cbxWithGrantOption, false);
            // The name cell takes the one privilege back.
            DoubleClickMatrixCell(0, row);
            QCOMPARE(f->Session().PendingStatements().last(), QStringLiteral("REVOKE ") + keyword + QStringLiteral(" ON ") +
                                                      clause + QStringLiteral(" FROM ") + granteeClause);
            QCOMPARE(f->SG2->Cells(ExecuteColumn, row), QString());
            // GRANT ALL on the selected row names the privilege, not ALL.
            SetChecked(f->cbxDlaWTabel, false);
            // With cbxDlaWTabel off the popup actions work on the selected row, so the row has to
            // be selected before the action is run.
            ClickMatrixCell(0, row);
            RunFromPopup(f->aGranAll);
            QCOMPARE(f->Session().PendingStatements().last(), QStringLiteral("GRANT ") + keyword + QStringLiteral(" ON ") + clause +
                                                      QStringLiteral(" TO ") + granteeClause);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // isql-fb reads through its own connection and sees committed data, hence the commit
            // just before. The pattern keeps records whose last field is this object's type, so a
            // table of the same name cannot interfere. EXECUTE is stored as X and USAGE as G.
            QCOMPARE(RecordsOn(dbPath, grantee, object).filter(QRegularExpression(QStringLiteral("\\|") + objectTypeText + '$')),
                     QStringList{(keyword == QLatin1String("EXECUTE") ? QStringLiteral("X") : QStringLiteral("G")) +
                                 QStringLiteral("|0|SYSDBA|") + type + '|' + objectTypeText});
            ClickMatrixCell(0, row);
            RunFromPopup(f->aRevokeAll);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            SetChecked(f->cbxDlaWTabel, true);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // Not filtered by type this time: for the function T it also proves that nothing was left
        // on the table T.
        QCOMPARE(RecordsOn(dbPath, grantee, object), QStringList());
    }

    // The bulk run reaches tables and views only.
    void theBulkRunStaysOnTablesAndViews()
    {
        InPrivilegesWindow(Anna, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            SetChecked(f->cbxDlaWTabel, true);
            RunFromPopup(f->aGranAll);
            // The fixture also has a procedure, functions, a package, a sequence and an exception;
            // comparing the full list makes a statement for one of them a failure. T appears once,
            // so its namesake function was passed over.
            QCOMPARE(f->Session().PendingStatements(),
                     (QStringList{"GRANT ALL ON \"T\" TO USER \"KR_ANNA\"",
                                  QString::fromUtf8("GRANT ALL ON \"Tab ż\" TO USER \"KR_ANNA\"")}));
            // Discards the pending grants, so the server must show no records for KR_ANNA
            // afterwards.
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, Anna), QStringList());
    }

    // A role is given with or without the admin option, and taken back from
    // every grantor; a role's own list is inert.
    void membershipWithAndWithoutTheAdminOption()
    {
        InPrivilegesWindow(Anna, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            // RDB$ADMIN is not in the fixture: Firebird creates that role in each database itself.
            QCOMPARE(GridColumn(f->RolePanel->SG3, 0), (QStringList{"KR_KADRY", "RDB$ADMIN", Hostile}));
            ErrorBoxes boxes;
            PressSpaceOnRole(Hostile);
            // The same check box that adds WITH GRANT OPTION to a privilege adds WITH ADMIN OPTION
            // to a membership, and its state at the moment of the key press decides.
            SetChecked(f->cbxWithGrantOption, true);
            PressSpaceOnRole(QStringLiteral("RDB$ADMIN"));
            SetChecked(f->cbxWithGrantOption, false);
            QCOMPARE(f->Session().PendingStatements(),
                     (QStringList{"GRANT " + Quoted(Hostile) + " TO USER \"KR_ANNA\"",
                                  "GRANT \"RDB$ADMIN\" TO USER \"KR_ANNA\" WITH ADMIN OPTION"}));
            QCOMPARE(f->RolePanel->SG3->Cells(1, RoleListRow(Hostile)), QStringLiteral("0"));
            QCOMPARE(Accessible(f->RolePanel->SG3, 1, RoleListRow(QStringLiteral("RDB$ADMIN"))),
                     QStringLiteral("RDB$ADMIN: posiadana z opcją administratora"));
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // A membership is stored as privilege M on an object of type 13, the role. The option
            // field is 0 without the admin option and 2 with it, unlike the 1 used for a grant
            // option.
            QCOMPARE(RecordsOn(dbPath, Anna, Hostile), QStringList{"M|0|SYSDBA|8|13"});
            QCOMPARE(RecordsOn(dbPath, Anna, QStringLiteral("RDB$ADMIN")), QStringList{"M|2|SYSDBA|8|13"});

            // Two grantors gave KR_KADRY to KR_BOB: both records go.
            SelectGrantee(Bob);
            // The summary gives the strongest state, with the admin option, although one of the
            // two grantors gave the role without it.
            QCOMPARE(Accessible(f->RolePanel->SG3, 1, RoleListRow(Kadry)),
                     QStringLiteral("KR_KADRY: posiadana z opcją administratora; nadał KR_ANNA z opcją "
                                    "administratora; nadał SYSDBA bez opcji administratora"));
            PressSpaceOnRole(Kadry);
            // A REVOKE removes the record of one grantor, so two statements are needed. The
            // logged-in user's own grant needs no GRANTED BY; the one made by KR_ANNA has to name
            // her.
            QCOMPARE(f->Session().PendingStatements(), (QStringList{"REVOKE \"KR_KADRY\" FROM USER \"KR_BOB\"",
                                                        "REVOKE \"KR_KADRY\" FROM USER \"KR_BOB\" GRANTED BY \"KR_ANNA\""}));
            QCOMPARE(f->RolePanel->SG3->Cells(1, RoleListRow(Kadry)), QString());
            // A role holds no roles: its list is inert.
            SelectGrantee(Kadry, true);
            QVERIFY(!f->RolePanel->SG3->isEnabled());
            QVERIFY(f->RolePanel->lblRole->text().contains(QStringLiteral("tylko kontom")));
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(RecordsOn(dbPath, Bob, Kadry), QStringList());
        Connection c(dbPath);
        c.Exec(QStringLiteral("revoke ") + Quoted(Hostile) + QStringLiteral(" from KR_ANNA"));
        c.Exec(QStringLiteral("revoke RDB$ADMIN from KR_ANNA"));
        // The window's commit removed both of KR_BOB's memberships. One plain grant is put back,
        // without the second record from KR_ANNA.
        c.Exec(QStringLiteral("grant KR_KADRY to KR_BOB"));
    }

    // A new role takes any name but an empty one, a role's or an account's;
    // dropping one says what goes with it. Both reach the server at commit.
    void rolesAreMadeAndDropped()
    {
        const QString fresh = QString::fromUtf8("Nowa \"rola\" ż");
        InPrivilegesWindow(Anna, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            // Refusals are matched by their beginning, so the box may say more after it. Three
            // blanks count as an empty name, and an account's name is refused because KR_BOB
            // exists on the server.
            const struct {
                QString name, refusal;
            } refused[] = {
                {QStringLiteral("   "), QStringLiteral("Podaj nazwę roli.")},
                {Hostile, QString::fromUtf8("Rola „%1” już istnieje w tej bazie.").arg(Hostile)},
                {QStringLiteral("RDB$ADMIN"), QString::fromUtf8("Rola „RDB$ADMIN” już istnieje w tej bazie.")},
                {Bob, QString::fromUtf8("Na serwerze jest konto „KR_BOB”.")},
            };
            for (const auto &r : refused) {
                QVERIFY2(NewRoleNamed(r.name).startsWith(r.refusal), qPrintable(r.name));
                QCOMPARE(f->Session().PendingStatements(), QStringList());
            }
            QCOMPARE(NewRoleNamed(fresh), QString());
            QCOMPARE(f->Session().PendingStatements(), QStringList{"CREATE ROLE " + Quoted(fresh)});
            // The new role becomes the selected grantee, so the next key press grants SELECT to it
            // without a call to SelectGrantee.
            QCOMPARE(f->Selected().Name, fresh);
            QCOMPARE(f->Selected().Type(), GranteeRole);
            PressSpaceOn(1, MatrixRow(QStringLiteral("T")));
            // Memberships are edited from the account's side, so the selection has to leave the
            // role first. The role is still uncommitted here, and the grant works within the same
            // transaction.
            SelectGrantee(Anna);
            PressSpaceOnRole(fresh);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // The name is needed in two spellings: SqlText makes a string literal for comparing
            // with the stored name, Quoted an identifier for DDL.
            QCOMPARE(IsqlColumn(dbPath, QStringLiteral("RDB$ROLE_NAME"),
                                QStringLiteral("from RDB$ROLES where RDB$ROLE_NAME = ") + SqlText(fresh)),
                     QStringList{fresh});
            QCOMPARE(RecordsOn(dbPath, fresh, QStringLiteral("T")), QStringList{"S|0|SYSDBA|13|0"});
            QCOMPARE(RecordsOn(dbPath, Anna, fresh), QStringList{"M|0|SYSDBA|8|13"});

            SelectGrantee(fresh, true);
            QString question;
            auto asked = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes, &question);
            QTest::mouseClick(f->RolePanel->btnUsunRole, Qt::LeftButton);
            QVERIFY(WaitFor(asked));
            // The counts are the one membership given to KR_ANNA and the one SELECT on T committed
            // above.
            QVERIFY2(question.contains(QStringLiteral("Konta, które ją posiadają: 1.")) &&
                         question.contains(QStringLiteral("Uprawnienia roli: 1.")),
                     qPrintable(question));
            // No REVOKE is expected beside the DROP: the server deletes the role's privileges and
            // memberships along with it, as the record checks after the window confirm.
            QCOMPARE(f->Session().PendingStatements(), QStringList{"DROP ROLE " + Quoted(fresh)});
            QCOMPARE(GranteeRow(fresh, true), 0);
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(IsqlColumn(dbPath, QStringLiteral("RDB$ROLE_NAME"),
                            QStringLiteral("from RDB$ROLES where RDB$ROLE_NAME = ") + SqlText(fresh)),
                 QStringList());
        QCOMPARE(PrivilegeRecords(dbPath, fresh), QStringList());
        QCOMPARE(RecordsOn(dbPath, Anna, fresh), QStringList());
    }

    // Rolled back, a role made, a role dropped and a name emptied by
    // "Odbierz wszystko" are as before in the grantee list: the list is read
    // again, not left showing what the server no longer holds.
    void rollingBackRestoresTheGranteeList()
    {
        // No account of this name is created. It is in the grantee list because of its one record
        // on T, so revoking that record has to remove the row and rolling back has to bring it
        // back.
        const QString gone = QStringLiteral("KR_GONE");
        Connection(dbPath).Exec(QStringLiteral("grant select on T to KR_GONE"));
        InPrivilegesWindow(Anna, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            ErrorBoxes boxes;
            QCOMPARE(NewRoleNamed(QStringLiteral("RG_NEW")), QString());
            QVERIFY(GranteeRow(QStringLiteral("RG_NEW"), true) > 0);
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton); // Odrzuć
            QCOMPARE(GranteeRow(QStringLiteral("RG_NEW"), true), 0);
            // Made again at once: the name is free on the server and in the window.
            QCOMPARE(NewRoleNamed(QStringLiteral("RG_NEW")), QString());
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);

            SelectGrantee(Kadry, true);
            auto asked = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes);
            QTest::mouseClick(f->RolePanel->btnUsunRole, Qt::LeftButton);
            QVERIFY(WaitFor(asked));
            QCOMPARE(GranteeRow(Kadry, true), 0);
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QVERIFY(GranteeRow(Kadry, true) > 0);
            SelectGrantee(Kadry, true); // a role the server holds again, acted on without complaint
            // This grant would be refused if the role were back in the list but missing on the
            // server; the empty list of error texts below rules that out.
            PressSpaceOn(2, MatrixRow(QStringLiteral("T")));
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);

            SelectGrantee(gone);
            RunFromPopup(f->aOdbierzWszystko);
            QCOMPARE(GranteeRow(gone, false), 0);
            QTest::mouseClick(f->AdvGlowButton6, Qt::LeftButton);
            QVERIFY(GranteeRow(gone, false) > 0);
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, gone), QStringList{"T|S|0|<null>|SYSDBA|8|0"});
        // Asks for both roles at once: RG_NEW was rolled back twice and must be absent, KR_KADRY
        // had its drop rolled back and must remain.
        QCOMPARE(IsqlColumn(dbPath, QStringLiteral("RDB$ROLE_NAME"),
                            QStringLiteral("from RDB$ROLES where RDB$ROLE_NAME in ('RG_NEW', 'KR_KADRY')")),
                 QStringList{Kadry});
        Connection(dbPath).Exec(QStringLiteral("revoke select on T from KR_GONE"));
    }

    // Ctrl+Z steps back through a toggle, a bulk run, a membership and a new
    // role; the pending statements shrink with it, and what is committed
    // after is exactly what was there before the undone steps.
    void undoStepsBackOneChangeAtATime()
    {
        // Gives T a second grantor, so the bulk revoke has to issue two statements for that one
        // table.
        Connection(dbPath).Exec(QStringLiteral("grant delete on T to KR_ANNA granted by KR_BOB"));
        const QStringList before = PrivilegeRecords(dbPath, Anna);
        InPrivilegesWindow(Anna, [this] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            QVERIFY(!f->aCofnij->isEnabled());
            const int t = MatrixRow(QStringLiteral("T"));
            QList<qsizetype> after; // pending statements after each step
            PressSpaceOn(1, t); // 1: SELECT on T
            after << f->Session().PendingStatements().size();
            SetChecked(f->cbxDlaWTabel, true);
            RunFromPopup(f->aRevokeAll); // 2: everything on every table, two grantors on T
            after << f->Session().PendingStatements().size();
            PressSpaceOnRole(Kadry); // 3: a membership
            after << f->Session().PendingStatements().size();
            QCOMPARE(NewRoleNamed(QStringLiteral("KR_TYMCZASOWA")), QString()); // 4: a role
            after << f->Session().PendingStatements().size();
            const QStringList all = f->Session().PendingStatements();
            // Step 2 adds three statements, two for T because of its two grantors and one for "Tab
            // ż", which takes the count from 1 to 4. The membership and the role add one each.
            QCOMPARE(after, (QList<qsizetype>{1, 4, 5, 6}));
            // Creating the role moved the selection to it, so KR_ANNA is selected again before her
            // matrix is read.
            SelectGrantee(Anna);
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^T:"))).first(), QStringLiteral("T:-----"));

            f->SG2->setFocus();
            // The savepoint's name has to be read before the undo, which removes the step from the
            // list.
            const QString undone = f->Session().UndoSteps().back().Savepoint;
            QTest::keyClick(f->SG2, Qt::Key_Z, Qt::ControlModifier); // undoes 4
            QCOMPARE(f->Session().PendingStatements(), all.mid(0, after[2]));
            // Undo needs it no more, so the server no longer keeps it.
            QStringList refused;
            // Releasing the savepoint has to fail, which shows that it is gone. The error goes to
            // the handler and is counted. Had this call been recorded as a step, the next undo
            // would remove it instead of step 3 and the comparison after it would fail.
            f->Session().RunChange({{QStringLiteral("RELEASE SAVEPOINT ") + undone + QStringLiteral(" ONLY")}},
                                   [&refused](const Exception &e) { refused << e.Message; });
            QCOMPARE(refused.size(), 1);
            QCOMPARE(GranteeRow(QStringLiteral("KR_TYMCZASOWA"), true), 0);
            QTest::mouseClick(f->AdvGlowButton7, Qt::LeftButton); // undoes 3
            QCOMPARE(f->Session().PendingStatements(), all.mid(0, after[1]));
            QCOMPARE(f->RolePanel->SG3->Cells(1, RoleListRow(Kadry)), QString());
            QTest::keyClick(f->SG2, Qt::Key_Z, Qt::ControlModifier); // undoes 2
            QCOMPARE(f->Session().PendingStatements(), all.mid(0, after[0]));
            // The five characters are the table privileges in column order. The first 0 is the
            // SELECT from step 1, the fourth is the DELETE granted by KR_BOB; undoing step 2
            // brings both back.
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^T:"))).first(), QStringLiteral("T:0--0-"));
            QTest::keyClick(f->SG2, Qt::Key_Z, Qt::ControlModifier); // undoes 1
            QCOMPARE(f->Session().PendingStatements(), QStringList());
            QVERIFY(!f->aCofnij->isEnabled());
            // With step 1 undone too, the DELETE that was there before the window opened is what
            // remains.
            QCOMPARE(MatrixRows().filter(QRegularExpression(QStringLiteral("^T:"))).first(), QStringLiteral("T:---0-"));
            // Two steps made again and one undone: the commit holds the first only.
            PressSpaceOn(2, t);
            PressSpaceOn(5, t);
            QTest::keyClick(f->SG2, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f->Session().PendingStatements(), QStringList{"GRANT INSERT ON \"T\" TO USER \"KR_ANNA\""});
            QTest::mouseClick(f->AdvGlowButton5, Qt::LeftButton);
            // A commit ends the transaction the savepoints lived in, so there is nothing left to
            // step back to.
            QVERIFY(!f->aCofnij->isEnabled());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // The expected list is the starting one plus the single INSERT: the undone steps left no
        // trace, and KR_BOB's DELETE survived a revoke that was undone.
        QCOMPARE(PrivilegeRecords(dbPath, Anna), QStringList(before) << "T|I|0|<null>|SYSDBA|8|0");
        QCOMPARE(IsqlColumn(dbPath, QStringLiteral("RDB$ROLE_NAME"),
                            QStringLiteral("from RDB$ROLES where RDB$ROLE_NAME = 'KR_TYMCZASOWA'")),
                 QStringList());
        Connection c(dbPath);
        // The record stands under KR_BOB as grantor, so a revoke without GRANTED BY would not
        // reach it.
        c.Exec(QStringLiteral("revoke delete on T from KR_ANNA granted by KR_BOB"));
        c.Exec(QStringLiteral("revoke insert on T from KR_ANNA"));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included here,
// after the class definition.
KANDRELL_GUI_TEST_MAIN(RolesTest)
#include "tst_roles.moc"
