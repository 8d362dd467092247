// The parsers of the service manager's answers, fed good and bad buffers.
#include "accounts/TAccount.h"
#include "server/Errors.h"
#include "server/ServiceBuffers.h"
#include "server/ServerText.h"
#include <QtTest>
#include <ibase.h>

namespace {

// Writes one text item: the tag, the length in bytes as two bytes with the low one first, then the
// bytes with no terminator. "ALICE" gives the tag, 5, 0 and five letters, 8 bytes in all. A value
// past 65535 bytes would not fit its length.
QByteArray Text(char tag, const QByteArray &value)
{
    QByteArray out(1, tag);
    out.append(static_cast<char>(value.size() & 0xFF));
    out.append(static_cast<char>(value.size() >> 8));
    return out + value;
}

// Writes one number item: the tag and four bytes, low one first, with no length before them. The
// cast to unsigned keeps the shifts well defined for negative values, so -3 goes out as FD FF FF
// FF.
QByteArray Int(char tag, int32_t value)
{
    QByteArray out(1, tag);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    return out;
}

// The user name must come first, as it opens a record and the fields after it belong to that name.
// The empty middle name still takes 3 bytes, its tag and a zero length.
QByteArray Record(const QByteArray &name, const QByteArray &first, int32_t uid, int32_t gid)
{
    return Text(isc_spb_sec_username, name) + Text(isc_spb_sec_firstname, first) +
           Text(isc_spb_sec_middlename, "") + Text(isc_spb_sec_lastname, "L") + Int(isc_spb_sec_userid, uid) +
           Int(isc_spb_sec_groupid, gid) + Int(isc_spb_sec_admin, 0);
}

// Wraps a piece of a listing as one answer: tag, two-byte length with the low byte first, payload,
// closing byte. The caller picks the closing byte, since the parser's verdict depends on it.
QByteArray Answer(const QByteArray &payload, char end)
{
    QByteArray out(1, static_cast<char>(isc_info_svc_get_users));
    out.append(static_cast<char>(payload.size() & 0xFF));
    out.append(static_cast<char>(payload.size() >> 8));
    return out + payload + QByteArray(1, end);
}

} // namespace

class ServiceBuffersTest : public QObject {
    Q_OBJECT
private slots:
    void listingSplitAcrossAnswersArrivesWhole()
    {
        const QByteArray listing = Record("ALICE", "Zażółć", 7, -3) + Record("BOB", "", 0, 0);
        // Cut inside the first record, as the server does past a full buffer.
        const int cut = 9;
        QByteArray collected;
        // The item for "ALICE" takes 8 bytes, so a cut at 9 leaves the first name's tag at the end
        // of this answer and its length at the start of the next.
        const QByteArray first = Answer(listing.left(cut), isc_info_truncated);
        const QByteArray second = Answer(listing.mid(cut), isc_info_end);
        const QByteArray last = Answer(QByteArray(), isc_info_end);
        QCOMPARE(ParseUsersAnswer(first.constData(), first.size(), collected), ServiceAnswer::Truncated);
        // The end marker closes only this buffer, not the listing: an answer that brought bytes is
        // Data, and it takes one of zero length to report Empty.
        QCOMPARE(ParseUsersAnswer(second.constData(), second.size(), collected), ServiceAnswer::Data);
        QCOMPARE(ParseUsersAnswer(last.constData(), last.size(), collected), ServiceAnswer::Empty);
        // Parsed only after the pieces are joined in `collected`, because the second one starts in
        // the middle of an item.
        const auto users = ParseUserListing(collected);
        QCOMPARE(users.size(), size_t(2));
        QCOMPARE(users[0].UserName, QString("ALICE"));
        QCOMPARE(users[0].FirstName, QString::fromUtf8("Zażółć"));
        QCOMPARE(users[0].LastName, QString("L"));
        QCOMPARE(users[0].UserID, 7);
        QCOMPARE(users[0].GroupID, -3);
        QCOMPARE(users[1].UserName, QString("BOB"));
    }

    // A listing read over an earlier one leaves nothing of it: no name the
    // new record lacks, no flag, tag or user manager only an account
    // database tells, no record past the new ones; a longer listing grows it.
    void aListingReadOverAnotherKeepsNothingOfIt_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("more records before") << 4;
        QTest::newRow("as many before") << 2;
        QTest::newRow("fewer before") << 1;
        QTest::newRow("none before") << 0;
    }
    void aListingReadOverAnotherKeepsNothingOfIt()
    {
        QFETCH(int, before);
        TAccount old;
        old.UserName = QStringLiteral("OLD");
        old.FirstName = QStringLiteral("Stary");
        old.MiddleName = QStringLiteral("Środkowy");
        old.LastName = QStringLiteral("Nazwisko");
        old.UserID = 9;
        old.GroupID = 8;
        // Both flags are the opposite of what the reading must leave, so one that is not reset
        // shows up.
        old.Active = false;
        old.Admin = true;
        old.Plugin = QStringLiteral("Legacy_UserManager");
        old.Tags = {{QStringLiteral("DZIAL"), QStringLiteral("kadry")}};
        // With 4 before, two accounts must go; with 1, one is overwritten and one added; with 0,
        // both are new.
        std::vector<TAccount> accounts(static_cast<size_t>(before), old);
        // BOB carries his name and user ID only.
        const QByteArray listing =
            Record("ALICE", "Zażółć", 7, -3) + Text(isc_spb_sec_username, "BOB") + Int(isc_spb_sec_userid, 5);
        ParseUserListing(listing, accounts);
        QCOMPARE(accounts.size(), size_t(2));
        TAccount alice;
        alice.UserName = QStringLiteral("ALICE");
        alice.FirstName = QString::fromUtf8("Zażółć");
        alice.LastName = QStringLiteral("L");
        alice.UserID = 7;
        alice.GroupID = -3;
        // Fields not set here keep the defaults of a new TAccount, so the comparison fails if BOB
        // still has OLD's names or his group 8.
        TAccount bob;
        bob.UserName = QStringLiteral("BOB");
        bob.UserID = 5;
        for (const auto &[read, expected] : {std::pair(accounts[0], alice), std::pair(accounts[1], bob)}) {
            QCOMPARE(read.UserName, expected.UserName);
            QCOMPARE(read.FirstName, expected.FirstName);
            QCOMPARE(read.MiddleName, expected.MiddleName);
            QCOMPARE(read.LastName, expected.LastName);
            QCOMPARE(read.UserID, expected.UserID);
            QCOMPARE(read.GroupID, expected.GroupID);
            QVERIFY(read.Active);
            // ALICE's record carries an admin field of 0 and BOB's carries none; both must end
            // without the flag.
            QVERIFY(!read.Admin);
            QCOMPARE(read.Plugin, QString());
            QVERIFY(read.Tags.empty());
        }
    }

    // An answer without data that says "not ready" or "timed out" means ask
    // again; only an answer with nothing at all ends the listing.
    void notReadyMeansAskAgain_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("expected");
        const QByteArray end(1, static_cast<char>(isc_info_end));
        QTest::newRow("data not ready") << QByteArray(1, static_cast<char>(isc_info_data_not_ready)) + end
                                        << int(ServiceAnswer::NotReady);
        QTest::newRow("timeout") << QByteArray(1, static_cast<char>(isc_info_svc_timeout)) + end
                                 << int(ServiceAnswer::NotReady);
        // Differs from the next row in what follows the zero length: "not ready" there turns the
        // same empty listing from Empty into NotReady.
        QTest::newRow("empty listing, not ready")
            << Answer(QByteArray(), static_cast<char>(isc_info_data_not_ready)) + end << int(ServiceAnswer::NotReady);
        QTest::newRow("empty listing") << Answer(QByteArray(), isc_info_end) << int(ServiceAnswer::Empty);
        QTest::newRow("nothing but the end") << end << int(ServiceAnswer::Empty);
    }
    void notReadyMeansAskAgain()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, expected);
        QByteArray collected;
        // Compared as int because the table's column holds the enum that way.
        QCOMPARE(int(ParseUsersAnswer(buffer.constData(), buffer.size(), collected)), expected);
        QCOMPARE(collected, QByteArray());
    }

    void badAnswersAreRejected_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        // The record takes 30 bytes and the answer 34: three of header, the payload and the end
        // marker. The rows below cut it at chosen places.
        const QByteArray good = Answer(Record("A", "B", 1, 2), isc_info_end);
        QTest::newRow("empty buffer") << QByteArray();
        QTest::newRow("unknown tag") << QByteArray("\x7f\x01", 2);
        // The header promises 30 bytes of payload and only 7 follow.
        QTest::newRow("length past the end") << good.left(10);
        QTest::newRow("length byte missing") << QByteArray(1, static_cast<char>(isc_info_svc_get_users));
        // The payload is whole here; only the byte that says how the answer ended is gone.
        QTest::newRow("no end marker") << good.left(good.size() - 1);
    }
    void badAnswersAreRejected()
    {
        QFETCH(QByteArray, buffer);
        QByteArray collected;
        QVERIFY_THROWS_EXCEPTION(EIBError, ParseUsersAnswer(buffer.constData(), buffer.size(), collected));
    }

    void badListingsAreRejected_data()
    {
        QTest::addColumn<QByteArray>("listing");
        const QByteArray record = Record("ALICE", "A", 1, 2);
        // Leaves the tag, a length of 5 and just two letters, "AL".
        QTest::newRow("text cut") << record.left(5);
        // The record ends with the admin number, which keeps two of its four bytes.
        QTest::newRow("number cut") << record.left(record.size() - 2);
        QTest::newRow("field before any name") << Text(isc_spb_sec_firstname, "X");
        QTest::newRow("number before any name") << Int(isc_spb_sec_userid, 1);
        // The bad tag comes after a complete record, so a good beginning must not save the
        // listing.
        QTest::newRow("unknown tag") << record + QByteArray(1, '\x63');
    }
    void badListingsAreRejected()
    {
        QFETCH(QByteArray, listing);
        QVERIFY_THROWS_EXCEPTION(EIBError, ParseUserListing(listing));
        // The same over a list read before, as a reload parses.
        TAccount old;
        old.UserName = QStringLiteral("OLD");
        std::vector<TAccount> accounts(3, old);
        // Only the exception is checked; what the list holds after a failed parse is left open.
        QVERIFY_THROWS_EXCEPTION(EIBError, ParseUserListing(listing, accounts));
    }

    // The ASCII and two-byte shortcut gives exactly what the UTF-8 decoder gives,
    // for good and broken UTF-8 alike.
    void serverTextIsTheDecodersText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("KB_00001");
        // Includes the zero byte, so the text must be read by its size and not up to a terminator.
        QTest::newRow("every ascii byte") << [] {
            QByteArray all;
            for (int c = 0; c < 0x80; ++c)
                all.append(static_cast<char>(c));
            return all;
        }();
        QTest::newRow("polish") << QByteArray("Zażółć gęślą jaźń");
        QTest::newRow("letter last") << QByteArray("Imię");
        QTest::newRow("latin-1 byte, not utf-8") << QByteArray("café");
        QTest::newRow("cut sequence") << QByteArray("abÅ");
        QTest::newRow("stray continuation") << QByteArray("xyz");
        QTest::newRow("two-byte letters only") << QByteArray("óęą");
        QTest::newRow("sixteen ascii") << QByteArray("ABCDEFGHIJKLMNOP");
        // The letter starts right after eight ASCII bytes, at offset 8.
        QTest::newRow("eight ascii, then a letter") << QByteArray("KB_00001ł");
        QTest::newRow("a letter after the first word") << QByteArray("Nazwisko_12345ż67");
        // The literal is split because a hex escape would take the "a" as one more digit.
        QTest::newRow("a broken byte after the first word") << QByteArray("Nazwisko\xFF" "a");
        // Joined by plain bit arithmetic these pairs would give U+0000 and U+007F, but UTF-8
        // forbids two bytes for what fits in one.
        QTest::newRow("overlong two-byte") << QByteArray("a\xC0\x80" "b\xC1\xBF");
        // A lead byte with nothing after it: the continuation must not be looked for past the
        // given size.
        QTest::newRow("lead byte last") << QByteArray("ab\xC5");
        QTest::newRow("lead byte, no continuation") << QByteArray("\xC5" "A");
        QTest::newRow("three-byte letter") << QByteArray("cena 5 €");
        // Lies above U+FFFF, so one letter becomes two QChars, a surrogate pair.
        QTest::newRow("four-byte letter") << QByteArray("ok \xF0\x9F\x98\x80");
    }
    void serverTextIsTheDecodersText()
    {
        QFETCH(QByteArray, bytes);
        const QString text = ServerText(bytes.constData(), bytes.size());
        // Qt's decoder is the reference, so the rows need no expected text, not even the broken
        // ones.
        QCOMPARE(text, QString::fromUtf8(bytes));
    }
};

// No application object is created: the parsers work on bytes in memory and need no event loop.
QTEST_APPLESS_MAIN(ServiceBuffersTest)
#include "tst_servicebuffers.moc"
