// The whole database's privileges as a report, written through the save
// dialog: CSV whose hostile names keep their columns and never turn into
// formulas, a script that restores every record exactly, and a cancelled
// report that leaves no file and never a part over an older one. The
// oracle is isql-fb.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "app/Startup.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QMenu>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

using namespace fbtest;

namespace {

// Both accounts are made by initTestCase and dropped by cleanupTestCase. Firebird keeps accounts
// with the server and not in the test's database, so deleting the database file would not remove
// them.
const QString Ala = QStringLiteral("KQ_ALA");
const QString Olek = QStringLiteral("KQ_OLEK");

// Names a spreadsheet would misread: a formula, a comma, a quote, a line break.
const QStringList Hostile{QStringLiteral("=SUM(1+1)"), QStringLiteral("+A1,B"), QStringLiteral("-2\"x\""),
                          QStringLiteral("@cmd"), QStringLiteral("line\nbreak"), QString::fromUtf8("Żółć")};

// Fields of an RFC 4180 text, read on their own: quoted fields may hold
// commas, doubled quotes and line breaks.
QList<QStringList> ParseCsv(const QString &text)
{
    // One pass with a single flag, `quoted`. The text `"a,""b""",c` followed by CR LF gives one
    // row with the fields `a,"b"` and `c`. A row is stored only when its line ending is met, so a
    // last record without CR LF is not returned and is missed by the comparison.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // The doubled quote has to be tested before the closing one, or the first quote of the
            // pair would end the field. The extra ++i steps over the second quote.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            // Outside quotes only CR followed by LF ends a record. A lone CR or LF becomes part of
            // the field, so a report with other line endings does not compare equal. Inside quotes
            // a line break never gets here, which keeps the name with a break in one field.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The records a report covers, by the tests' own rule: every user, role and
// PUBLIC record but the system's: those without a grantor, and those on its
// tables (RDB$, MON$, SEC$), where only a role membership counts.
QStringList ReportedRecords(const QString &path)
{
    // Works on the split record: field 2 is the relation, field 4 the privilege letter, field 7
    // the grantor. The membership in RDB$ADMIN begins with RDB$ but has the letter M, so it stays
    // if it has a grantor. The order of AllGranteeRecords is kept, and the script tests compare
    // two such lists directly.
    QStringList kept;
    for (const QString &record : AllGranteeRecords(path)) {
        // Splitting at the bar gives the right fields only while no name holds a bar, so a new
        // entry in Hostile must not contain one.
        const QStringList f = record.split('|');
        const bool system = f[2].startsWith(QLatin1String("RDB$")) || f[2].startsWith(QLatin1String("MON$")) ||
                            f[2].startsWith(QLatin1String("SEC$"));
        if ((!system || f[4] == QLatin1String("M")) && f[7] != QLatin1String("<null>"))
            kept << record;
    }
    return kept;
}

// A record read by isql-fb ("USER|USER_TYPE|RELATION|OBJECT_TYPE|PRIVILEGE|
// FIELD|GRANT_OPTION|GRANTOR") as the report's eight columns name it, by the
// tests' own table of words.
QStringList CsvWords(const QStringList &f, const QStringList &views)
{
    // isql-fb prints a missing value as the text <null>, while the report leaves the field empty.
    // Both the column and the grantor pass through here.
    auto value = [](const QString &v) { return v == QLatin1String("<null>") ? QString() : v; };
    const int userType = f[1].toInt(), objectType = f[3].toInt();
    // Accounts and PUBLIC are left out of the map because the type number does not tell them
    // apart. A type not found here is decided by the name: PUBLIC gets its own words, and the rest
    // counts as an account.
    static const QMap<int, QString> grantees{{1, "widok"}, {2, "wyzwalacz"}, {5, "procedura"}, {13, "rola"},
                                             {15, "funkcja"}, {18, "pakiet"}};
    const QString kind = grantees.contains(userType)       ? grantees.value(userType)
                         : f[0] == QLatin1String("PUBLIC") ? QStringLiteral("PUBLIC (wszyscy)")
                                                           : QStringLiteral("konto");
    static const QMap<int, QString> objects{{5, "procedura"}, {7, QString::fromUtf8("wyjątek")}, {13, "rola"},
                                            {14, "sekwencja"}, {15, "funkcja"}, {18, "pakiet"},
                                            {20, "baza danych"}, {21, "metadane: TABLE"}};
    // Object type 0 stands for tables and views alike, so only the list of view names can separate
    // them. An object type without a word is expected as its bare number.
    const QString object = objectType == 0 ? (views.contains(f[2]) ? QStringLiteral("widok") : QStringLiteral("tabela"))
                                           : objects.value(objectType, QString::number(objectType));
    static const QMap<QString, QString> words{{"S", "SELECT"}, {"I", "INSERT"}, {"U", "UPDATE"}, {"D", "DELETE"},
                                              {"R", "REFERENCES"}, {"X", "EXECUTE"}, {"G", "USAGE"}, {"M", "ROLA"}};
    QString privilege = words.value(f[4], f[4]);
    // For these two object types the letter alone does not give the wording, so the word chosen
    // above is replaced. On object type 20 the letter L becomes ALTER DATABASE and another letter
    // DROP DATABASE; on 21 only C is changed.
    if (objectType == 20)
        privilege = f[4] == QLatin1String("L") ? QStringLiteral("ALTER DATABASE") : QStringLiteral("DROP DATABASE");
    else if (objectType == 21 && f[4] == QLatin1String("C"))
        privilege = QStringLiteral("CREATE TABLE");
    // A missing, empty or zero option reads as "nie". Otherwise the privilege decides: a role
    // membership (M) has an admin option and gets the longer wording, and other privileges get the
    // plain "tak".
    const QString option = value(f[6]).isEmpty() || f[6] == QLatin1String("0") ? QStringLiteral("nie")
                           : f[4] == QLatin1String("M")                         ? QStringLiteral("tak (administratora)")
                                                                                : QStringLiteral("tak");
    // The order must match the header row checked in theCsvKeepsHostileNamesInTheirColumns,
    // because the lines are compared after joining.
    return {f[0], kind, f[2], object, privilege, value(f[5]), option, value(f[7])};
}

// "Raport…" from the matrix's context menu, the save dialog answered with
// `path`; a file already there is replaced when the dialog asks.
void ReportTo(const QString &path)
{
    // Both answers, to the overwrite question and to the file dialog, are set up before the menu
    // is opened. The final click blocks until the report is done, so nothing written after it
    // could answer a dialog.
    auto *f = Form_Uprawnienia;
    QFileDialog *dialog = f->Report->Dialog();
    // Takes only a message box whose parent is this file dialog. Other boxes that come up during a
    // report, such as the question about pending changes, are left to the AnswerBox the calling
    // test has prepared.
    auto replace = WhenModal([dialog](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || box->parentWidget() != dialog)
            return false;
        // The click is queued and not made here, so the watcher returns before the box closes.
        // With the box as context object, the call is dropped if the box is gone by then.
        QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
        return true;
    });
    auto saved = WhenDialog(dialog, [dialog, path] {
        // fileNameEdit is the object name of the line edit inside Qt's own file dialog. A native
        // dialog of the desktop has no such child, and the check below would then fail.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // The event goes to the viewport, because a scroll area gets its mouse and context menu events
    // there. The cell's centre is given twice, in viewport and in screen coordinates.
    const QRect cell = f->SG2->CellRect(1, 1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), f->SG2->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(f->SG2->viewport(), &menu);
    QVERIFY(QTest::qWaitFor([f] { return f->popmenuSG2->isVisible(); }));
    // The click returns once the report is written: the dialog is answered meanwhile.
    QTest::mouseClick(f->popmenuSG2, Qt::LeftButton, {}, f->popmenuSG2->actionGeometry(f->aRaport).center());
    QVERIFY(WaitFor(saved));
    // Lets the event loop run a little longer, so that events queued while the dialogs closed are
    // handled before the caller goes on.
    QTest::qWait(50);
    *replace = true;
}

} // namespace

// Drives the application through its widgets and checks the files it writes against what isql-fb
// reads, so the program's own queries never judge themselves. Qt Test runs the slots in the order
// they are declared, and they share the database at dbPath, the folder and the login made in
// initTestCase. A test that changes the shared grants therefore has to put them back: the
// restoring test does so with the script itself, the one with pending changes by a revoke. The
// cancelling test leaves its 300 tables behind, which only the last place allows.
class ReportTest : public QObject {
    Q_OBJECT
    QString dbPath;
    // Removed with its content when the test object is destroyed. The tests write under different
    // file names, since files of earlier ones are still here when a later one runs.
    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        CreateUser(Ala, QStringLiteral("a"));
        CreateUser(Olek, QStringLiteral("o"));
        // The comma in the column name "a,b" puts a separator into the report's column field, not
        // just into the names of objects.
        QStringList statements{QStringLiteral("create table T (id int, \"a,b\" int)"),
                               QStringLiteral("create view V as select id from T"),
                               QStringLiteral("create procedure P as begin end"),
                               QStringLiteral("create sequence S"), QStringLiteral("create role KQ_ROLA")};
        // Each hostile name becomes a table, that table's only column, part of a role's name and a
        // grantor. The two grants then carry it into the grantee, object, column and grantor
        // fields of the report.
        for (const QString &name : Hostile) {
            statements << QStringLiteral("create table ") + Quoted(name) + QStringLiteral(" (") + Quoted(name) +
                              QStringLiteral(" int)");
            statements << QStringLiteral("create role ") + Quoted(name + QStringLiteral(" r"));
            statements << QStringLiteral("grant update (") + Quoted(name) + QStringLiteral(") on ") + Quoted(name) +
                              QStringLiteral(" to role ") + Quoted(name + QStringLiteral(" r"));
            statements << QStringLiteral("grant select on ") + Quoted(name) + QStringLiteral(" to KQ_ALA granted by ") +
                              Quoted(name);
        }
        // These add what the loop does not cover: PUBLIC, both kinds of option, a view, a
        // procedure, a sequence, rights on the database and on creating tables. RDB$ADMIN is the
        // system name that must still be reported. KQ_LEFTOVER is a grantee for which no account
        // is created here.
        statements << QStringLiteral("grant select on T to PUBLIC")
                   << QStringLiteral("grant update (\"a,b\") on T to KQ_OLEK with grant option")
                   << QStringLiteral("grant select on V to role KQ_ROLA") << QStringLiteral("grant KQ_ROLA to KQ_ALA")
                   << QStringLiteral("grant KQ_ROLA to KQ_OLEK with admin option granted by KQ_ALA")
                   << QStringLiteral("grant RDB$ADMIN to KQ_OLEK")
                   << QStringLiteral("grant execute on procedure P to KQ_ALA")
                   << QStringLiteral("grant usage on sequence S to role KQ_ROLA")
                   << QStringLiteral("grant create table to user KQ_ALA")
                   << QStringLiteral("grant alter database to user KQ_OLEK")
                   << QStringLiteral("grant drop database to user KQ_OLEK")
                   << QStringLiteral("grant delete on T to KQ_LEFTOVER");
        dbPath = CreateDatabase(QStringLiteral("report.fdb"), statements);
        StartAndLogIn();
    }
    void cleanupTestCase()
    {
        DropUserIfExists(Ala);
        DropUserIfExists(Olek);
    }

    // One CSV line a record, every field where its header says, and no field
    // a spreadsheet would read as a formula.
    void theCsvKeepsHostileNamesInTheirColumns()
    {
        const QString path = folder.filePath(QStringLiteral("raport.csv"));
        InPrivilegesWindow(Ala, [&] {
            ChooseDatabase(dbPath);
            ReportTo(path);
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
        });
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // The byte order mark is checked on the raw bytes, before decoding, and then cut off with
        // mid(3). Left in, it could end up in front of the first header name.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QList<QStringList> rows = ParseCsv(QString::fromUtf8(bytes.mid(3)));
        // The extra parentheses are needed: without them the preprocessor would take the commas of
        // the braced list as further arguments of QCOMPARE.
        QCOMPARE(rows.first(), (QStringList{"odbiorca", "rodzaj odbiorcy", "obiekt", "rodzaj obiektu", "uprawnienie",
                                            "kolumna", "opcja nadawania", QString::fromUtf8("nadał")}));
        QStringList fromCsv;
        for (const QStringList &row : rows.mid(1)) {
            // Checked before the fields are joined again. A name cut at its own comma would give
            // nine fields here, which says more than a long list that differs somewhere.
            QCOMPARE(row.size(), 8);
            QStringList plain;
            for (const QString &field : row) {
                // Kept as text: a formula's first character never leads.
                QVERIFY2(field.isEmpty() || !QStringLiteral("=+-@").contains(field.at(0)), qPrintable(field));
                // The report puts an apostrophe before a risky name, so `'=SUM(1+1)` becomes
                // `=SUM(1+1)` again for the comparison. Exactly one is removed, which is right as
                // long as no name in the fixture starts with an apostrophe itself.
                plain << (field.startsWith('\'') ? field.mid(1) : field);
            }
            fromCsv << plain.join('|');
        }
        // Every column of every record isql-fb reads, in the words of the report.
        const QStringList views = IsqlColumn(dbPath, QStringLiteral("RDB$RELATION_NAME"),
                                             QStringLiteral("from RDB$RELATIONS where RDB$VIEW_BLR is not null"));
        // The expected lines come from the isql-fb reading and the words in CsvWords, so a wrong
        // word or a lost record in the report cannot also be wrong here in the same way.
        QStringList fromServer;
        for (const QString &record : ReportedRecords(dbPath))
            fromServer << CsvWords(record.split('|'), views).join('|');
        // Sorted because the order of the lines is not under test. They stay lists and do not
        // become sets, so a record written twice still shows.
        fromCsv.sort();
        fromServer.sort();
        QCOMPARE(fromCsv, fromServer);
        // The hostile names came through whole.
        for (const QString &name : Hostile)
            QVERIFY2(fromCsv.contains(Ala + "|konto|" + name + "|tabela|SELECT||nie|" + name), qPrintable(name));
        // These rows are written out by hand and do not pass through CsvWords, so they also hold
        // the words themselves in place: here a membership with admin option and a grantor other
        // than SYSDBA.
        QVERIFY(rows.contains(QStringList{"KQ_OLEK", "konto", "KQ_ROLA", "rola", "ROLA", "", "tak (administratora)",
                                          "KQ_ALA"}));
        QVERIFY(rows.contains(QStringList{"PUBLIC", "PUBLIC (wszyscy)", "T", "tabela", "SELECT", "", "nie", "SYSDBA"}));
        QVERIFY(rows.contains(QStringList{"KQ_OLEK", "konto", "SQL$DATABASE", "baza danych", "ALTER DATABASE", "", "nie",
                                          "SYSDBA"}));
    }

    // Everything revoked from every grantee, the script through isql-fb
    // -bail gives back every column of every record.
    void theScriptRestoresEveryRecord()
    {
        const QString path = folder.filePath(QStringLiteral("raport.sql"));
        InPrivilegesWindow(Ala, [&] {
            ChooseDatabase(dbPath);
            ReportTo(path);
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
        });
        // Must be read before the revokes below, since it is both the list of grantees to strip
        // and the state the script has to bring back.
        const QStringList before = ReportedRecords(dbPath);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray script = file.readAll();
        QStringList grantees;
        for (const QString &record : before) {
            const QStringList f = record.split('|');
            // The kind of grantee has to be named in the statement. User type 13 gives `revoke all
            // on all from role "KQ_ROLA"`, and a type missing from the map is taken as a user.
            static const QMap<QString, QString> kinds{{"1", "view "},       {"2", "trigger "}, {"5", "procedure "},
                                                      {"13", "role "},      {"15", "function "}, {"18", "package "}};
            const QString revoke = QStringLiteral("revoke all on all from ") +
                                   kinds.value(f[1], QStringLiteral("user ")) + Quoted(f[0]);
            // A grantee with several records needs only one statement, since it takes away
            // everything at once.
            if (!grantees.contains(revoke))
                grantees << revoke;
        }
        Connection c(dbPath);
        for (const QString &revoke : grantees)
            c.Exec(revoke);
        // Without this check a revoke that did too little would go unnoticed, and records that
        // never left would count as restored.
        QCOMPARE(ReportedRecords(dbPath), QStringList());
        // Run as its first lines say, in the C locale: the Polish names arrive whole.
        QVERIFY(script.contains("SET NAMES UTF8;"));
        QVERIFY(script.contains("isql-fb"));
        QVERIFY(script.contains("ALTER DATABASE TO USER \"KQ_OLEK\""));
        int exitCode = 0;
        const QByteArray output = RunIsqlFileInCLocale(dbPath, path, &exitCode);
        // An empty output is required beside exit code 0, so a mere warning fails the test as
        // well. The script is added to the message because the folder is gone after the run.
        QVERIFY2(exitCode == 0 && output.trimmed().isEmpty(), (output + "\n" + script).constData());
        QCOMPARE(ReportedRecords(dbPath), before);
    }

    // Written by an administrator who is not SYSDBA, the script run as
    // SYSDBA, as its header says, on a fresh copy of the database gives
    // back every record with its own grantor: the writer's grants too.
    void theScriptKeepsEveryGrantorWhoeverWroteIt()
    {
        const QString admin = QStringLiteral("KQ_RV_ADM");
        // A failed check leaves the test at once and skips the drop at its end. An account left
        // over from such a run is therefore removed before it is created again.
        DropUserIfExists(admin);
        Connection(dbPath).Exec(QStringLiteral("create user KQ_RV_ADM password 'x' grant admin role"));
        // Both databases are built from this one list, and only the original gets grants on top.
        // Differences between the two after the script has run can then come only from the script.
        const QStringList objects{QStringLiteral("create table G (id int, c int)"),
                                  QStringLiteral("create procedure GP as begin end"), QStringLiteral("create role KQ_GR")};
        // Four grants name KQ_RV_ADM as grantor, one names KQ_OLEK and one names nobody. The last
        // one, delete granted by KQ_OLEK, is the case where the grantor is neither the writer of
        // the report nor the account that runs the script.
        const QString original = CreateDatabase(
            QStringLiteral("report-grantors.fdb"),
            QStringList(objects) << QStringLiteral("grant select on G to user KQ_ALA granted by KQ_RV_ADM")
                                 << QStringLiteral("grant update (c) on G to user KQ_OLEK with grant option granted by KQ_RV_ADM")
                                 << QStringLiteral("grant execute on procedure GP to role KQ_GR granted by KQ_RV_ADM")
                                 << QStringLiteral("grant KQ_GR to KQ_ALA granted by KQ_RV_ADM")
                                 << QStringLiteral("grant insert on G to user KQ_OLEK")
                                 << QStringLiteral("grant delete on G to user KQ_ALA granted by KQ_OLEK"));
        const QString fresh = CreateDatabase(QStringLiteral("report-grantors-fresh.fdb"), objects);
        const QString path = folder.filePath(QStringLiteral("grantorzy.sql"));
        ShowDetached();
        LoginThroughDialog(admin, QStringLiteral("x"));
        // Makes sure the report is really written under the administrator's login. Under SYSDBA
        // the test would pass without showing what it is for.
        QCOMPARE(Form1->LoginUser, admin);
        InPrivilegesWindow(admin, [&] {
            ChooseDatabase(original);
            ReportTo(path);
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
        });
        // Done before the checks on the script, because a failing check ends the test at once and
        // the later tests would then start from this test's login.
        ShowDetached();
        ShowLoggedIn();
        int exitCode = 0;
        const QByteArray output = RunIsqlFileInCLocale(fresh, path, &exitCode);
        QVERIFY2(exitCode == 0 && output.trimmed().isEmpty(), output.constData());
        const QStringList records = ReportedRecords(original);
        // The administrator is never a grantee here, so a bar before the name matches the grantor
        // field only. The four matches are the select, the column update, the execute and the role
        // membership. This keeps the comparison below from passing on two lists that lack them.
        QVERIFY2(records.filter(QStringLiteral("|KQ_RV_ADM")).size() == 4, qPrintable(records.join('\n')));
        QCOMPARE(ReportedRecords(fresh), records);
        DropUserIfExists(admin);
    }

    // Firebird's own sample database, with grants added to every kind of
    // grantee (view, trigger, procedure, user, PUBLIC, role, function,
    // package): the CSV names each in its kind's words, and the script run
    // on a fresh database of the same objects gives back every record with
    // its grantor, grant option and column.
    void everyKindOfGranteeGoesThereAndBack()
    {
        const QString sample = QStringLiteral("/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz");
        if (!QFile::exists(sample))
            QSKIP("Firebird's sample employee.sql (firebird3.0-examples) is not installed");
        QProcess unzip;
        unzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), sample});
        QVERIFY(unzip.waitForFinished(30000));
        QByteArray objects, grants;
        // The sample is split so that the same objects can be built twice and granted on once. Its
        // own create database line is dropped, as the databases already exist. The split goes by
        // lines, so a GRANT has to stand whole on one line; a continuation would land among the
        // objects.
        for (const QByteArray &line : unzip.readAllStandardOutput().split('\n')) {
            if (line.toLower().startsWith("create database"))
                continue;
            (line.toUpper().startsWith("GRANT ") ? grants : objects) += line + '\n';
        }
        // Guards the split above: if the sample's grants were not recognised, the test would
        // otherwise run on the added ones alone.
        QVERIFY(grants.count("TO PUBLIC") >= 20);
        // The bodies contain semicolons, so the terminator is switched to !! while they are read
        // and back afterwards. The function and the package serve as grantees below.
        objects += "SET TERM !! ;\n"
                   "create function KQ_F returns int as begin return 1; end !!\n"
                   "create package KQ_PK as begin procedure PP; end !!\n"
                   "create package body KQ_PK as begin procedure PP as begin end end !!\n"
                   "SET TERM ; !!\n"
                   "create role KQ_RT_ROLA;\ncommit;\n";
        grants += "grant select on EMPLOYEE to procedure ORG_CHART;\n"
                  "grant execute on procedure ORG_CHART to procedure DEPT_BUDGET;\n"
                  "grant update (SALARY) on EMPLOYEE to trigger SAVE_SALARY_CHANGE granted by KQ_OLEK;\n"
                  "grant insert on SALARY_HISTORY to view PHONE_LIST;\n"
                  "grant execute on procedure SHOW_LANGS to function KQ_F;\n"
                  "grant usage on sequence EMP_NO_GEN to package KQ_PK;\n"
                  "grant references (DEPT_NO) on DEPARTMENT to package KQ_PK granted by KQ_OLEK;\n"
                  "grant select on EMPLOYEE to user KQ_ALA with grant option;\n"
                  "grant update (PHONE_EXT) on EMPLOYEE to user KQ_ALA granted by KQ_OLEK;\n"
                  "grant delete on SALES to role KQ_RT_ROLA with grant option;\n"
                  "grant KQ_RT_ROLA to KQ_ALA with admin option;\n"
                  "commit;\n";
        const QString original = CreateDatabase(QStringLiteral("employee-rt.fdb"), {});
        const QString fresh = CreateDatabase(QStringLiteral("employee-rt-fresh.fdb"), {});
        int exitCode = 0;
        QByteArray output = RunIsqlScript(original, objects + grants, &exitCode);
        QVERIFY2(exitCode == 0, output.constData());
        // The fresh database gets the objects but none of the grants. Records that come with
        // creating an object are thus on both sides from the start.
        output = RunIsqlScript(fresh, objects, &exitCode);
        QVERIFY2(exitCode == 0, output.constData());
        const QString script = folder.filePath(QStringLiteral("employee.sql")),
                      csv = folder.filePath(QStringLiteral("employee.csv"));
        // The owner's USAGE on each domain has no GRANT: named in comments, and said.
        QString unwritten;
        // Must be waiting before the report starts, as the box comes up while ReportTo is still
        // running. Its text lands in `unwritten` and is checked further down. The answer is
        // awaited before the CSV report, for which no box is expected.
        auto said = AnswerBox(QStringLiteral("UnwrittenRecords"), QMessageBox::Ok, &unwritten);
        InPrivilegesWindow(Ala, [&] {
            ChooseDatabase(original);
            ReportTo(script);
            QVERIFY(WaitFor(said));
            ReportTo(csv);
            QTest::mouseClick(Form_Uprawnienia->AdvGlowButton3, Qt::LeftButton);
        });
        const QStringList records = ReportedRecords(original);
        QSet<QString> types;
        for (const QString &record : records)
            types << record.section('|', 1, 1);
        // Guards the coverage the test claims: if one of the added grants were lost, a kind of
        // grantee would be missing here although both comparisons still agreed.
        QCOMPARE(types, (QSet<QString>{"1", "2", "5", "8", "13", "15", "18"}));
        // The CSV: one line a record, each grantee in its kind's words.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = ParseCsv(QString::fromUtf8(file.readAll().mid(3)));
        QStringList fromCsv, fromServer;
        for (const QStringList &row : rows.mid(1))
            fromCsv << row.join('|');
        // Relations of object type 0 other than PHONE_LIST are expected as "tabela".
        const QStringList views{QStringLiteral("PHONE_LIST")};
        for (const QString &record : records)
            fromServer << CsvWords(record.split('|'), views).join('|');
        fromCsv.sort();
        fromServer.sort();
        QCOMPARE(fromCsv, fromServer);
        // Traced through CsvWords: user type 2 gives "wyzwalacz", U gives UPDATE, SALARY is the
        // column, no option gives "nie", and the grantor is the one named in the grant.
        QVERIFY(fromCsv.contains(QStringLiteral("SAVE_SALARY_CHANGE|wyzwalacz|EMPLOYEE|tabela|UPDATE|SALARY|nie|KQ_OLEK")));
        QVERIFY2(unwritten.contains(QStringLiteral("(typ obiektu 9)")), qPrintable(unwritten));
        // The script, on the fresh copy, where the domains' own records come
        // with the domains: every column of every record.
        output = RunIsqlFileInCLocale(fresh, script, &exitCode);
        QVERIFY2(exitCode == 0 && output.trimmed().isEmpty(), output.constData());
        QCOMPARE(ReportedRecords(fresh), records);
    }

    // With a grant pending, the report says so: "Nie" writes what the server
    // holds, without it; "Tak" commits it first, and it is in.
    void pendingChangesAreCommittedFirstOrLeftOut()
    {
        const QString without = folder.filePath(QStringLiteral("bez-zmian.csv")),
                      with = folder.filePath(QStringLiteral("ze-zmianami.csv"));
        auto lines = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // The line as it stands in the file, unparsed: the two commas in a row are the empty
        // column field, and none of these values needs quotes.
        const QString pendingLine = QStringLiteral("KQ_OLEK,konto,V,widok,SELECT,,nie,SYSDBA");
        InPrivilegesWindow(Olek, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            // Grants SELECT on V in the window without committing it. The check below proves that
            // something is pending, without which no question would be asked.
            PressSpaceOn(1, MatrixRow(QStringLiteral("V")));
            QVERIFY(f->Session().ChangesPending());
            QString question;
            auto no = AnswerBox(QStringLiteral("Question"), QMessageBox::No, &question);
            ReportTo(without);
            QVERIFY(WaitFor(no));
            QVERIFY2(question.contains(QStringLiteral("niezatwierdzone")), qPrintable(question));
            QVERIFY(f->Session().ChangesPending()); // left as it was
            auto yes = AnswerBox(QStringLiteral("Question"), QMessageBox::Yes);
            ReportTo(with);
            QVERIFY(WaitFor(yes));
            QVERIFY(!f->Session().ChangesPending());
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        // Comes first because `lines` also returns an empty text for a file that cannot be opened,
        // and an empty text would pass the next check.
        QVERIFY(!lines(without).isEmpty());
        QVERIFY(!lines(without).contains(pendingLine));
        QVERIFY(lines(with).contains(pendingLine));
        // Read from the server and not from the window or the file, so "Tak" is shown to have
        // really committed the grant.
        QVERIFY(Privileges(dbPath, Olek).contains(QStringLiteral("V:S0")));
        // Takes the committed grant back, so the shared database is as the test found it.
        Connection(dbPath).Exec(QStringLiteral("revoke select on V from user KQ_OLEK"));
    }

    // Cancelled while it runs: no file, and an older report stays whole.
    void aCancelledReportLeavesNoFile()
    {
        Connection c(dbPath);
        // Granting all on 300 tables gives five records a table, 1500 in all, so that reading and
        // writing each last long enough to be cancelled.
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < 300) do begin "
                              "execute statement 'create table B' || i || ' (id int)'; i = i + 1; end end"));
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < 300) do begin "
                              "execute statement 'grant all on B' || i || ' to KQ_OLEK'; i = i + 1; end end"));
        const QString older = folder.filePath(QStringLiteral("starszy.csv")),
                      fresh = folder.filePath(QStringLiteral("nowy.csv"));
        {
            QFile file(older);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("older report\r\n");
        }
        // Taken after the older report is written, so it holds that file and the reports of
        // earlier tests. The same listing at the end then shows that nothing came or went.
        const QStringList reportsBefore = QDir(folder.path()).entryList({QStringLiteral("*.csv")}, QDir::Files);
        InPrivilegesWindow(Ala, [&] {
            auto *f = Form_Uprawnienia;
            ChooseDatabase(dbPath);
            // Without the delay the progress dialog appears at once, and a fast stage can be
            // caught too. The value is set back after the loop, as the form is used beyond this
            // block.
            f->Report->ProgressDelayMs = 0;
            // Cancelled while the records are read, and while the file is written.
            int run = 0;
            // Four runs: the first two are cancelled while reading, the last two while writing,
            // and each pair covers an existing file and a new one.
            for (const QString &path : {older, fresh, older, fresh}) {
                const bool whileReading = run++ < 2;
                bool cancelled = false;
                QString stage;
                // With interval 0 it fires whenever the event loop is idle, also in the loops that
                // run inside ReportTo. It is declared after the variables its handler refers to,
                // so it is destroyed before them.
                QTimer poll;
                poll.setInterval(0);
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
                    // The active modal window may also be the file dialog or a message box; the
                    // cast gives null for those and the poll waits on. `cancelled` keeps a second
                    // tick from cancelling again.
                    if (!progress || !progress->isVisible() || cancelled)
                        return;
                    // In the writing runs the reading stage is let through, so the cancel hits the
                    // first tick with another label.
                    if (!whileReading && progress->labelText().startsWith(QStringLiteral("Czytanie")))
                        return;
                    stage = progress->labelText();
                    cancelled = true;
                    progress->cancel();
                });
                poll.start();
                ReportTo(path);
                QVERIFY(QTest::qWaitFor([&] { return cancelled; }));
                poll.stop();
                // Proves the cancel came in the intended stage. A reading run that was only caught
                // at "Zapisywanie" fails here and does not pass as a second writing run.
                QVERIFY2(stage.startsWith(whileReading ? QStringLiteral("Czytanie") : QStringLiteral("Zapisywanie")),
                         qPrintable(stage));
            }
            f->Report->ProgressDelayMs = 500;
            QTest::mouseClick(f->AdvGlowButton3, Qt::LeftButton);
        });
        QFile file(older);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("older report\r\n"));
        QVERIFY(!QFile::exists(fresh));
        // No part left behind under another name either.
        QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.csv")}, QDir::Files), reportsBefore);
        // Two empty listings would be equal as well, so this makes sure the listing really saw the
        // folder's files.
        QVERIFY(reportsBefore.contains(QStringLiteral("starszy.csv")));
    }
};

KANDRELL_GUI_TEST_MAIN(ReportTest)
#include "tst_report.moc"
