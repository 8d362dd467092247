// What the main window asks before an account goes or comes, and what each
// answer runs, from the rules alone: the account's user manager, its
// namesakes, its flags and what the known databases hold.
#include "accounts/AccountLifeRules.h"
#include <QtTest>

namespace {

// The defaults give an active Srp account, so a row spells out the user manager or the flag just
// where its answer depends on them; first name, tags and the rest keep what TAccount starts with.
TAccount Account(const QString &name, const QString &plugin = QStringLiteral("Srp"), bool active = true)
{
    TAccount a;
    a.UserName = name;
    a.Plugin = plugin;
    a.Active = active;
    return a;
}

// A reading in which the name holds a SELECT in `database`, or nothing.
TFootprintReading Holding(const QString &database, const QString &name)
{
    TFootprintReading reading;
    TAccountFootprint f;
    f.Database = database;
    // An empty name is stored here too, so a footprint that holds nothing also names nobody;
    // Mapped has to put the name back.
    f.Account = name;
    // Opened is set even when nothing is held: the reading then means a database that was looked
    // into and found empty, which the rules tell apart from one that did not open.
    f.Opened = true;
    if (!name.isEmpty())
        f.Held.push_back({QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("0"), name, GranteeUser,
                          QStringLiteral("SYSDBA"), QString(), TRecordSource::Own, ObjectRelation});
    reading.Footprints.push_back(f);
    return reading;
}

// A reading in which `database` holds no record of `name`, only `mappings`.
TFootprintReading Mapped(const QString &database, const QString &name, const std::vector<TMapping> &mappings)
{
    // The empty name keeps Holding from adding its SELECT record, so whatever the question then
    // says of g1 comes from the mappings alone.
    TFootprintReading reading = Holding(database, QString());
    reading.Footprints[0].Account = name;
    reading.Footprints[0].Mappings = mappings;
    return reading;
}
// The braces fill TMapping by position and most of its fields are strings, so two of them swapped
// would still compile. Parameters are the fields the rows vary: name, scope, who logs in and what
// that login becomes. The others are the same in all rows.
TMapping Mapping(const QString &mapping, bool global, const QString &from, int toType, const QString &to)
{
    return {mapping, global, QStringLiteral("P"), QStringLiteral("SRP"), QString(), QStringLiteral("USER"), from, toType, to};
}

using TAnswers = QList<int>;
// Puts the question's answers into a list that QCOMPARE can compare and print. The order is fixed
// as CleanUp, AccountOnly, Block, so the expected lists in the tables must be written in that
// order. Cancel is not asked about.
TAnswers Offered(const TLifeQuestion &q)
{
    TAnswers offered;
    for (TLifeAnswer a : {TLifeAnswer::CleanUp, TLifeAnswer::AccountOnly, TLifeAnswer::Block})
        if (q.Offers(a))
            offered << static_cast<int>(a);
    return offered;
}

// The enumerators as int, the element type of TAnswers and the type of the plan table's answer
// column, so that rows can name them bare.
const int CleanUp = static_cast<int>(TLifeAnswer::CleanUp), AccountOnly = static_cast<int>(TLifeAnswer::AccountOnly),
          Block = static_cast<int>(TLifeAnswer::Block);

} // namespace

// QTest keeps table cells by their meta-type, so these types must be declared before addColumn and
// QFETCH use them, and at global scope, because the macro does not work inside a namespace.
Q_DECLARE_METATYPE(TAccount)
Q_DECLARE_METATYPE(std::vector<TAccount>)
Q_DECLARE_METATYPE(TFootprintReading)

class AccountLifeRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Which answers the delete question offers, and what it says, for the
    // account and what the known databases hold.
    void theDeleteQuestion_data()
    {
        QTest::addColumn<TAccount>("account");
        QTest::addColumn<std::vector<TAccount>>("list");
        // True stands for a list read from the account database, false for one from the service
        // manager. It decides whether blocking can be offered at all.
        QTest::addColumn<bool>("seesWhole");
        QTest::addColumn<TFootprintReading>("reading");
        QTest::addColumn<TAnswers>("offered");
        // This column is matched against the start of the text; the two after it list fragments
        // that must and must not appear anywhere in it. An empty list checks nothing.
        QTest::addColumn<QString>("begins");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("saysNot");
        const TAccount ada = Account(QStringLiteral("ADA"));
        const TAccount legacyDup = Account(QStringLiteral("DUP"), QStringLiteral("Legacy_UserManager"));
        const TAccount srpDup = Account(QStringLiteral("DUP"));
        // The beginning of the sentence about a namesake that stays, kept for the row that must
        // not show it.
        const QString remains = QStringLiteral("Zostaje konto");
        QTest::newRow("holds nothing, service manager")
            << ada << std::vector<TAccount>{ada} << false << Holding(QStringLiteral("g1"), QString())
            << TAnswers{AccountOnly} << "Na pewno usunąć użytkownika: ADA" << QStringList{}
            << QStringList{QStringLiteral("W bazach"), QStringLiteral("Zablokuj")};
        // Differs from the row above in seesWhole alone, and that adds Block to the answers and
        // its button's name to the text.
        QTest::newRow("holds nothing, account database: blocking offered")
            << ada << std::vector<TAccount>{ada} << true << Holding(QStringLiteral("g1"), QString())
            << TAnswers{AccountOnly, Block} << "Na pewno usunąć użytkownika: ADA"
            << QStringList{QStringLiteral("„Zablokuj zamiast usuwać”")} << QStringList{};
        // The single record made by Holding turns up as "T: SELECT (1)" under g1, and its presence
        // is what adds CleanUp to the answers of the row above.
        QTest::newRow("holds records: the clean-up offered")
            << ada << std::vector<TAccount>{ada} << true << Holding(QStringLiteral("g1"), QStringLiteral("ADA"))
            << TAnswers{CleanUp, AccountOnly, Block} << "Na pewno usunąć użytkownika: ADA"
            << QStringList{QStringLiteral("W bazach zostaje po nim:\ng1: uprawnienia: T: SELECT (1)")} << QStringList{};
        // The flag is off both in the account and in its list entry, so the two agree. The same
        // reading with an active ADA offers Block as well.
        QTest::newRow("an inactive account is not blocked again")
            << Account(QStringLiteral("ADA"), QStringLiteral("Srp"), false)
            << std::vector<TAccount>{Account(QStringLiteral("ADA"), QStringLiteral("Srp"), false)} << true
            << Holding(QStringLiteral("g1"), QStringLiteral("ADA")) << TAnswers{CleanUp, AccountOnly}
            << "Na pewno usunąć użytkownika: ADA" << QStringList{} << QStringList{QStringLiteral("Zablokuj")};
        // The account is active here, so it is the user manager that rules Block out. No other
        // account is called DUP, yet the caption line carries "(Legacy_UserManager)", because the
        // list shows two user managers, Srp for ADA and Legacy for DUP.
        QTest::newRow("a Legacy account keeps no active flag")
            << legacyDup << std::vector<TAccount>{ada, legacyDup} << true
            << Holding(QStringLiteral("g1"), QStringLiteral("DUP")) << TAnswers{CleanUp, AccountOnly}
            << "Na pewno usunąć użytkownika: DUP (Legacy_UserManager)" << QStringList{}
            << QStringList{QStringLiteral("Zablokuj"), remains};
        // Grants belong to a name, not to an account in one user manager, so taking them away
        // would strip the DUP that stays. The records are still listed, but CleanUp and its
        // description are gone.
        QTest::newRow("a namesake stays: the name's records stay with it")
            << legacyDup << std::vector<TAccount>{srpDup, legacyDup} << true
            << Holding(QStringLiteral("g1"), QStringLiteral("DUP")) << TAnswers{AccountOnly}
            << "Na pewno usunąć użytkownika: DUP (Legacy_UserManager)"
            << QStringList{QStringLiteral("Zostaje konto DUP (Srp) tej samej nazwy"), QStringLiteral("g1: uprawnienia")}
            << QStringList{QStringLiteral("Odebranie uprawnień")};
        // The same pair seen from the other side: still no CleanUp, but Block returns, since an
        // active Srp account can be made inactive.
        QTest::newRow("the Srp namesake goes, the Legacy one stays")
            << srpDup << std::vector<TAccount>{srpDup, legacyDup} << true
            << Holding(QStringLiteral("g1"), QStringLiteral("DUP")) << TAnswers{AccountOnly, Block}
            << "Na pewno usunąć użytkownika: DUP (Srp)"
            << QStringList{QStringLiteral("Zostaje konto DUP (Legacy_UserManager) tej samej nazwy")} << QStringList{};
        // Mappings of the name outlive the account: the clean-up drops them.
        QTest::newRow("mappings name it: the clean-up offered")
            << ada << std::vector<TAccount>{ada} << true
            << Mapped(QStringLiteral("g1"), QStringLiteral("ADA"),
                      {Mapping("M_DO_ADY", false, "BOB", MappingToUser, "ADA"),
                       Mapping("G_ADA", true, "ADA", MappingToUser, "SYSDBA")})
            << TAnswers{CleanUp, AccountOnly, Block} << "Na pewno usunąć użytkownika: ADA"
            << QStringList{QStringLiteral("Mapowania tej nazwy (mapowanie M_DO_ADY, mapowanie globalne G_ADA) nie "
                                          "znikają z kontem: mapują każde konto o tej nazwie, także założone później"),
                           QStringLiteral("cały serwer: mapowanie globalne G_ADA: loguje się jako użytkownik SYSDBA, "
                                          "administrator"),
                           QStringLiteral("g1: mapowania: mapowanie M_DO_ADY: BOB loguje się jako ADA")}
            << QStringList{};
        // The mapping from "*" is listed because it works for ADA too, but it does not bring
        // CleanUp: dropping it would change the login of everybody else.
        QTest::newRow("a mapping of every login does not name it")
            << ada << std::vector<TAccount>{ada} << true
            << Mapped(QStringLiteral("g1"), QStringLiteral("ADA"), {Mapping("M_ANY", false, "*", MappingToUser, "BOB")})
            << TAnswers{AccountOnly, Block} << "Na pewno usunąć użytkownika: ADA"
            << QStringList{QStringLiteral("mapowanie M_ANY: loguje się jako użytkownik BOB (jak każdy login)")}
            << QStringList{QStringLiteral("Mapowania tej nazwy")};
        // Two databases in one reading: g1 opened and holds a SELECT, g2 gave an error. CleanUp is
        // still offered for what g1 holds, while g2 is reported apart with its error, so that its
        // silence is not taken for an empty result.
        TFootprintReading unopened = Holding(QStringLiteral("g1"), QStringLiteral("ADA"));
        TAccountFootprint shut;
        shut.Database = QStringLiteral("g2");
        shut.Error = QStringLiteral("I/O error");
        unopened.Footprints.push_back(shut);
        QTest::newRow("a database that did not open is named")
            << ada << std::vector<TAccount>{ada} << false << unopened << TAnswers{CleanUp, AccountOnly}
            << "Na pewno usunąć użytkownika: ADA"
            << QStringList{QStringLiteral("Tych baz nie otwarto:\ng2: nie otwarto: I/O error")} << QStringList{};
    }
    void theDeleteQuestion()
    {
        QFETCH(TAccount, account);
        QFETCH(std::vector<TAccount>, list);
        QFETCH(bool, seesWhole);
        QFETCH(TFootprintReading, reading);
        QFETCH(TAnswers, offered);
        QFETCH(QString, begins);
        QFETCH(QStringList, says);
        QFETCH(QStringList, saysNot);
        const TLifeQuestion q = TAccountLifeRules::DeleteQuestion(account, list, seesWhole, reading);
        QVERIFY(q.Ask);
        QCOMPARE(q.Caption, QStringLiteral("Usunięcie użytkownika"));
        // The whole list is compared, so an answer too many fails the row just as a missing one
        // does.
        QCOMPARE(Offered(q), offered);
        QVERIFY2(q.Text.startsWith(begins), qPrintable(q.Text));
        for (const QString &s : says)
            QVERIFY2(q.Text.contains(s), qPrintable(q.Text));
        for (const QString &s : saysNot)
            QVERIFY2(!q.Text.contains(s), qPrintable(q.Text));
        // Without the clean-up it is the plain question, Tak and Nie.
        QCOMPARE(q.YesNo, !offered.contains(CleanUp));
    }

    // A new account takes over whatever its name already holds, so the question depends on the
    // name and the reading; no account exists yet to be passed.
    void theAddQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("seesWhole");
        QTest::addColumn<TFootprintReading>("reading");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("warnsOfInactive");
        QTest::newRow("nothing held: not asked") << "ADA" << true << Holding(QStringLiteral("g1"), QString()) << false << false;
        QTest::newRow("held, account database") << "ADA" << true << Holding(QStringLiteral("g1"), QStringLiteral("ADA"))
                                                << true << false;
        // Without the account database an inactive account of that name could exist unseen, and
        // the records might be its own; the text has to say so.
        QTest::newRow("held, service manager: inactive accounts unseen")
            << "ADA" << false << Holding(QStringLiteral("g1"), QStringLiteral("ADA")) << true << true;
        QTest::newRow("a mapping names it") << "ADA" << true
                                            << Mapped(QStringLiteral("g1"), QStringLiteral("ADA"),
                                                      {Mapping("M_ADA", false, "ADA", MappingToRole, "RDB$ADMIN")})
                                            << true << false;
        // The name is a single blank, which Holding does not treat as empty, so the reading does
        // contain a record. The question stays unasked because of the name, not for want of
        // records.
        QTest::newRow("an empty name reads nothing") << " " << true << Holding(QStringLiteral("g1"), QStringLiteral(" "))
                                                     << false << false;
    }
    void theAddQuestion()
    {
        QFETCH(QString, name);
        QFETCH(bool, seesWhole);
        QFETCH(TFootprintReading, reading);
        QFETCH(bool, asked);
        QFETCH(bool, warnsOfInactive);
        const TLifeQuestion q = TAccountLifeRules::AddQuestion(name, seesWhole, reading);
        QCOMPARE(q.Ask, asked);
        // For a question that is not asked, the text and the answers carry no promise, so they are
        // not checked.
        if (!asked)
            return;
        QVERIFY2(q.Text.startsWith(QStringLiteral("Konto o tej nazwie dostanie od razu: \ng1: ")), qPrintable(q.Text));
        QCOMPARE(q.Text.contains(QStringLiteral("Bez bazy kont nie widać kont nieaktywnych")), warnsOfInactive);
        // Block is missing because there is no account yet that could be blocked.
        QCOMPARE(Offered(q), (TAnswers{CleanUp, AccountOnly}));
        QVERIFY(!q.YesNo && q.Warning);
        // The sentence on mappings must appear exactly when the row's reading has some, which is
        // the M_ADA row alone. Footprints[0] exists in all rows, as Holding and Mapped both build
        // one footprint.
        QCOMPARE(q.Text.contains(QStringLiteral("Mapowania tej nazwy (mapowanie M_ADA)")),
                 !reading.Footprints[0].Mappings.empty());
    }

    // What each answer runs.
    void eachAnswersPlan_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("block");
        QTest::addColumn<bool>("clean");
        // Cleaning up comes on top of the change to the account, not in place of it: both flags
        // are set.
        QTest::newRow("clean up") << CleanUp << true << false << true;
        QTest::newRow("account only") << AccountOnly << true << false << false;
        // Blocking replaces the change, so an account that is blocked is not deleted as well.
        QTest::newRow("block") << Block << false << true << false;
        QTest::newRow("cancel") << static_cast<int>(TLifeAnswer::Cancel) << false << false << false;
    }
    void eachAnswersPlan()
    {
        QFETCH(int, answer);
        const TLifePlan plan = TAccountLifeRules::Plan(static_cast<TLifeAnswer>(answer));
        // QTEST compares with the column of the given name in the current row, so these strings
        // must match those in the data method.
        QTEST(plan.ChangeAccount, "change");
        QTEST(plan.Block, "block");
        QTEST(plan.CleanUp, "clean");
    }

    // The name of every question: the user manager only where two appear;
    // an inactive account of the name is offered for activation instead.
    void namesAndNamesakes()
    {
        const std::vector<TAccount> one{Account(QStringLiteral("A")), Account(QStringLiteral("B"))};
        QCOMPARE(TAccountLifeRules::Label(one[0], one), QStringLiteral("A"));
        const std::vector<TAccount> two{Account(QStringLiteral("A")), Account(QStringLiteral("A"), QStringLiteral("Legacy_UserManager"))};
        QCOMPARE(TAccountLifeRules::Label(two[1], two), QStringLiteral("A (Legacy_UserManager)"));
        // The account itself is not counted: of the two called A, the Legacy one has a single
        // namesake, the Srp one.
        QCOMPARE(TAccountLifeRules::Namesakes(two[1], two).size(), size_t(1));
        QCOMPARE(TAccountLifeRules::Namesakes(one[0], one).size(), size_t(0));
        const std::vector<TAccount> asleep{Account(QStringLiteral("A"), QStringLiteral("Srp"), false)};
        // The result is a pointer to the element of the list passed in, so it is good only as long
        // as that vector lives unchanged. The active A in the next check gives nullptr.
        QCOMPARE(TAccountLifeRules::InactiveNamesake(QStringLiteral("A"), asleep), &asleep[0]);
        QCOMPARE(TAccountLifeRules::InactiveNamesake(QStringLiteral("A"), one), nullptr);
    }
};

// No application object is created; the rules take plain values and need no event loop.
QTEST_APPLESS_MAIN(AccountLifeRulesTest)
#include "tst_accountliferules.moc"
