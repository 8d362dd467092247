#pragma once
// Reads one account name's footprint in every known database, one after
// another, with a progress dialog that shows after a short delay and can
// cancel: what was read so far is kept.
#include "accounts/AccountFootprint.h"
#include "databases/LimboTransactions.h"
#include <QStringList>
#include <vector>

class QWidget;

struct TFootprintReading {
    std::vector<TAccountFootprint> Footprints;
    // Transactions found in limbo before each database was read, and what was done.
    std::vector<TLimboFinding> Limbo;
    bool Cancelled = false;
    // Whether any database holds anything of the name, or it owns anything.
    bool HoldsAnything() const;
    // The databases that did not open, with the server's message.
    QStringList Unopened() const;
    // Per database that holds anything: its name and what it holds; the
    // global mappings of the name once, first.
    QStringList Lines() const;
    // The databases left out because they use an account base of their own.
    QStringList OtherAccountBases() const;
    // The server's global mappings that touch the name, once (every database
    // of one server reads the same); as lines in words.
    std::vector<TMapping> GlobalMappings() const;
    QStringList GlobalLines() const;
    // Whether a mapping (the database's or global) names the account, and
    // what that means for an account of the name made later; empty when none.
    QString MappingWarning() const;
};

class TFootprintReader {
public:
    static TFootprintReading Read(QWidget *owner, const QStringList &databases, const QStringList &params,
                                  const QString &account, int delayMs = 500);
    // Marks `footprint` as the same file as one of `earlier`, by the name the server opened.
    static void MarkSameDatabase(const std::vector<TAccountFootprint> &earlier, TAccountFootprint &footprint);
};
