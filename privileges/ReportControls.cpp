// The privileges window's report: every privilege record of the database
// written as CSV or as a restoring script, atomically, with a progress
// dialog that can cancel it.
#include "privileges/ReportWriter.h"
#include "privileges/Unit_Uprawnienia.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

const char *const CsvFilter = "Arkusz CSV (*.csv)";
const char *const SqlFilter = "Skrypt SQL (*.sql)";

} // namespace

QFileDialog *TForm_Uprawnienia::ReportDialog()
{
    if (ReportDialog1)
        return ReportDialog1;
    ReportDialog1 = new QFileDialog(this, QStringLiteral("Raport uprawnień"));
    ReportDialog1->setObjectName(QStringLiteral("ReportDialog1"));
    ReportDialog1->setAcceptMode(QFileDialog::AcceptSave);
    ReportDialog1->setNameFilters({QString::fromUtf8(CsvFilter), QString::fromUtf8(SqlFilter)});
    ReportDialog1->setDefaultSuffix(QStringLiteral("csv"));
    ReportDialog1->setDirectory(TOpenDialog::StartFolder(QDir::homePath()));
    // The suffix follows the chosen kind.
    connect(ReportDialog1, &QFileDialog::filterSelected, this, [this](const QString &filter) {
        ReportDialog1->setDefaultSuffix(filter == QString::fromUtf8(SqlFilter) ? QStringLiteral("sql")
                                                                               : QStringLiteral("csv"));
    });
    return ReportDialog1;
}

void TForm_Uprawnienia::aRaportExecute()
{
    if (!IBDatabase1.Connected())
        return;
    QFileDialog *dialog = ReportDialog();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    const QString path = dialog->selectedFiles().first();
    const bool script = QFileInfo(path).suffix().compare(QLatin1String("sql"), Qt::CaseInsensitive) == 0;
    if (ChangesPending) {
        // The report is what the server holds: pending changes are in it only once committed.
        const auto answer = AskQuestion(this,
                                        QStringLiteral("Są niezatwierdzone zmiany (%1). Raport pokazuje to, co ma "
                                                       "serwer.\n\nZatwierdzić je przed zapisaniem raportu? „Nie” "
                                                       "zapisze raport bez nich.")
                                            .arg(PendingStatements.size()),
                                        QStringLiteral("Raport uprawnień"),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes) {
            CommitChanges();
            LoadPrivileges();
            UpdatePrivilegeActions();
        }
    }
    WriteReport(path, script);
}

namespace {

// The progress of a long report; shown only past ProgressDelay, so a quick
// one never flashes a dialog.
class TReportProgress {
public:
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
    void Writing(int total)
    {
        dialog.setLabelText(QStringLiteral("Zapisywanie raportu…"));
        dialog.setRange(0, total);
        dialog.setValue(0);
    }
    // False once the user cancelled.
    bool Step(int value)
    {
        dialog.setValue(value);
        return !dialog.wasCanceled();
    }

private:
    QProgressDialog dialog;
};

} // namespace

bool TForm_Uprawnienia::WriteReport(const QString &path, bool script)
{
    TReportProgress progress(this, ReportProgressDelayMs);
    std::vector<TReportRecord> records;
    // Its own read-only transaction, ended whatever happens: what the
    // server holds now, never the window's pending changes.
    struct TEnded {
        TIBTransaction &transaction;
        ~TEnded()
        {
            try {
                transaction.Rollback();
            } catch (...) {
                // A lost attachment is reported by the read itself.
            }
        }
    } ended{IBTransactionRaport};
    sqlRaport.Close();
    sqlRaport.Open();
    const TIBField grantee = sqlRaport.Fields(0), granteeType = sqlRaport.Fields(1), object = sqlRaport.Fields(2),
                   objectType = sqlRaport.Fields(3), view = sqlRaport.Fields(4), privilege = sqlRaport.Fields(5),
                   field = sqlRaport.Fields(6), option = sqlRaport.Fields(7), grantor = sqlRaport.Fields(8);
    while (!sqlRaport.Eof()) {
        records.push_back({WithoutPadding(grantee.AsString()), granteeType.AsString().toInt(),
                           WithoutPadding(object.AsString()), objectType.AsString().toInt(), view.AsString() == QLatin1String("1"),
                           TrimControls(privilege.AsString()), WithoutPadding(field.AsString()), option.AsString(),
                           WithoutPadding(grantor.AsString())});
        sqlRaport.Next();
        if (records.size() % 256 == 0 && !progress.Read(static_cast<int>(records.size()))) {
            sqlRaport.Close();
            return false;
        }
    }
    sqlRaport.Close();

    QStringList unwritten;
    bool writing = false;
    const bool written = TReportWriter::Write(path, script, records, DatabaseFile, Form1->LoginUser,
                                              [&](int done, int total) {
                                                  if (!writing)
                                                      progress.Writing(total);
                                                  writing = true;
                                                  return progress.Step(done);
                                              },
                                              &unwritten);
    if (!written)
        return false;
    if (!unwritten.isEmpty())
        ShowUnwritten(unwritten);
    return true;
}
