#pragma once
// Transactions left in limbo in a database: a clean-up prepared its revokes
// (the first phase of a two-phase commit) and then lost its program or its
// server before the second phase. Each such transaction of Kandrell's carries
// a description naming the account and the rule that ends it; this unit
// finds them through the service manager's repair action (as gfix -list
// does), reads the rule, checks SEC$USERS and ends each by it. Another
// program's transaction in limbo is named and left alone.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// How a prepared clean-up ends, decided by whether the account exists.
enum class TLimboRule {
    CommitWhenGone,    // the revokes of a deleted account: commit when it is gone, roll back when it stays
    CommitWhenPresent, // the revokes before an account is made: commit when it exists, roll back when it does not
};

struct TLimboNote {
    TLimboRule Rule = TLimboRule::CommitWhenGone;
    QString Account;
};

// One transaction found in limbo, and what was done with it.
struct TLimboFinding {
    QString Database;
    int64_t Id = 0;
    bool Ours = false;
    TLimboNote Note;
    bool AccountExists = false;
    bool Committed = false, RolledBack = false;
    QString Error; // why it was not ended
    // "g1: transakcja 14 w zawieszeniu …: konta nie ma, zatwierdzono".
    QString Text() const;
};

class TLimboTransactions {
public:
    // What a clean-up's transaction in `serverPath` (the file as the server
    // names it) leaves with the server when prepared: the part gfix and the
    // service manager read (this host, the file, the transaction), and after
    // it the program's own words with the account and the rule. Empty when
    // the host or the path does not fit the format (255 bytes each).
    static QByteArray Describe(const QString &host, const QString &serverPath, int64_t id, TLimboRule rule,
                               const QString &account);
    // Reads the program's part back; false when it is not Kandrell's.
    static bool Read(const QString &description, TLimboNote *note);
    // This machine's name, as the server writes it into descriptions.
    static QString Host();
    // The rule in words, for results and questions.
    static QString RuleText(TLimboRule rule);

    // Finds the transactions in limbo in `database` (a path or alias) and
    // ends Kandrell's own by their rule; attached with `params`. A database
    // with none, or one the server could not be asked about, comes back empty.
    static std::vector<TLimboFinding> Resolve(const QString &database, const QStringList &params);
    // What became of prepared transaction `id` in `database`, from
    // RDB$TRANSACTIONS: committed, rolled back or in limbo; empty when the
    // server could not be asked.
    static QString StateOf(const QString &database, const QStringList &params, int64_t id);
    // The words for a prepared transaction's RDB$TRANSACTIONS state, 0 for no
    // row: measured, a prepared transaction that commits leaves no row, one
    // rolled back keeps state 3, one abandoned stays in limbo (1).
    static QString PreparedStateText(int state);
    static QStringList Report(const std::vector<TLimboFinding> &findings);
};
