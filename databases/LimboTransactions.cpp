/*
 * Gives a prepared transaction a description that tells how to end it, and later ends transactions
 * left in limbo by that description. Describe writes the bytes, with the rule and the account as
 * plain words at the end, and Read recognises the same words and turns them back into a note.
 * Resolve lists the transactions in limbo, reads their descriptions, looks up the account and
 * commits or rolls back; Text and Report put the findings into words. Heading and RuleText serve
 * both writing and reading.
 */
#include "databases/LimboTransactions.h"
#include "server/Errors.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include "server/TIBRepairService.h"
#include <QSysInfo>
#include <map>

namespace {

// gfix's and the service manager's part of a description.
constexpr char TdrVersion = 1, TdrHostSite = 1, TdrDatabasePath = 2, TdrTransactionId = 3;
// Where the program's own words begin: after the byte that ends the part
// the server's tools read.
const QString Marker = QStringLiteral("Kandrell: ");
// Separates the fixed words from the account name. Read splits at its first occurrence, so neither
// Heading nor RuleText may contain it.
const QString AccountLine = QStringLiteral("\nkonto: ");

// Part of the stored format, not only text for display: Read compares it whole. After a change of
// wording here or in RuleText, transactions prepared earlier are no longer recognised and stay in
// limbo.
QString Heading(TLimboRule rule)
{
    return rule == TLimboRule::CommitWhenGone ? QStringLiteral("odebranie uprawnień usuwanego konta")
                                              : QStringLiteral("odebranie uprawnień nazwy przed dodaniem konta");
}

bool AccountExists(TIBDatabase &db, TIBTransaction &tr, const QString &account)
{
    TIBQuery query(&db, &tr);
    query.SQL = QStringList{QStringLiteral("select count(*) from SEC$USERS where SEC$USER_NAME = :KONTO")};
    query.ParamByName(QStringLiteral("KONTO")).SetAsString(account);
    query.Open();
    const bool exists = !query.Eof() && query.Fields(0).AsString().toInt() > 0;
    query.Close();
    return exists;
}

} // namespace

QString TLimboTransactions::Host()
{
    return QSysInfo::machineHostName();
}

QString TLimboTransactions::RuleText(TLimboRule rule)
{
    return rule == TLimboRule::CommitWhenGone
               ? QStringLiteral("zatwierdzić, gdy konta nie ma w SEC$USERS; wycofać, gdy jest")
               : QStringLiteral("zatwierdzić, gdy konto jest w SEC$USERS; wycofać, gdy go nie ma");
}

QByteArray TLimboTransactions::Describe(const QString &host, const QString &serverPath, int64_t id, TLimboRule rule,
                                        const QString &account)
{
    const QByteArray h = host.toUtf8(), p = serverPath.toUtf8();
    // Each length is stored in one byte and the id in four, so larger values cannot be written.
    // The sizes are of UTF-8 bytes, not characters: a path of 200 letters "ą" makes 400 bytes and
    // gives an empty result.
    if (h.isEmpty() || h.size() > 255 || p.isEmpty() || p.size() > 255 || id <= 0 || id > INT32_MAX)
        return QByteArray();
    QByteArray d;
    d.append(TdrVersion);
    d.append(TdrHostSite).append(static_cast<char>(h.size())).append(h);
    d.append(TdrDatabasePath).append(static_cast<char>(p.size())).append(p);
    d.append(TdrTransactionId).append(char(4));
    // Lowest byte first: id 300 is 0x12C and is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        d.append(static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF));
    // The server's tools read up to here.
    d.append('\0');
    d.append((Marker + Heading(rule) + QStringLiteral(".\nZasada: ") + RuleText(rule) + '.' + AccountLine + account)
                 .toUtf8());
    return d;
}

bool TLimboTransactions::Read(const QString &description, TLimboNote *note)
{
    // The zero byte is searched for together with the marker, because the id may hold zero bytes
    // too and a zero alone would not show where the words begin.
    const int at = description.lastIndexOf(QChar(0) + Marker);
    if (at < 0)
        return false;
    const QString words = description.mid(at + 1);
    const int accountAt = words.indexOf(AccountLine);
    if (accountAt < 0)
        return false;
    // The rule is found by building the full text for each one and comparing, so a description
    // that differs in a single character counts as foreign.
    for (TLimboRule rule : {TLimboRule::CommitWhenGone, TLimboRule::CommitWhenPresent})
        if (words.left(accountAt) == Marker + Heading(rule) + QStringLiteral(".\nZasada: ") + RuleText(rule) + '.') {
            note->Rule = rule;
            note->Account = words.mid(accountAt + AccountLine.size());
            return !note->Account.isEmpty();
        }
    return false;
}

QString TLimboFinding::Text() const
{
    QString text = Database + QStringLiteral(": transakcja %1 w zawieszeniu").arg(Id);
    // An error without Ours means the examination failed before the owner was known, so the text
    // gives the error and does not say whose transaction it is.
    if (!Ours)
        return text + (Error.isEmpty() ? QStringLiteral(" (nie Kandrella): zostawiona bez zmian; rozstrzyga ją jej "
                                                         "program albo gfix -commit / -rollback")
                                       : QStringLiteral(": ") + Error);
    text += QStringLiteral(" (Kandrell, %1 %2)")
                .arg(Note.Rule == TLimboRule::CommitWhenGone ? QStringLiteral("usunięcie konta")
                                                             : QStringLiteral("dodanie konta"),
                     Note.Account);
    if (!Error.isEmpty())
        return text + QStringLiteral(": nie rozstrzygnięto: ") + Error +
               QStringLiteral("; Kandrell spróbuje znów przy następnym odczycie tej bazy (zasada: %1)")
                   .arg(TLimboTransactions::RuleText(Note.Rule));
    text += AccountExists ? QStringLiteral(": konto jest") : QStringLiteral(": konta nie ma");
    if (Committed)
        text += QStringLiteral(", odebranie zatwierdzono");
    else if (RolledBack)
        text += QStringLiteral(", odebranie wycofano (uprawnienia zostają)");
    return text;
}

std::vector<TLimboFinding> TLimboTransactions::Resolve(const QString &database, const QStringList &params)
{
    std::vector<TLimboFinding> findings;
    std::vector<int64_t> ids;
    TIBRepairService repair;
    try {
        repair.Params = params;
        repair.Attach();
        ids = repair.ListLimbo(database);
    } catch (const Exception &) {
        // Nothing to say here when the server could not be asked: the
        // reading that follows names the database and the server's words.
        return findings;
    }
    if (ids.empty())
        return findings;
    // Each id gets its finding before the database is opened, so a failure below still reports
    // them all.
    for (int64_t id : ids) {
        TLimboFinding f;
        f.Database = database;
        f.Id = id;
        findings.push_back(f);
    }
    try {
        TIBDatabase db;
        db.OpenLocal(database, params);
        TIBTransaction tr(&db);
        tr.ReadOnly = true;
        // Read committed lets each account check see what others have committed since this
        // transaction began; a snapshot would answer from its start.
        tr.ReadCommitted = true;
        TIBQuery query(&db, &tr);
        // Another account base's SEC$USERS says nothing of the server's accounts.
        query.SQL = QStringList{QStringLiteral("select MON$SEC_DATABASE from MON$DATABASE")};
        query.Open();
        const bool serversAccounts = !query.Eof() && query.Fields(0).AsString().trimmed() == QLatin1String("Default");
        query.Close();
        query.SQL = QStringList{QStringLiteral("select RDB$TRANSACTION_ID, cast(RDB$TRANSACTION_DESCRIPTION as "
                                               "varchar(8000) character set octets) from RDB$TRANSACTIONS where "
                                               "RDB$TRANSACTION_STATE = 1")};
        query.Open();
        std::map<int64_t, QString> descriptions;
        while (!query.Eof()) {
            descriptions[query.Fields(0).AsString().toLongLong()] = query.Fields(1).AsString();
            query.Next();
        }
        query.Close();
        for (TLimboFinding &f : findings) {
            const auto d = descriptions.find(f.Id);
            // A missing row, foreign words or another account base each leave Ours false, and the
            // transaction is then skipped untouched.
            f.Ours = d != descriptions.end() && Read(d->second, &f.Note) && serversAccounts;
            if (!f.Ours)
                continue;
            f.AccountExists = AccountExists(db, tr, f.Note.Account);
            // Commits when the account is in the state the rule waits for. CommitWhenGone with no
            // account compares false with false and commits; with the account still there it
            // compares true with false and rolls back.
            const bool commit = f.AccountExists == (f.Note.Rule == TLimboRule::CommitWhenPresent);
            // A transaction that cannot be ended keeps its own error and the loop goes on to the
            // next. The flags are set after the call returns, so a failed ending leaves both
            // false.
            try {
                TIBTransaction limbo(&db);
                limbo.Reconnect(f.Id);
                if (commit)
                    limbo.Commit();
                else
                    limbo.Rollback();
                f.Committed = commit;
                f.RolledBack = !commit;
            } catch (const Exception &e) {
                f.Error = e.Message;
            }
        }
        tr.Rollback();
        db.Close();
    } catch (const Exception &e) {
        // Findings already ended, or holding an error of their own, keep their result; the others
        // get this one.
        for (TLimboFinding &f : findings)
            if (!f.Committed && !f.RolledBack && f.Error.isEmpty())
                f.Error = e.Message;
    }
    return findings;
}

QStringList TLimboTransactions::Report(const std::vector<TLimboFinding> &findings)
{
    QStringList lines;
    for (const TLimboFinding &f : findings)
        lines << f.Text();
    return lines;
}

// An empty result means that the server could not be asked, while a missing row becomes state 0
// and is reported as committed. The id must therefore be of a transaction that really was
// prepared: one that never was has no row either.
QString TLimboTransactions::StateOf(const QString &database, const QStringList &params, int64_t id)
{
    try {
        TIBDatabase db;
        db.OpenLocal(database, params);
        TIBTransaction tr(&db);
        tr.ReadOnly = true;
        tr.ReadCommitted = true;
        TIBQuery query(&db, &tr);
        query.SQL = QStringList{
            QStringLiteral("select RDB$TRANSACTION_STATE from RDB$TRANSACTIONS where RDB$TRANSACTION_ID = :ID")};
        query.ParamByName(QStringLiteral("ID")).SetAsString(QString::number(id));
        query.Open();
        const int state = query.Eof() ? 0 : query.Fields(0).AsString().toInt();
        query.Close();
        tr.Rollback();
        db.Close();
        return PreparedStateText(state);
    } catch (const Exception &) {
        return QString();
    }
}

QString TLimboTransactions::PreparedStateText(int state)
{
    switch (state) {
    case 1: return QStringLiteral("w zawieszeniu");
    case 3: return QStringLiteral("wycofana (uprawnienia zostają)");
    // A commit that reached the server leaves no row of a prepared transaction.
    default: return QStringLiteral("zatwierdzona (odebrano)");
    }
}
