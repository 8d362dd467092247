#pragma once
// The clean-up of one account change as the main window runs it: the revokes
// in every database behind a progress with Anuluj; when some database that
// holds the name's records was left as it was, a second question naming it
// with the server's words; then, with no wait between them, every database
// prepared, the account's change, and the commits behind a progress of
// their own.
#include "accounts/AccountCleanup.h"
#include <QString>

class QWidget;

class TCleanupRunner {
public:
    // `caption` titles the boxes; `goOn` is the answer that changes the
    // account all the same ("Usuń mimo to").
    TCleanupRunner(QWidget *owner, const QString &caption, const QString &account, const QString &goOn, int delayMs);
    // Revokes in every database, nothing prepared yet. False when the
    // administrator stopped it or answered Anuluj to the second question:
    // then every database is rolled back and the account must be left as it was.
    bool Revoke(const std::vector<TAccountFootprint> &footprints, const QStringList &params, const QString &login);
    // Right before the account's change: prepares every database by `rule`.
    // False, with the result shown, when one could not be: nothing changed
    // anywhere and the account must be left as it was.
    bool PrepareCommit(TLimboRule rule);
    // The account's change was done: every prepared database committed.
    void Commit();
    TAccountCleanup &Cleanup() { return cleanup; }

private:
    bool AskToGoOn(const QStringList &unfinished);
    QWidget *owner;
    QString caption, account, goOn;
    int delayMs;
    TAccountCleanup cleanup;
};
