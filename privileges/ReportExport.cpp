#include "privileges/ReportExport.h"
#include "privileges/PrivilegeSession.h"
#include "privileges/ReportWriter.h"
#include "accounts/Unit_Polaczenie.h"
#include "ui/Dialogs.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// Each text is both a choice in the file dialog and the value the filterSelected handler compares
// with, so both uses must stay identical.
const char *const CsvFilter = "Arkusz CSV (*.csv)";
const char *const SqlFilter = "Skrypt SQL (*.sql)";

// The progress of a long report; shown only past its delay, so a quick one
// never flashes a dialog.
class TReportProgress {
public:
    // The range 0 to 0 makes a busy bar with no percentage, as the total is unknown until the
    // reading ends.
    TReportProgress(QWidget *owner, int delayMs)
        : dialog(QStringLiteral("Czytanie uprawnień z bazy…"), QStringLiteral("Anuluj"), 0, 0, owner)
    {
        PrepareProgress(dialog, QStringLiteral("ReportProgress"), QStringLiteral("Raport uprawnień"), delayMs);
    }
    // While records are read their number is unknown: the count goes in the
    // label, and the events are run here, since the value never changes.
    // False once the user cancelled.
    bool Read(int records)
    {
        dialog.setLabelText(QStringLiteral("Czytanie uprawnień z bazy… (%1)").arg(records));
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    }
    // False once the user cancelled.
    bool Written(int done, int total)
    {
        // The first call turns the busy bar into a measured one; later calls only move it, so the
        // total of the first call holds for the whole writing.
        if (!writing) {
            dialog.setLabelText(QStringLiteral("Zapisywanie raportu…"));
            dialog.setRange(0, total);
            dialog.setValue(0);
            writing = true;
        }
        dialog.setValue(done);
        return !dialog.wasCanceled();
    }

private:
    QProgressDialog dialog;
    bool writing = false;
};

} // namespace

// The session cannot be copied: it is held by reference and must outlive this object, which
// `owner` deletes as its QObject parent.
TReportExport::TReportExport(QWidget *owner, TPrivilegeSession &session)
    : QObject(owner), owner(owner), session(session)
{
}

QFileDialog *TReportExport::Dialog()
{
    // Built on first use and kept, so the signal below is connected only once.
    if (dialog)
        return dialog;
    dialog = new QFileDialog(owner, QStringLiteral("Raport uprawnień"));
    dialog->setObjectName(QStringLiteral("ReportDialog1"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({QString::fromUtf8(CsvFilter), QString::fromUtf8(SqlFilter)});
    // Matches the first filter, the one selected at the start; the handler runs only when the
    // choice changes.
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setDirectory(TOpenDialog::StartFolder(QDir::homePath()));
    // The suffix follows the chosen kind.
    connect(dialog, &QFileDialog::filterSelected, this, [this](const QString &filter) {
        dialog->setDefaultSuffix(filter == QString::fromUtf8(SqlFilter) ? QStringLiteral("sql")
                                                                        : QStringLiteral("csv"));
    });
    return dialog;
}

void TReportExport::Run(const QString &database, const std::function<void()> &commit)
{
    QFileDialog *chooser = Dialog();
    if (chooser->exec() != QDialog::Accepted || chooser->selectedFiles().isEmpty())
        return;
    const QString path = chooser->selectedFiles().first();
    // The suffix decides the kind, not the filter: "a.SQL" gives a script, "a.txt" a CSV even
    // under the SQL filter. A bare "a" under that filter gets the default suffix, becomes "a.sql"
    // and gives a script.
    const bool script = QFileInfo(path).suffix().compare(QLatin1String("sql"), Qt::CaseInsensitive) == 0;
    if (session.ChangesPending()) {
        // The report is what the server holds: pending changes are in it only once committed.
        const auto answer = AskQuestion(owner,
                                        QStringLiteral("Są niezatwierdzone zmiany (%1). Raport pokazuje to, co ma "
                                                       "serwer.\n\nZatwierdzić je przed zapisaniem raportu? „Nie” "
                                                       "zapisze raport bez nich.")
                                            .arg(session.PendingStatements().size()),
                                        QStringLiteral("Raport uprawnień"),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel drops the whole report, while No goes on to write it without the pending changes.
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            commit();
    }
    Write(path, script, database);
}

bool TReportExport::Write(const QString &path, bool script, const QString &database)
{
    QStringList unwritten;
    {
        TReportProgress progress(owner, ProgressDelayMs);
        std::vector<TReportRecord> records;
        if (!session.ReadReport(records, [&](int count) { return progress.Read(count); }))
            return false;
        if (!TReportWriter::Write(path, script, records, database,
                                  [&](int done, int total) { return progress.Written(done, total); }, &unwritten))
            return false;
    }
    // The progress is gone, its timer with it, before the warning opens: it
    // can never come up over the warning and hold it.
    if (!unwritten.isEmpty())
        ShowUnwritten(owner, unwritten);
    return true;
}

void TReportExport::ShowUnwritten(QWidget *owner, const QStringList &unwritten)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Skrypt uprawnień"),
                    QStringLiteral("Skrypt nie odtworzy tych rekordów, bo żadna instrukcja GRANT ich nie nadaje; są "
                                   "w nim opisane w komentarzach:\n\n") +
                        FirstLines(unwritten, 15).join('\n'),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("UnwrittenRecords"));
    box.exec();
}
