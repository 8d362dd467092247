// The layer over the client library, against the private server.
#include "ServerFixtures.h"
#include "WidgetDrivers.h"
#include "server/Errors.h"
#include <QCoreApplication>

using namespace fbtest;

// Exercises the service, database, transaction and query classes directly, without a window,
// against a running server. Each test builds its own objects, and what they did is mostly checked
// through a second attachment or a login, so a state that exists only inside the object under test
// does not pass. The tests share one small database and the server's accounts, and those that add
// accounts or grants remove them again.
class ServerLayerTest : public QObject {
    Q_OBJECT
    QString dbPath;

private slots:
    void initTestCase()
    {
        // The char(5) column is there for its padding: 'ab' and 'xyz' are stored filled up with
        // blanks, which the parameter test relies on.
        dbPath = CreateDatabase(QStringLiteral("layer.fdb"),
                                {QStringLiteral("create table T1 (A integer, B char(5))"),
                                 QStringLiteral("create table T2 (A integer)"),
                                 QStringLiteral("insert into T1 values (1, 'ab')"),
                                 QStringLiteral("insert into T1 values (2, 'xyz')")});
        CreateUser(QStringLiteral("KL_GRANTEE"), QStringLiteral("pw"));
    }
    void cleanupTestCase() { DropUserIfExists(QStringLiteral("KL_GRANTEE")); }

    void attachAndDetach()
    {
        TIBSecurityService s;
        QVERIFY(!s.Active());
        s.Params = SysdbaParams();
        s.Attach();
        QVERIFY(s.Active());
        s.Detach();
        QVERIFY(!s.Active());
    }

    void wrongPasswordIsRefusedWithTheServersMessage()
    {
        TIBSecurityService s;
        s.Params = QStringList{QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=wrong")};
        try {
            s.Attach();
            // QFAIL records the failure and returns from the test; it throws nothing, so the
            // handler below sees only what Attach throws.
            QFAIL("attach with a wrong password succeeded");
        } catch (const EIBError &e) {
            QVERIFY2(e.Message.contains(QStringLiteral("password"), Qt::CaseInsensitive), qPrintable(e.Message));
        }
        QVERIFY(!s.Active());
    }

    void refusedRequestKeepsAnAnsweringAttachment()
    {
        auto s = AttachService();
        // At once after the refusal, again and again: the server may still be
        // ending the refused request when the next one comes.
        for (int i = 0; i < 10; ++i) {
            // The name is well formed, so the request passes the layer's own check and the refusal
            // comes from the server. The name and the field are set anew for each round.
            s->UserName = QStringLiteral("KL_NO_SUCH_USER");
            s->SetFirstName(QStringLiteral("x"));
            QVERIFY_THROWS_EXCEPTION(EIBError, s->ModifyUser());
            // The server refused one request and still serves the attachment.
            QVERIFY(s->Active());
            // Active() only reports what the object believes. A listing that comes back with users
            // shows that the attachment still answers.
            s->DisplayUsers();
            QVERIFY(s->UserInfoCount() > 0);
        }
    }

    void namesRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("request");
        // Each row is a name and the request it is tried with. An empty name and one with a blank
        // are tried on all three requests, PUBLIC only on adding, in three spellings because the
        // refusal must not depend on case.
        QTest::newRow("empty add") << QString() << "add";
        QTest::newRow("inner space add") << QStringLiteral("KL A") << "add";
        QTest::newRow("leading space add") << QStringLiteral(" KLA") << "add";
        QTest::newRow("empty delete") << QString() << "delete";
        QTest::newRow("empty modify") << QString() << "modify";
        // The service manager would act on "SYSDBA", the part before the blank.
        QTest::newRow("blank modify") << QStringLiteral("SYSDBA X") << "modify";
        QTest::newRow("blank delete") << QStringLiteral("SYSDBA X") << "delete";
        // A grant to PUBLIC is a grant to every account.
        QTest::newRow("PUBLIC add") << QStringLiteral("PUBLIC") << "add";
        QTest::newRow("public add") << QStringLiteral("public") << "add";
        QTest::newRow("Public add") << QStringLiteral("Public") << "add";
    }
    void namesRefusedBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(QString, request);
        const QStringList before = ListUserNames();
        auto s = AttachService();
        s->UserName = name;
        s->SetPassword(QStringLiteral("pw"));
        // The password and the first name are bait: had "SYSDBA X" been sent and cut at the blank,
        // SYSDBA would now have the password "pw" and the first name "Changed". The login and the
        // name check at the end look for just that.
        s->SetFirstName(QStringLiteral("Changed"));
        if (request == QLatin1String("add"))
            QVERIFY_THROWS_EXCEPTION(EIBError, s->AddUser());
        else if (request == QLatin1String("modify"))
            QVERIFY_THROWS_EXCEPTION(EIBError, s->ModifyUser());
        else
            QVERIFY_THROWS_EXCEPTION(EIBError, s->DeleteUser());
        // Unlike a refusal by the server, this one happens before anything is sent, so the
        // attachment cannot have been disturbed.
        QVERIFY2(s->Active(), "nothing was sent, so the attachment stays");
        QCOMPARE(ListUserNames(), before);
        QVERIFY(CanLogIn(QStringLiteral("SYSDBA"), SysdbaPassword()));
        QCOMPARE(FindUser(ListUsers(), QStringLiteral("SYSDBA"))->FirstName, QString());
    }

    void addModifyDelete()
    {
        const QString name = QStringLiteral("KL_ADD");
        DropUserIfExists(name);
        auto s = AttachService();
        // Given in lower case and looked up as KL_ADD below, so the test also covers the change to
        // upper case.
        s->UserName = QStringLiteral("kl_add");
        // The three names use Polish letters, so a wrong encoding on the way in or out shows in
        // the comparison.
        s->SetFirstName(QStringLiteral("Zażółć"));
        s->SetMiddleName(QStringLiteral("Gęślą"));
        s->SetLastName(QStringLiteral("Jaźń"));
        s->SetUserID(0);
        s->SetGroupID(0);
        s->SetPassword(QStringLiteral("first"));
        s->AddUser();
        QVERIFY(s->Active());
        QVERIFY(s->UserName.isEmpty()); // cleared after the request

        auto users = ListUsers();
        // FindUser returns a pointer, so the list is kept in a variable that outlives it. After
        // each new listing the user has to be looked up again, as the old pointer no longer holds.
        const TUserInfo *u = FindUser(users, name);
        QVERIFY(u);
        QCOMPARE(u->FirstName, QStringLiteral("Zażółć"));
        QCOMPARE(u->MiddleName, QStringLiteral("Gęślą"));
        QCOMPARE(u->LastName, QStringLiteral("Jaźń"));
        QCOMPARE(u->UserID, 0);
        QCOMPARE(u->GroupID, 0);
        QVERIFY(CanLogIn(name, QStringLiteral("first")));

        // An empty password is not sent: the stored one stays. A name set
        // empty is sent and clears the stored one; a name not set stays.
        s->UserName = name;
        s->SetFirstName(QStringLiteral("Nowe"));
        s->SetMiddleName(QString());
        s->SetUserID(0);
        s->SetGroupID(0);
        s->SetPassword(QString());
        s->ModifyUser();
        users = ListUsers();
        u = FindUser(users, name);
        QVERIFY(u);
        QCOMPARE(u->FirstName, QStringLiteral("Nowe"));
        QCOMPARE(u->MiddleName, QString());
        QCOMPARE(u->LastName, QStringLiteral("Jaźń"));
        QVERIFY(CanLogIn(name, QStringLiteral("first")));

        // A property set for one request does not leak into the next.
        s->UserName = name;
        s->SetPassword(QStringLiteral("second"));
        s->ModifyUser();
        QVERIFY(CanLogIn(name, QStringLiteral("second")));
        s->UserName = name;
        s->SetLastName(QStringLiteral("Inne"));
        s->ModifyUser();
        QVERIFY(CanLogIn(name, QStringLiteral("second")));
        users = ListUsers();
        QCOMPARE(FindUser(users, name)->FirstName, QStringLiteral("Nowe"));

        s->UserName = name;
        s->DeleteUser();
        QVERIFY(!ListUserNames().contains(name));
        QVERIFY(s->Active());
    }

    void longListingArrivesWholeAndInOrder()
    {
        Connection c(dbPath);
        const int extra = 3000;
        // The number is padded to five digits, so i = 7 makes KL_MANY_00007. The doubled quotes
        // are needed because the inner statement is itself a quoted text; the first name carries a
        // letter of two bytes in UTF-8.
        c.Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'create user KL_MANY_' || lpad(i, 5, '0') || ' password ''x'' "
                              "firstname ''Imię_' || i || ''''; i = i + 1; end end")
                   .arg(extra));
        // A fresh attachment: the server has been seen to fail reading SEC$USERS
        // in the attachment that just created the accounts.
        const QStringList expected = Connection(dbPath).Column(QStringLiteral("select SEC$USER_NAME from SEC$USERS"));
        QStringList listed;
        {
            // The inner block ends this attachment before the accounts are dropped.
            auto service = AttachService();
            service->DisplayUsers();
            for (int i = 0; i < service->UserInfoCount(); ++i)
                listed << service->UserInfo(i).UserName;
        }
        // The accounts are dropped before the first check, since a failing one would return and
        // leave 3000 of them on the server.
        Connection(dbPath).Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                              "execute statement 'drop user KL_MANY_' || lpad(i, 5, '0'); i = i + 1; end end")
                   .arg(extra));
        // The accounts just made and at least SYSDBA. It guards the expected list: had that come
        // back short, a listing cut at the same place would pass.
        QVERIFY(expected.size() >= extra + 1);
        QCOMPARE(listed.size(), expected.size());
        QCOMPARE(listed, expected);
        QCOMPARE(ListUserNames().filter(QStringLiteral("KL_MANY_")).size(), 0);
    }

    void queryWithNamedParameterAndPaddedText()
    {
        Connection conn(dbPath);
        TIBDatabase &db = conn.db;
        TIBTransaction tr(&db);
        QVERIFY(db.Connected());
        // Connection has already opened the database, and parameters may only be set while it is
        // closed.
        QVERIFY_THROWS_EXCEPTION(EIBError, db.SetParams(SysdbaParams()));
        TIBQuery q(&db, &tr);
        // The parameter appears as :Value and :VALUE and is set once as "value": names are matched
        // without regard to case, and one value fills both places.
        q.SQL = QStringList{QStringLiteral("select A, B from T1"), QStringLiteral("where B = :Value or trim(B) = :VALUE"),
                            QStringLiteral("order by A")};
        q.ParamByName(QStringLiteral("value")).SetAsString(QStringLiteral("xyz"));
        // Setting a parameter touches no server state. It is Open that starts the transaction when
        // none is running.
        QVERIFY(!tr.InTransaction());
        q.Open();
        QVERIFY(tr.InTransaction());
        QVERIFY(!q.Eof());
        QCOMPARE(q.RecNo(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("a")).AsString(), QStringLiteral("2"));
        // TrimPadding is not set here, so the char(5) value keeps its blanks: 'xyz' comes back as
        // 'xyz' and two blanks.
        QCOMPARE(q.FieldByName(QStringLiteral("B")).AsString().left(5), QStringLiteral("xyz  "));
        q.Next();
        QVERIFY(q.Eof());
        q.Close();

        q.SQL = QStringList{QStringLiteral("select A from T1 order by A")};
        q.Open();
        // Reads all records ahead, so the count is 2 before the first step. The position stays on
        // the first record, which is why the loop still begins at number 1.
        q.FetchAll();
        QCOMPARE(q.RecordCount(), 2);
        QStringList values;
        while (!q.Eof()) {
            values << QString::number(q.RecNo()) + '=' + q.Fields(0).AsString();
            q.Next();
        }
        QCOMPARE(values, (QStringList{"1=1", "2=2"}));
        QVERIFY_THROWS_EXCEPTION(EIBError, q.ParamByName(QStringLiteral("nothing")));
    }

    // A database, its transaction and a query with an open cursor may go in
    // any order; what is left refuses to work instead of touching freed
    // objects (the sanitizer build would catch a dangling pointer).
    void anyDestructionOrder_data()
    {
        QTest::addColumn<QString>("order");
        // The six orders of D (database), T (transaction) and Q (query) are all there are.
        for (const char *order : {"DTQ", "DQT", "TDQ", "TQD", "QDT", "QTD"})
            QTest::newRow(order) << QString::fromLatin1(order);
    }
    void anyDestructionOrder()
    {
        QFETCH(QString, order);
        auto db = std::make_unique<TIBDatabase>();
        auto tr = std::make_unique<TIBTransaction>(db.get());
        auto q = std::make_unique<TIBQuery>(db.get(), tr.get());
        db->DatabaseName = QStringLiteral("localhost:") + dbPath;
        db->SetParams(SysdbaParams());
        db->Open();
        q->SQL = QStringList{QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS")};
        q->Open();
        // The cursor has to be open and not yet at its end, or the destructors would meet nothing
        // live to release.
        QVERIFY(tr->InTransaction() && !q->Eof());
        for (const QChar which : order) {
            // What is left is tested after each step, and the null checks are there because a
            // partner may have gone before. In TDQ the transaction goes first and the query
            // refuses to open; then the database goes with no transaction left to ask; the query
            // is last and finds neither.
            if (which == 'D') {
                db.reset();
                if (tr)
                    QVERIFY(!tr->InTransaction());
                if (tr)
                    QVERIFY_THROWS_EXCEPTION(EIBError, tr->StartTransaction());
            } else if (which == 'T') {
                tr.reset();
                if (q)
                    QVERIFY_THROWS_EXCEPTION(EIBError, q->Open());
            } else {
                q.reset();
                if (db)
                    QVERIFY(db->Connected());
            }
        }
    }

    // Read forward record by record (records not kept) or after FetchAll
    // (kept): the same values, record numbers and count.
    void forwardReadingMatchesFetchAll()
    {
        TIBDatabase db;
        TIBTransaction tr(&db);
        TIBQuery q(&db, &tr);
        db.DatabaseName = QStringLiteral("localhost:") + dbPath;
        db.SetParams(SysdbaParams());
        db.Open();
        // Ordered by the second column, the relation's number, so that both readings get the
        // records in the same sequence.
        q.SQL = QStringList{QStringLiteral("select RDB$RELATION_NAME, RDB$RELATION_ID from RDB$RELATIONS order by 2")};
        auto read = [&](bool fetchAll) {
            // In the first call nothing is open yet, so Close also has to work on a query that was
            // never opened.
            q.Close();
            q.Open();
            if (fetchAll)
                q.FetchAll();
            QStringList seen;
            while (!q.Eof()) {
                seen << QString::number(q.RecNo()) + ':' + q.Fields(1).AsString() + ':' +
                            WithoutTrailingBlanks(q.Fields(0).AsString());
                q.Next();
            }
            // Asked only after the last record, because in plain forward reading the count is
            // complete only then.
            seen << QStringLiteral("count %1").arg(q.RecordCount());
            return seen;
        };
        const QStringList forward = read(false), kept = read(true);
        // Two empty readings would be equal too, so a minimum is required first.
        QVERIFY(forward.size() > 10);
        QCOMPARE(forward, kept);
        QCOMPARE(forward.first().section(':', 0, 0), QStringLiteral("1"));
        // The list has one entry more than there are records, the count itself: 50 records would
        // give 51 entries and "count 50".
        QCOMPARE(forward.last(), QStringLiteral("count %1").arg(forward.size() - 1));
    }

    // One-character texts and one-digit numbers (shared, never made anew)
    // read as every other value does, and a text taken and changed by its
    // reader changes nothing the query gives later.
    void shortTextsAndSmallNumbers()
    {
        Connection conn(dbPath);
        TIBTransaction tr(&conn.db);
        TIBQuery q(&conn.db, &tr);
        // Removes the padding of char values only. In the last row a single blank reads as an
        // empty text from char(6) but stays a blank from varchar(6), which gives the expected "|
        // |9".
        q.TrimPadding = true;
        q.SQL = QStringList{QStringLiteral(
            "select cast(T as char(6)), cast(T as varchar(6)), N, cast(N as numeric(5, 2)), -N, N + 10 from ("
            "select 'S' as T, 7 as N from RDB$DATABASE union all select 'ż', 0 from RDB$DATABASE "
            "union all select 'S', 7 from RDB$DATABASE union all select ' ', 9 from RDB$DATABASE)")};
        q.Open();
        QStringList rows;
        while (!q.Eof()) {
            QString first = q.Fields(0).AsString();
            rows << first + '|' + q.Fields(1).AsString() + '|' + q.Fields(2).AsString() + '|' +
                        q.Fields(3).AsString() + '|' + q.Fields(4).AsString() + '|' + q.Fields(5).AsString();
            // Changes the reader's copy on purpose. The third record has the same values as the
            // first, so if the text were shared without being copied on change, that row would
            // start with "S!".
            first += QStringLiteral("!");
            q.Next();
        }
        QCOMPARE(rows, (QStringList{"S|S|7|7.00|-7|17", QString::fromUtf8("ż|ż|0|0.00|0|10"), "S|S|7|7.00|-7|17",
                                    "| |9|9.00|-9|19"}));
    }

    void transactionVisibility()
    {
        Connection conn(dbPath);
        TIBDatabase &db = conn.db;
        TIBTransaction tr(&db);
        TIBQuery exec(&db, &tr), look(&db, &tr);
        look.SQL = QStringList{QStringLiteral("select trim(RDB$RELATION_NAME) || ':' || trim(RDB$PRIVILEGE) from "
                                              "RDB$USER_PRIVILEGES where RDB$USER = :u order by 1")};
        // Closes and reopens the query each time, so it reads the current state inside the
        // transaction under test, uncommitted grants included.
        auto mine = [&] {
            look.Close();
            look.ParamByName(QStringLiteral("u")).SetAsString(QStringLiteral("KL_GRANTEE"));
            look.Open();
            QStringList out;
            for (; !look.Eof(); look.Next())
                out << look.Fields(0).AsString();
            return out;
        };
        // A second connection sees only what has been committed. Comparing `theirs` with `mine` is
        // how the test tells a pending change from a lasting one.
        Connection other(dbPath);
        auto theirs = [&] {
            return other.Column(QStringLiteral("select trim(RDB$RELATION_NAME) || ':' || trim(RDB$PRIVILEGE) from "
                                               "RDB$USER_PRIVILEGES where RDB$USER = :p order by 1"),
                                QStringLiteral("KL_GRANTEE"));
        };
        const QStringList none;
        QCOMPARE(mine(), none);

        exec.SQL = QStringList{QStringLiteral("GRANT SELECT ON T1 TO KL_GRANTEE")};
        exec.ExecSQL();
        QCOMPARE(mine(), QStringList{"T1:S"});
        QCOMPARE(theirs(), none);

        // A failing statement leaves the earlier one in place.
        exec.SQL = QStringList{QStringLiteral("GRANT SELECT ON NO_SUCH_TABLE TO KL_GRANTEE")};
        QVERIFY_THROWS_EXCEPTION(EIBError, exec.ExecSQL());
        QCOMPARE(mine(), QStringList{"T1:S"});

        // The retaining form commits but keeps the transaction going, so the open query needs no
        // new one. From here on the other connection sees the grant too.
        tr.CommitRetaining();
        QCOMPARE(theirs(), QStringList{"T1:S"});
        QCOMPARE(mine(), QStringList{"T1:S"}); // the query still works after commit

        exec.SQL = QStringList{QStringLiteral("GRANT INSERT ON T2 TO KL_GRANTEE")};
        exec.ExecSQL();
        QCOMPARE(mine(), (QStringList{"T1:S", "T2:I"}));
        // Undoes only what came after the last commit: the grant on T2 goes, the one on T1 stays.
        tr.RollbackRetaining();
        QCOMPARE(mine(), QStringList{"T1:S"});

        // Close rolls back what is still open.
        exec.SQL = QStringList{QStringLiteral("REVOKE SELECT ON T1 FROM KL_GRANTEE")};
        exec.ExecSQL();
        QCOMPARE(mine(), none);
        // The revoke is still pending here and has been seen by `mine` only. Closing the database
        // must drop it, so the other connection still finds the grant on T1.
        db.Close();
        QVERIFY(!db.Connected());
        QVERIFY(!tr.InTransaction());
        QCOMPARE(theirs(), QStringList{"T1:S"});
        // Removes the one grant that was really committed, so nothing is left for KL_GRANTEE.
        other.Exec(QStringLiteral("REVOKE SELECT ON T1 FROM KL_GRANTEE"));
    }

    void openFailuresCarryTheServersMessage()
    {
        TIBDatabase db;
        db.DatabaseName = QStringLiteral("localhost:") + DatabaseDir() + QStringLiteral("/missing.fdb");
        db.SetParams(SysdbaParams());
        try {
            db.Open();
            QFAIL("opened a missing file");
        } catch (const EIBError &e) {
            // Only asks that there is a text, because its wording is the server's.
            QVERIFY2(!e.Message.isEmpty(), "empty message");
        }
        QVERIFY(!db.Connected());
    }
};

// Runs with a plain QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ServerLayerTest)
#include "tst_serverlayer.moc"
