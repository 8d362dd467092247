// Every kind of grantee in the privileges window, on the real server:
// procedures, functions, packages, triggers and views beside the accounts
// and roles, and PUBLIC; each listed, its matrix drawn from its own records,
// and its grants and revokes made with its own words, checked with isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/GranteeList.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <unistd.h>

using namespace fbtest;

Q_DECLARE_METATYPE(TGranteeKind)

namespace {

const QString Exec = QStringLiteral("GR_EXEC");
const QString Bob = QStringLiteral("GR_BOB");

int GranteeRow(const TGrantee &grantee)
{
    auto *f = Form_Uprawnienia;
    for (int row = 1; row < f->SG1->RowCount(); ++row)
        // An account comes first; code of the same name is spoken with its kind.
        if (f->SG1->Cells(0, row) == grantee.Name && Accessible(f->SG1, 0, row).startsWith(GranteeSpoken(grantee)))
            return row;
    return 0;
}

void SelectGrantee(const TGrantee &grantee)
{
    auto *f = Form_Uprawnienia;
    const int row = GranteeRow(grantee);
    QVERIFY2(row > 0, qPrintable(grantee.Name));
    f->SG1->ScrollToCell(0, row);
    QTest::mouseClick(f->SG1->viewport(), Qt::LeftButton, {}, f->SG1->CellRect(0, row).center());
    QCOMPARE(f->Selected().Name, grantee.Name);
    QCOMPARE(int(f->Selected().Kind), int(grantee.Kind));
}

// True in the child that asADesktopUserWhoIsNotRoot starts: the parent made the database.
bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_CHILD_DATABASE");
}

void Commit()
{
    QVERIFY(Form_Uprawnienia->aZatwierdz->isEnabled());
    QTest::mouseClick(Form_Uprawnienia->AdvGlowButton5, Qt::LeftButton);
    QVERIFY(!Form_Uprawnienia->Session().ChangesPending());
}

} // namespace

class GranteesTest : public QObject {
    Q_OBJECT
    QString dbPath;

    void OpenDatabase()
    {
        auto *f = Form_Uprawnienia;
        if (f->DatabaseFile() != dbPath)
            ChooseDatabase(dbPath);
        else
            QTest::mouseClick(f->AdvGlowButton2, Qt::LeftButton);
        QVERIFY(f->Session().Connected());
        // Active again, as the window manager leaves it once the file dialog closes.
        BackInPrivilegesWindow();
    }

private slots:
    void initTestCase()
    {
        if (InChild()) {
            dbPath = qEnvironmentVariable("KANDRELL_CHILD_DATABASE");
            StartAndLogIn();
            return;
        }
        CreateUser(Exec, QStringLiteral("e"));
        CreateUser(Bob, QStringLiteral("b"));
        dbPath = CreateDatabase(
            QStringLiteral("grantees.fdb"),
            {QStringLiteral("create table KLIENCI (ID int, NAZWA varchar(20), MIASTO varchar(20))"),
             QStringLiteral("create table LOG (X int)"), QStringLiteral("create sequence SQ"),
             QStringLiteral("create procedure P_RAPORT returns (N int) as begin N = (select count(*) from "
                            "KLIENCI); suspend; end"),
             QStringLiteral("create procedure P_NOWA as begin end"),
             QStringLiteral("create function F_ILE returns int as begin return 1; end"),
             QStringLiteral("create package PK as begin procedure PP; end"),
             QStringLiteral("create package body PK as begin procedure PP as begin end end"),
             QStringLiteral("create trigger TR_LOG for LOG after insert as begin end"),
             QStringLiteral("create view V_KLIENCI as select ID from KLIENCI"), QStringLiteral("create role GR_KADRY"),
             QStringLiteral("grant select on KLIENCI to procedure P_RAPORT"),
             QStringLiteral("grant update on KLIENCI to GR_BOB with grant option"),
             QStringLiteral("grant update on KLIENCI to procedure P_RAPORT granted by GR_BOB"),
             QStringLiteral("grant insert on LOG to trigger TR_LOG"),
             QStringLiteral("grant usage on sequence SQ to trigger TR_LOG"),
             QStringLiteral("grant execute on procedure P_RAPORT to package PK"),
             QStringLiteral("grant references (NAZWA) on KLIENCI to function F_ILE"),
             QStringLiteral("grant select on KLIENCI to view V_KLIENCI"), QStringLiteral("grant select on LOG to PUBLIC"),
             QStringLiteral("grant execute on procedure P_RAPORT to GR_EXEC")});
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        if (InChild())
            return;
        DropUserIfExists(Exec);
        DropUserIfExists(Bob);
    }

    // A desktop user who is not root, on a database file it cannot even see:
    // a procedure is listed, granted in its own words and committed, and
    // isql finds the procedure's record.
    void asADesktopUserWhoIsNotRoot()
    {
        if (InChild())
            QSKIP("the parent's part");
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("KANDRELL_CHILD_DATABASE"), dbPath);
        // The tracer of the leak checker cannot stop a process that changed its user.
        extra.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QByteArray output;
        QVERIFY2(RunThisTestWithoutRoot({QStringLiteral("childWithoutRoot")}, extra,
                                        "PASS   : GranteesTest::childWithoutRoot", &output),
                 output.constData());
        QVERIFY(PrivilegeRecords(dbPath, QStringLiteral("P_NOWA")).contains(QStringLiteral("LOG|S|0|<null>|SYSDBA|5|0")));
        Connection(dbPath).Exec(QStringLiteral("revoke select on LOG from procedure P_NOWA"));
    }
    void childWithoutRoot()
    {
        if (!InChild())
            QSKIP("run by asADesktopUserWhoIsNotRoot");
        QVERIFY(geteuid() != 0 || getuid() != 0);
        InPrivilegesWindow(Exec, [this] {
            auto *f = Form_Uprawnienia;
            OpenDatabase();
            SelectGrantee({QStringLiteral("P_NOWA"), TGranteeKind::Procedure});
            ErrorBoxes boxes;
            PressSpaceOn(1, MatrixRow(QStringLiteral("LOG")));
            QCOMPARE(f->Session().PendingStatements(), QStringList{"GRANT SELECT ON \"LOG\" TO PROCEDURE \"P_NOWA\""});
            Commit();
            QCOMPARE(boxes.Texts, QStringList());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // After the accounts and roles: PUBLIC, then procedures, functions,
    // packages, triggers and views, each said with its kind; the filter
    // narrows them all.
    void everyKindIsListedInItsPlace()
    {
        InPrivilegesWindow(Exec, [this] {
            auto *f = Form_Uprawnienia;
            OpenDatabase();
            const QStringList names = GridColumn(f->SG1, 0);
            const QStringList order{"GR_KADRY", "PUBLIC", "P_NOWA", "P_RAPORT", "F_ILE", "PK", "TR_LOG", "V_KLIENCI"};
            qsizetype last = names.indexOf(QStringLiteral("SYSDBA"));
            QVERIFY(last >= 0);
            for (const QString &name : order) {
                const qsizetype at = names.indexOf(name, last + 1);
                QVERIFY2(at > last, qPrintable(name + " in " + names.join(',')));
                last = at;
            }
            QCOMPARE(last, names.size() - 1); // nothing is left over here
            const struct {
                const char *name, *spoken;
            } spoken[] = {{"P_RAPORT", "procedura P_RAPORT"}, {"F_ILE", "funkcja F_ILE"}, {"PK", "pakiet PK"},
                          {"TR_LOG", "wyzwalacz TR_LOG"},     {"V_KLIENCI", "widok V_KLIENCI"}, {"GR_KADRY", "rola GR_KADRY"}};
            for (const auto &s : spoken) {
                const int row = static_cast<int>(names.indexOf(QString::fromLatin1(s.name))) + 1;
                QVERIFY2(Accessible(f->SG1, 0, row).startsWith(QString::fromUtf8(s.spoken) + QStringLiteral(" (")),
                         qPrintable(Accessible(f->SG1, 0, row)));
            }
            TypeInto(f->edtFiltrKont, QStringLiteral("TR_"));
            QTRY_VERIFY(!f->SG1->RowShown(static_cast<int>(names.indexOf(QStringLiteral("P_RAPORT"))) + 1));
            QVERIFY(f->SG1->RowShown(static_cast<int>(names.indexOf(QStringLiteral("TR_LOG"))) + 1));
            f->edtFiltrKont->clear();
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
    }

    // A procedure's matrix is what it holds itself, with what reaches it
    // through PUBLIC; its changes name it as a procedure, another grantor's
    // grant is revoked in that grantor's name, undo steps back, and it is
    // never offered the grant option.
    void aProcedureIsGrantedAsAnAccountIs()
    {
        InPrivilegesWindow(Exec, [this] {
            auto *f = Form_Uprawnienia;
            OpenDatabase();
            SelectGrantee({QStringLiteral("P_RAPORT"), TGranteeKind::Procedure});
            const int klienci = MatrixRow(QStringLiteral("KLIENCI")), log = MatrixRow(QStringLiteral("LOG"));
            QCOMPARE(f->SG2->Cells(1, klienci), QStringLiteral("0"));
            QCOMPARE(f->SG2->Cells(3, klienci), QStringLiteral("0"));
            QVERIFY(f->Access().Hint(klienci, 3, QStringLiteral("Update")).contains(Bob));
            QCOMPARE(f->Access().Look(log, 1), TCellLook::Inherited);
            QVERIFY(!f->cbxWithGrantOption->isEnabled());
            QVERIFY(!f->aGranAllWGO->isEnabled());
            QVERIFY(f->aOdbierzWszystko->isEnabled());
            QVERIFY(!f->lblPublic->isVisible());
            ErrorBoxes boxes;
            PressSpaceOn(2, klienci);
            PressSpaceOn(3, klienci);
            QCOMPARE(f->Session().PendingStatements(),
                     (QStringList{"GRANT INSERT ON \"KLIENCI\" TO PROCEDURE \"P_RAPORT\"",
                                  "REVOKE UPDATE ON \"KLIENCI\" FROM PROCEDURE \"P_RAPORT\" GRANTED BY \"GR_BOB\""}));
            QCOMPARE(f->SG2->Cells(3, klienci), QString());
            QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f->Session().PendingStatements().size(), 1);
            QCOMPARE(f->SG2->Cells(3, klienci), QStringLiteral("0"));
            QCOMPARE(boxes.Texts, QStringList());
            Commit();
            QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("P_RAPORT")),
                     (QStringList{"KLIENCI|I|0|<null>|SYSDBA|5|0", "KLIENCI|S|0|<null>|SYSDBA|5|0",
                                  "KLIENCI|U|0|<null>|GR_BOB|5|0"}));
            // The copied script gives it back as it is.
            f->aKopiujSQL->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("GRANT SELECT ON \"KLIENCI\" TO PROCEDURE \"P_RAPORT\";\n"
                                    "GRANT INSERT ON \"KLIENCI\" TO PROCEDURE \"P_RAPORT\";\n"
                                    "GRANT UPDATE ON \"KLIENCI\" TO PROCEDURE \"P_RAPORT\" GRANTED BY \"GR_BOB\";\n"));
            PressSpaceOn(2, klienci);
            Commit();
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("P_RAPORT")),
                 (QStringList{"KLIENCI|S|0|<null>|SYSDBA|5|0", "KLIENCI|U|0|<null>|GR_BOB|5|0"}));
    }

    // Each code kind is granted in its own words, and "Odbierz wszystko"
    // takes every record of it, whoever granted it.
    void eachKindIsGrantedAndEmptied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<TGranteeKind>("kind");
        QTest::addColumn<QString>("word");
        QTest::newRow("procedure") << "P_NOWA" << TGranteeKind::Procedure << "PROCEDURE";
        QTest::newRow("function") << "F_ILE" << TGranteeKind::Function << "FUNCTION";
        QTest::newRow("package") << "PK" << TGranteeKind::Package << "PACKAGE";
        QTest::newRow("trigger") << "TR_LOG" << TGranteeKind::Trigger << "TRIGGER";
        QTest::newRow("view") << "V_KLIENCI" << TGranteeKind::View << "VIEW";
    }
    void eachKindIsGrantedAndEmptied()
    {
        QFETCH(QString, name);
        QFETCH(TGranteeKind, kind);
        QFETCH(QString, word);
        const QString type = QString::number(TGrantee{name, kind}.Type());
        InPrivilegesWindow(Exec, [&] {
            auto *f = Form_Uprawnienia;
            OpenDatabase();
            SelectGrantee({name, kind});
            const int log = MatrixRow(QStringLiteral("LOG"));
            ErrorBoxes boxes;
            PressSpaceOn(4, log);
            const QString clause = word + QStringLiteral(" \"") + name + '"';
            QCOMPARE(f->Session().PendingStatements(), QStringList{"GRANT DELETE ON \"LOG\" TO " + clause});
            Commit();
            QVERIFY(PrivilegeRecords(dbPath, name).contains("LOG|D|0|<null>|SYSDBA|" + type + "|0"));
            RunFromPopup(f->aOdbierzWszystko);
            QCOMPARE(f->Session().PendingStatements(), QStringList{"REVOKE ALL ON ALL FROM " + clause});
            QCOMPARE(boxes.Texts, QStringList());
            Commit();
            QCOMPARE(f->Selected().Name, name); // the object stays listed
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, name).filter('|' + type + '|'), QStringList());
    }

    // PUBLIC is everyone: said above the matrix, granted with the grant
    // option as an account is, never emptied at once.
    void publicSaysItReachesEveryone()
    {
        InPrivilegesWindow(Exec, [this] {
            auto *f = Form_Uprawnienia;
            OpenDatabase();
            SelectGrantee({QStringLiteral("PUBLIC"), TGranteeKind::Public});
            QVERIFY(f->lblPublic->isVisible());
            QVERIFY(f->lblPublic->text().contains(QStringLiteral("każdego konta")));
            QVERIFY(!f->aOdbierzWszystko->isEnabled());
            const int klienci = MatrixRow(QStringLiteral("KLIENCI")), log = MatrixRow(QStringLiteral("LOG"));
            QCOMPARE(f->SG2->Cells(1, log), QStringLiteral("0"));
            // Its own grants are not shown twice, as if reached through itself.
            QCOMPARE(f->Access().Cell(log, 1).Through, QStringList());
            SetChecked(f->cbxWithGrantOption, true);
            PressSpaceOn(1, klienci);
            SetChecked(f->cbxWithGrantOption, false);
            QCOMPARE(f->Session().PendingStatements(),
                     QStringList{"GRANT SELECT ON \"KLIENCI\" TO PUBLIC WITH GRANT OPTION"});
            Commit();
            QVERIFY(PrivilegeRecords(dbPath, QStringLiteral("PUBLIC")).contains("KLIENCI|S|1|<null>|SYSDBA|8|0"));
            PressSpaceOn(1, klienci);
            QCOMPARE(f->Session().PendingStatements(), QStringList{"REVOKE SELECT ON \"KLIENCI\" FROM PUBLIC"});
            Commit();
            SelectGrantee({Exec, TGranteeKind::Account});
            QVERIFY(!f->lblPublic->isVisible());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QCOMPARE(PrivilegeRecords(dbPath, QStringLiteral("PUBLIC")).filter(QStringLiteral("KLIENCI|")), QStringList());
    }
};

KANDRELL_GUI_TEST_MAIN(GranteesTest)
#include "tst_grantees.moc"
