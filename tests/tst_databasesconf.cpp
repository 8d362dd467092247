// databases.conf read as the private server reads it: the server's own
// limits (how deep includes go, circles, missing files, a name given twice)
// checked against what the server says of the same files, and a reading that
// no file can make hang or grow without end.
#include "ServerFixtures.h"
#include "databases/DatabasesConf.h"
#include "databases/KnownDatabases.h"
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fbtest;
using Files = QList<QPair<QString, QString>>; // path under the server's folder, text
Q_DECLARE_METATYPE(Files)

class DatabasesConfTest : public QObject {
    Q_OBJECT
    QString folder, conf, database;
    QStringList written;
    int stamp = 0;

    // Writes the files, each newer than any before, so the server reads them anew.
    void Write(const Files &files)
    {
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600 + ++stamp);
        for (const auto &[name, text] : files) {
            const QString path = folder + '/' + name;
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
            file.write(QString(text).replace(QLatin1String("$DB"), database).toUtf8());
            file.close();
            file.open(QIODevice::ReadWrite);
            file.setFileTime(when, QFileDevice::FileModificationTime);
            written << path;
        }
    }
    // What the server answers to a connection through the alias zz.
    QString ServerSays()
    {
        int code = 0;
        return QString::fromUtf8(RunIsqlScript(QStringLiteral("zz"), "select 'opened' from rdb$database;\n", &code));
    }
    static QStringList Aliases(const std::vector<TDatabaseAlias> &aliases)
    {
        QStringList names;
        for (const TDatabaseAlias &a : aliases)
            names << a.Alias;
        return names;
    }
    // Includes one inside another, `depth` deep, the last file holding the alias "deep".
    static Files Chain(int depth)
    {
        Files files{{"databases.conf", "zz = $DB\ninclude kc/c1.conf\n"}};
        for (int i = 1; i <= depth; ++i)
            files << qMakePair(QStringLiteral("kc/c%1.conf").arg(i),
                               i < depth ? QStringLiteral("include c%1.conf\n").arg(i + 1) : QStringLiteral("deep = $DB\n"));
        return files;
    }

private slots:
    void initTestCase()
    {
        folder = QString::fromLocal8Bit(qgetenv("FIREBIRD"));
        conf = folder + QStringLiteral("/databases.conf");
        database = CreateDatabase(QStringLiteral("conf.fdb"), {});
    }
    // The server refuses every connection while its file is refused: none is left behind.
    void cleanup()
    {
        for (const QString &path : written)
            QFile::remove(path);
        written.clear();
        QDir(folder + QStringLiteral("/kc")).removeRecursively();
        QFile::remove(conf);
    }

    void readAsTheServerReadsIt_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("server");   // the server's own words when it refuses the file
        QTest::addColumn<QStringList>("aliases"); // else the aliases read
        QTest::newRow("includes 64 deep") << Chain(64) << QString() << QStringList{"zz", "deep"};
        QTest::newRow("includes 65 deep") << Chain(65) << "Include depth too big" << QStringList();
        Files nine{{"databases.conf", "zz = $DB\ninclude kc/*.conf\n"}};
        for (int i = 1; i <= 9; ++i)
            nine << qMakePair(QStringLiteral("kc/f%1.conf").arg(i), QStringLiteral("a%1 = $DB\ninclude *.conf\n").arg(i));
        QTest::newRow("nine files each including all") << nine << "Include depth too big" << QStringList();
        QTest::newRow("the file includes itself")
            << Files{{"databases.conf", "zz = $DB\ninclude databases.conf\n"}} << "Include depth too big" << QStringList();
        QString self = QStringLiteral("zz = $DB\n");
        for (int i = 0; i < 10; ++i)
            self += QStringLiteral("include ./databases.conf\n");
        QTest::newRow("ten lines including ./ itself")
            << Files{{"databases.conf", self}} << "File to include not found" << QStringList();
        QTest::newRow("an included file that is missing")
            << Files{{"databases.conf", "zz = $DB\ninclude kc/none.conf\n"}} << "File to include not found" << QStringList();
        QTest::newRow("a file of aliases included twice")
            << Files{{"databases.conf", "zz = $DB\ninclude kc/a.conf\ninclude kc/a.conf\n"}, {"kc/a.conf", "aa = $DB\n"}}
            << "Server misconfigured" << QStringList();
        QTest::newRow("a file without aliases included twice")
            << Files{{"databases.conf", "zz = $DB\ninclude kc/e.conf\ninclude kc/e.conf\n"}, {"kc/e.conf", "# none\n"}}
            << QString() << QStringList{"zz"};
        QTest::newRow("a pattern that matches nothing")
            << Files{{"databases.conf", "zz = $DB\ninclude kc/none*.conf\n"}} << QString() << QStringList{"zz"};
        QTest::newRow("a pattern in a folder's name")
            << Files{{"databases.conf", "zz = $DB\ninclude k?/sub*/s.conf\n"}, {"kc/sub1/s.conf", "ss = $DB\n"}}
            << QString() << QStringList{"zz", "ss"};
        QTest::newRow("an unknown macro")
            << Files{{"databases.conf", "zz = $DB\nuu = $(nothing)/u.fdb\n"}} << "illegal line" << QStringList();
        QTest::newRow("a quote left open")
            << Files{{"databases.conf", "zz = $DB\nq = \"/q.fdb\n"}} << "illegal line" << QStringList();
        QTest::newRow("a block left open")
            << Files{{"databases.conf", "zz = $DB {\n  DefaultDbCachePages = 50\n"}} << "missed closing bracket"
            << QStringList();
        QTest::newRow("a line without =") << Files{{"databases.conf", "zz = $DB\nnot an alias\n"}} << QString()
                                          << QStringList{"zz"};        QTest::newRow("a block on the alias's line")
            << Files{{"databases.conf", "zz = $DB { DefaultDbCachePages = 100 }\n"}} << "illegal line" << QStringList();
        QTest::newRow("a block on a line of its own")
            << Files{{"databases.conf", "zz = $DB\n{ DefaultDbCachePages = 100 }\n"}} << "illegal line" << QStringList();
        QTest::newRow("a block opened on the alias's line") << Files{{"databases.conf", "zz = $DB {\n  DefaultDbCachePages = 100\n}\n"}}
                                                            << QString() << QStringList{"zz"};
    }
    void readAsTheServerReadsIt()
    {
        QFETCH(Files, files);
        QFETCH(QString, server);
        QFETCH(QStringList, aliases);
        Write(files);
        const QString said = ServerSays();
        QStringList notes;
        const std::vector<TDatabaseAlias> read = TDatabasesConf().Read(conf, &notes);
        if (server.isEmpty()) {
            QVERIFY2(said.contains(QLatin1String("opened")), qPrintable(said));
            QCOMPARE(Aliases(read), aliases);
            QVERIFY2(!notes.join('\n').contains(QStringLiteral("serwer odrzuca")), qPrintable(notes.join('\n')));
        } else {
            QVERIFY2(said.contains(server), qPrintable(said));
            QCOMPARE(Aliases(read), QStringList());
            // Said once, in the server's words.
            QCOMPARE(notes.size(), 1);
            QVERIFY2(notes[0].contains(server) && notes[0].contains(QStringLiteral("serwer odrzuca")), qPrintable(notes[0]));
        }
    }

    // A link to the file itself: read from its own folder it is a circle; from
    // another folder its includes name other files, as the server finds them.
    void aLinkToItself_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("server");
        QTest::newRow("beside it") << "link.conf" << "Include depth too big";
        QTest::newRow("in another folder") << "kc/link.conf" << "File to include not found";
    }
    void aLinkToItself()
    {
        QFETCH(QString, link);
        QFETCH(QString, server);
        Write({{"databases.conf", "zz = $DB\ninclude " + link + "\n"}, {"kc/keep", ""}});
        QVERIFY(QFile::link(conf, folder + '/' + link));
        written << folder + '/' + link;
        const QString said = ServerSays();
        QVERIFY2(said.contains(server), qPrintable(said));
        QStringList notes;
        QCOMPARE(Aliases(TDatabasesConf().Read(conf, &notes)), QStringList());
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(server), qPrintable(notes[0]));
    }

    // A FIFO named by an include, or matched by its pattern, is passed over
    // with a note, never waited on.
    void aFifoIsNeverWaitedFor_data()
    {
        QTest::addColumn<QString>("include");
        QTest::newRow("named") << "kc/pipe.conf";
        QTest::newRow("matched by a pattern") << "kc/*.conf";
    }
    void aFifoIsNeverWaitedFor()
    {
        QFETCH(QString, include);
        Write({{"databases.conf", "zz = $DB\ninclude " + include + "\n"}, {"kc/b.conf", "bb = $DB\n"}});
        const QString pipe = folder + QStringLiteral("/kc/pipe.conf");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        written << pipe;
        QStringList notes;
        std::vector<TDatabaseAlias> read;
        std::unique_ptr<QThread> reading(QThread::create([&] { read = TDatabasesConf().Read(conf, &notes); }));
        reading->start();
        const bool ended = reading->wait(QDeadlineTimer(30000));
        if (!ended) {
            // Free the blocked reader before failing.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            reading->wait();
        }
        QVERIFY2(ended, "the reading waited on the FIFO");
        QCOMPARE(Aliases(read), include.contains('*') ? (QStringList{"zz", "bb"}) : QStringList{"zz"});
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QStringLiteral("pipe.conf")) && notes[0].contains(QStringLiteral("nie jest zwykły plik")),
                 qPrintable(notes[0]));
    }

    // Includes that fan out without an error the server would see: the reading
    // stops at its own bound and says so once.
    void theReadingIsBounded()
    {
        Files files{{"databases.conf", "zz = $DB\ninclude kc/l1/*.conf\n"}};
        for (int level = 1; level <= 3; ++level)
            for (int i = 1; i <= 8; ++i)
                files << qMakePair(QStringLiteral("kc/l%1/f%2.conf").arg(level).arg(i),
                                   level < 3 ? QStringLiteral("include ../l%1/*.conf\n").arg(level + 1) : QStringLiteral("# end\n"));
        Write(files);
        QVERIFY(ServerSays().contains(QLatin1String("opened")));
        QStringList notes;
        QCOMPARE(Aliases(TDatabasesConf().Read(conf, &notes)), QStringList{"zz"});
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QString::number(TDatabasesConf::MaxFiles)), qPrintable(notes[0]));
    }

    // Every include with a wildcard walks folders, even one that matches
    // nothing (which the server passes over): the walks are bounded too.
    void theWalksAreBounded()
    {
        QString text = QStringLiteral("zz = $DB\n");
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("include kc/*/n%1*.conf\n").arg(i);
        Files files{{"databases.conf", text}, {"kc/a/keep.txt", "x\n"}, {"kc/b/keep.txt", "x\n"}};
        Write(files);
        QVERIFY(ServerSays().contains(QLatin1String("opened")));
        QStringList notes;
        QCOMPARE(Aliases(TDatabasesConf().Read(conf, &notes)), QStringList{"zz"});
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes[0].contains(QStringLiteral("więcej niż %1 dołączeń z * lub ?").arg(TDatabasesConf::MaxPatterns)),
                 qPrintable(notes[0]));
    }

    // The known databases at login: the nine files give one note and no
    // alias, whatever else the list holds.
    void theKnownDatabasesSayTheRefusalOnce()
    {
        Files nine{{"databases.conf", "zz = $DB\ninclude kc/*.conf\n"}};
        for (int i = 1; i <= 9; ++i)
            nine << qMakePair(QStringLiteral("kc/f%1.conf").arg(i), QStringLiteral("a%1 = $DB\ninclude *.conf\n").arg(i));
        Write(nine);
        TKnownDatabases known;
        known.Load();
        for (const TKnownDatabase &entry : known.Entries())
            QVERIFY2(entry.Source != TKnownDatabase::TSource::Alias, qPrintable(entry.Label()));
        QCOMPARE(known.Notes().size(), 1);
        QVERIFY2(known.Notes()[0].contains(QLatin1String("Include depth too big")), qPrintable(known.Notes()[0]));
    }
};

QTEST_GUILESS_MAIN(DatabasesConfTest)
#include "tst_databasesconf.moc"
