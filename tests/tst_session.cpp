// The privilege session alone, with no window: what it reads is what
// isql-fb reads, a change is one undo step between savepoints, a refusal is
// told and the change goes on, and a lost attachment is told apart.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "privileges/PrivilegeSession.h"
#include "server/Errors.h"
#include "ui/Exception.h"
#include <QtTest>
#include <unistd.h>

using namespace fbtest;

namespace {

const QString Ada = QStringLiteral("KS_ADA");
const QString Boss = QStringLiteral("KS_BOSS");

// A record as PrivilegeRecords() writes it.
QString RecordLine(const TPrivilegeRecord &r)
{
    return QStringList{r.Table, r.Code, r.GrantOption, r.Field.isEmpty() ? QStringLiteral("<null>") : r.Field,
                       r.Grantor, QString::number(r.GranteeType), QString::number(r.ObjectType)}
        .join('|');
}

// Every field of every record, in the order read.
QStringList WholeLines(const std::vector<TPrivilegeRecord> &records)
{
    QStringList lines;
    for (const TPrivilegeRecord &r : records)
        lines << RecordLine(r) + '|' + r.Grantee + '|' + QChar(static_cast<char>(r.Source));
    return lines;
}

QStringList OwnLines(const std::vector<TPrivilegeRecord> &records, TRecordSource source = TRecordSource::Own)
{
    QStringList lines;
    for (const TPrivilegeRecord &r : records)
        if (r.Source == source)
            lines << (source == TRecordSource::Own ? RecordLine(r) : r.Grantee + ':' + r.Table + ':' + r.Code);
    lines.sort();
    return lines;
}

// The run as a desktop user who is not root, started by the root run.
bool InChild()
{
    return qEnvironmentVariableIsSet("KANDRELL_CHILD_DATABASE");
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT
    QString dbPath;
    TPrivilegeSession session;

    void Open()
    {
        session.IBDatabase1.SetParams(SysdbaParams());
        session.IBDatabase1.DatabaseName = QStringLiteral("localhost:") + dbPath;
        session.Open();
    }

private slots:
    void initTestCase()
    {
        if (InChild())
            return;
        CreateUser(Ada, QStringLiteral("a"));
        CreateUser(Boss, QStringLiteral("b"));
    }
    void init()
    {
        if (InChild()) {
            dbPath = qEnvironmentVariable("KANDRELL_CHILD_DATABASE");
            return;
        }
        // Several grantors, a column grant, a role, PUBLIC, a procedure that
        // holds a privilege, and a role named like the account.
        dbPath = CreateDatabase(
            QStringLiteral("session.fdb"),
            {QStringLiteral("create table T (id int, name varchar(10))"), QStringLiteral("create view V as select id from T"),
             QStringLiteral("create procedure P as begin end"), QStringLiteral("create sequence S"),
             QStringLiteral("create role KS_ROLA"), QStringLiteral("create role KS_ADA"),
             QStringLiteral("grant all on T to user KS_BOSS with grant option"),
             QStringLiteral("grant select on T to user KS_ADA"),
             QStringLiteral("grant update (name) on T to user KS_ADA granted by KS_BOSS"),
             QStringLiteral("grant insert on T to role KS_ROLA"), QStringLiteral("grant KS_ROLA to KS_ADA"),
             QStringLiteral("grant delete on T to public"), QStringLiteral("grant execute on procedure P to user KS_ADA"),
             QStringLiteral("grant references on T to role KS_ADA"), QStringLiteral("grant select on T to procedure P")});
    }
    void cleanup()
    {
        if (session.Connected())
            session.Close();
    }
    void cleanupTestCase()
    {
        if (InChild())
            return;
        DropUserIfExists(Ada);
        DropUserIfExists(Boss);
    }

    // A desktop user who is not root, on a file it cannot even see: the
    // session reads, changes and commits, and isql finds what it committed.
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
                                        "PASS   : SessionTest::childWithoutRoot", &output),
                 output.constData());
        QVERIFY(PrivilegeRecords(dbPath, Boss).contains(QStringLiteral("V|S|0|<null>|SYSDBA|8|0")));
    }
    void childWithoutRoot()
    {
        if (!InChild())
            QSKIP("run by asADesktopUserWhoIsNotRoot");
        QVERIFY(geteuid() != 0 || getuid() != 0);
        Open();
        QVERIFY(OwnLines(session.ReadRecords(Ada)).contains(QStringLiteral("T|S|0|<null>|SYSDBA|8|0")));
        QCOMPARE(session.RunChange({{QStringLiteral("GRANT SELECT ON \"V\" TO USER \"KS_BOSS\"")}},
                                   [](const Exception &e) { qWarning("%s", qPrintable(e.Message)); }),
                 1);
        session.Commit();
        QVERIFY(!session.ChangesPending());
    }

    void readsWhatTheServerHolds()
    {
        if (InChild())
            QSKIP("the root run's");
        Open();
        QStringList objects;
        for (const TMatrixObject &o : session.ReadObjects())
            objects << o.KindWord() + ' ' + o.Name;
        QCOMPARE(objects.size(), 4);
        QVERIFY(objects.first().endsWith(QStringLiteral(" T")));
        QVERIFY(objects.at(1).endsWith(QStringLiteral(" V")));
        QVERIFY(objects.at(2).endsWith(QStringLiteral(" P")));
        QVERIFY(objects.at(3).endsWith(QStringLiteral(" S")));
        QCOMPARE(session.ReadRoles(),
                 IsqlColumn(dbPath, QStringLiteral("RDB$ROLE_NAME"), QStringLiteral("from RDB$ROLES order by 1")));
        QStringList names = session.ReadGranteeNames();
        names.sort();
        QStringList users =
            IsqlColumn(dbPath, QStringLiteral("RDB$USER"), QStringLiteral("from RDB$USER_PRIVILEGES where RDB$USER_TYPE = 8"));
        users.removeDuplicates();
        users.sort();
        QCOMPARE(names, users);

        // The account's own records (the role of its name among them, as
        // the server files it under the same name), then PUBLIC's and its role's.
        const std::vector<TPrivilegeRecord> records = session.ReadRecords(Ada);
        QCOMPARE(OwnLines(records), PrivilegeRecords(dbPath, Ada));
        QCOMPARE(OwnLines(records, TRecordSource::Public), QStringList{"PUBLIC:T:D"});
        QCOMPARE(OwnLines(records, TRecordSource::Role), QStringList{"KS_ROLA:T:I"});

        const TRoleCounts counts = session.ReadRoleCounts(QStringLiteral("KS_ROLA"));
        QCOMPARE(counts.Accounts, QStringLiteral("1"));
        QCOMPARE(counts.Privileges, QStringLiteral("1"));
        QVERIFY(!counts.Public);

        // Who reaches T: the grantees, the view over it and the procedure that reads it.
        const TObjectAudit audit = session.ReadAudit({QStringLiteral("T"), TObjectKind::Table}, QStringLiteral("SYSDBA"),
                                                     {Ada, Boss, QStringLiteral("SYSDBA")});
        QStringList rows;
        for (const TAuditRow &row : audit.Rows())
            rows << QString::number(static_cast<int>(row.Kind)) + ':' + row.Grantee.Name;
        for (const char *expected : {"0:KS_ADA", "0:KS_BOSS", "0:PUBLIC", "0:KS_ROLA", "1:P", "1:V"})
            QVERIFY2(rows.contains(QLatin1String(expected)), qPrintable(rows.join(',')));
        QCOMPARE(audit.DatabaseOwner(), QStringLiteral("SYSDBA"));

        std::vector<TReportRecord> report;
        QVERIFY(session.ReadReport(report, [](int) { return true; }));
        QStringList lines;
        for (const TReportRecord &r : report)
            lines << r.Grantee + '|' + r.Object + '|' + r.Privilege;
        for (const char *expected : {"KS_ADA|T|S", "KS_ADA|T|U", "KS_ROLA|T|I", "PUBLIC|T|D", "KS_ADA|KS_ROLA|M"})
            QVERIFY2(lines.contains(QLatin1String(expected)), qPrintable(lines.join(',')));
    }

    // A reading written over the records of another leaves nothing of them:
    // not a text of a record it replaces, nor a record past its own.
    void aReadingOverAnotherKeepsNothingOfIt_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("grantee");
        QTest::newRow("Ada over Boss") << Boss << Ada;
        QTest::newRow("Boss over Ada") << Ada << Boss;
        QTest::newRow("over stale records") << QStringLiteral("stale") << Ada;
        QTest::newRow("none over some") << Ada << QStringLiteral("KS_NOBODY");
        QTest::newRow("some over none") << QString() << Boss;
    }
    void aReadingOverAnotherKeepsNothingOfIt()
    {
        if (InChild())
            QSKIP("the root run's");
        QFETCH(QString, before);
        QFETCH(QString, grantee);
        Open();
        std::vector<TPrivilegeRecord> records;
        if (before == QLatin1String("stale"))
            records.assign(40, {QStringLiteral("OLD"), QStringLiteral("X"), QStringLiteral("2"), QStringLiteral("OLD_USER"),
                                13, QStringLiteral("OLD_GRANTOR"), QStringLiteral("OLD_FIELD"), TRecordSource::PublicRole, 5});
        else if (!before.isEmpty())
            session.ReadRecords(before, records);
        session.ReadRecords(grantee, records);
        QCOMPARE(WholeLines(records), WholeLines(session.ReadRecords(grantee)));
        QCOMPARE(OwnLines(records), PrivilegeRecords(dbPath, grantee));
    }

    // Groups run in order; a group is one act: a refused statement ends it
    // and undoes what of it the server took, and the next group still runs.
    // The change is one undo step; undo takes it back on the server; commit
    // ends the transaction and isql sees what was kept.
    void aChangeIsOneUndoStepAndARefusalIsTold()
    {
        if (InChild())
            QSKIP("the root run's");
        Open();
        const QStringList before = PrivilegeRecords(dbPath, Boss);
        QStringList refused;
        const auto failed = [&refused](const Exception &e) { refused << e.Message; };
        const int taken = session.RunChange({{QStringLiteral("REVOKE ALL ON \"T\" FROM USER \"KS_BOSS\""),
                                              QStringLiteral("GRANT SELECT ON \"NO_SUCH\" TO USER \"KS_BOSS\""),
                                              QStringLiteral("GRANT SELECT ON \"V\" TO USER \"KS_BOSS\"")},
                                             {QStringLiteral("GRANT EXECUTE ON PROCEDURE \"P\" TO USER \"KS_BOSS\"")}},
                                            failed);
        QCOMPARE(taken, 1);
        QCOMPARE(refused.size(), 1);
        QVERIFY(session.Connected());
        QCOMPARE(session.PendingStatements(), QStringList{"GRANT EXECUTE ON PROCEDURE \"P\" TO USER \"KS_BOSS\""});
        QCOMPARE(session.UndoSteps().size(), size_t(1));
        // Nothing of the refused act stays: KS_BOSS keeps everything on T.
        QStringList kept = QStringList(before) << "P|X|0|<null>|SYSDBA|8|5";
        kept.sort();
        QCOMPARE(OwnLines(session.ReadRecords(Boss)), kept);

        // Nothing taken: no step, and its savepoint is not kept.
        refused.clear();
        QCOMPARE(session.RunChange({{QStringLiteral("GRANT SELECT ON \"NO_SUCH\" TO USER \"KS_BOSS\"")}}, failed), 0);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(session.UndoSteps().size(), size_t(1));

        session.Undo();
        QVERIFY(!session.ChangesPending());
        QVERIFY(session.UndoSteps().empty());
        QCOMPARE(OwnLines(session.ReadRecords(Boss)), before);

        // The refused act once more, then a change kept: after the commit
        // isql finds KS_BOSS's records on T as they were.
        refused.clear();
        QCOMPARE(session.RunChange({{QStringLiteral("REVOKE ALL ON \"T\" FROM USER \"KS_BOSS\""),
                                     QStringLiteral("GRANT SELECT ON \"NO_SUCH\" TO USER \"KS_BOSS\"")},
                                    {QStringLiteral("GRANT SELECT ON \"V\" TO USER \"KS_BOSS\"")}},
                                   failed),
                 1);
        QCOMPARE(refused.size(), 1);
        session.Commit();
        QVERIFY(!session.ChangesPending());
        QVERIFY(session.UndoSteps().empty());
        QCOMPARE(PrivilegeRecords(dbPath, Boss), QStringList(before) << "V|S|0|<null>|SYSDBA|8|0");
    }

    // Rolled back, the transaction ends for real: the next read sees what
    // another attachment committed meanwhile.
    void aRollbackEndsTheTransaction()
    {
        if (InChild())
            QSKIP("the root run's");
        Open();
        QCOMPARE(session.RunChange({{QStringLiteral("GRANT SELECT ON \"V\" TO USER \"KS_ADA\"")}},
                                   [](const Exception &) {}),
                 1);
        QVERIFY(!OwnLines(session.ReadRecords(Boss)).contains(QStringLiteral("V|S|0|<null>|SYSDBA|8|0")));
        Connection(dbPath).Exec(QStringLiteral("grant select on V to user KS_BOSS"));
        session.Rollback();
        QVERIFY(!session.ChangesPending());
        QVERIFY(OwnLines(session.ReadRecords(Boss)).contains(QStringLiteral("V|S|0|<null>|SYSDBA|8|0")));
        QVERIFY(!OwnLines(session.ReadRecords(Ada)).contains(QStringLiteral("V|S|0|<null>|SYSDBA|8|0")));
    }

    // Cut from outside, the attachment is told as lost, not refused: the
    // change ends, nothing stays pending and the session is detached.
    void aLostAttachmentIsToldApartFromARefusal()
    {
        if (InChild())
            QSKIP("the root run's");
        Open();
        QCOMPARE(session.RunChange({{QStringLiteral("GRANT SELECT ON \"V\" TO USER \"KS_ADA\"")}},
                                   [](const Exception &) {}),
                 1);
        CutOtherAttachments(dbPath);
        QList<bool> lost;
        const int taken = session.RunChange({{QStringLiteral("GRANT INSERT ON \"T\" TO USER \"KS_ADA\"")},
                                             {QStringLiteral("GRANT UPDATE ON \"T\" TO USER \"KS_ADA\"")}},
                                            [&lost](const Exception &e) {
                                                const auto *ib = dynamic_cast<const EIBError *>(&e);
                                                lost << (ib && ib->ConnectionLost);
                                            });
        QCOMPARE(taken, 0);
        QCOMPARE(lost, QList<bool>{true}); // told once; the second group never ran
        QVERIFY(!session.Connected());
        QVERIFY(!session.ChangesPending());
        QVERIFY(session.UndoSteps().empty());
        QVERIFY(!PrivilegeRecords(dbPath, Ada).contains(QStringLiteral("V|S|0|<null>|SYSDBA|8|0")));
    }

    // The report's reading stops when its progress says so.
    void aCancelledReportReadStops()
    {
        if (InChild())
            QSKIP("the root run's");
        Connection c(dbPath);
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < 300) do begin "
                              "execute statement 'grant select on T to user KS_U' || i; i = i + 1; end end"));
        Open();
        std::vector<TReportRecord> records;
        int told = 0;
        QVERIFY(!session.ReadReport(records, [&told](int count) {
            told = count;
            return false;
        }));
        QCOMPARE(told, 256);
        // Its own transaction ended: the window's is untouched and reads on.
        QVERIFY(!session.ReadRecords(Ada).empty());
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
