/*
 * Leads the user through revoking an account's privileges in several databases, with progress, a
 * cancel button and questions, while the cleanup member does the database work. The order matters:
 * Revoke first, then PrepareCommit, then the caller changes the account, and Commit last. Up to
 * PrepareCommit the user or a failure can still stop the run with the account unchanged; Commit
 * offers no way back. The steps share the state held in cleanup, so they belong on the same
 * runner.
 */
#include "accounts/CleanupRunner.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

TCleanupRunner::TCleanupRunner(QWidget *owner, const QString &caption, const QString &account, const QString &goOn,
                               int delayMs)
    : owner(owner), caption(caption), account(account), goOn(goOn), delayMs(delayMs)
{
}

// True means the caller may go on, either because no database was left unfinished or because the
// user accepted those that were. On false the account must stay as it is.
bool TCleanupRunner::Revoke(const std::vector<TAccountFootprint> &footprints, const QStringList &params,
                            const QString &login)
{
    bool revoked = false;
    {
        TBusyCursor busy;
        QProgressDialog progress(QStringLiteral("Odbieranie uprawnień konta %1…").arg(account), QStringLiteral("Anuluj"),
                                 0, 1, owner);
        PrepareProgress(progress, QStringLiteral("CleanupProgress"), caption, delayMs);
        // The callback runs during the revoking and its result carries the user's cancel back to
        // cleanup.
        revoked = cleanup.Revoke(footprints, params, login, [&](int done, int count, const QString &database) {
            // The dialog starts with a maximum of 1, so the real count is set before the value:
            // step 2 of 5 would otherwise fall outside the range. The floor of 1 avoids a 0 to 0
            // range, which Qt shows as a busy indicator.
            progress.setMaximum(std::max(count, 1));
            progress.setValue(done);
            if (!database.isEmpty())
                progress.setLabelText(QStringLiteral("Odbieranie uprawnień konta %1: %2").arg(account, database));
            // The work runs on the GUI thread, so without this a click on Anuluj would not be
            // seen.
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    }
    if (!revoked)
        return false;
    const QStringList unfinished = cleanup.Unfinished();
    // The busy cursor and the progress dialog ended with the block above, so neither is in the way
    // of this question. Refusing undoes the databases that did succeed as well.
    if (!unfinished.isEmpty() && !AskToGoOn(unfinished)) {
        cleanup.RollbackAll();
        return false;
    }
    return true;
}

// Call this after Revoke and before changing the account: a false result means the change must not
// be made. The message box opens only after the busy cursor's block has ended.
bool TCleanupRunner::PrepareCommit(TLimboRule rule)
{
    {
        TBusyCursor busy;
        if (cleanup.PrepareAll(rule))
            return true;
    }
    QMessageBox box(QMessageBox::Warning, caption,
                    QStringLiteral("Nie przygotowano odebrania uprawnień konta %1, więc konta nie zmieniono; we "
                                   "wszystkich bazach wycofano odebranie:\n")
                            .arg(account) +
                        cleanup.Report(false).join('\n'),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("CleanupReport"));
    box.exec();
    return false;
}

bool TCleanupRunner::AskToGoOn(const QStringList &unfinished)
{
    QMessageBox box(QMessageBox::Warning, caption,
                    QStringLiteral("Nie wszędzie odebrano uprawnienia konta %1; w tych bazach zostaną:\n").arg(account) +
                        unfinished.join('\n') +
                        QStringLiteral("\n\n„%1” zmieni konto, a te bazy zachowają jego uprawnienia. „Anuluj” wycofa "
                                       "odebranie we wszystkich bazach i zostawi konto bez zmian.")
                            .arg(goOn),
                    QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("Question"));
    QPushButton *go = box.addButton(goOn, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    // Escape and closing the window count as Anuluj, so only a deliberate click on the other
    // button goes on.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

// Call this only once the account change has gone through. It returns nothing, so the caller
// learns no outcome from it directly.
void TCleanupRunner::Commit()
{
    TBusyCursor busy;
    QProgressDialog progress(QStringLiteral("Zatwierdzanie odebranych uprawnień konta %1…").arg(account),
                             QStringLiteral("Anuluj"), 0, 1, owner);
    PrepareProgress(progress, QStringLiteral("CommitProgress"), caption, delayMs);
    // The account has changed already: what was prepared is committed to the
    // end, so Anuluj is shown but not offered.
    for (QPushButton *button : progress.findChildren<QPushButton *>())
        button->setEnabled(false);
    cleanup.CommitAll([&](int done, int count, const QString &database) {
        progress.setMaximum(std::max(count, 1));
        progress.setValue(done);
        progress.setLabelText(QStringLiteral("Zatwierdzanie odebranych uprawnień konta %1: %2").arg(account, database));
        QCoreApplication::processEvents();
        // Always true, whatever state the dialog is in: stopping halfway would leave some
        // databases uncommitted after the account has changed.
        return true;
    });
}
