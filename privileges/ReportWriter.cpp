#include "privileges/ReportWriter.h"
#include "ui/Exception.h"
#include <QSaveFile>

bool TReportWriter::Write(const QString &path, bool script, const std::vector<TReportRecord> &records,
                          const QString &database, const TProgress &progress,
                          QStringList *unwritten)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, file.errorString()));
    QStringList lines, left;
    if (script) {
        // Names are UTF-8 whatever the locale of the isql that runs it.
        lines << QStringLiteral("-- Uprawnienia kont, ról i PUBLIC w bazie %1").arg(database)
              << QStringLiteral("-- Uruchom: isql-fb -user SYSDBA -i plik.sql localhost:ścieżka/bazy.fdb")
              << QStringLiteral("SET NAMES UTF8;");
        lines << ReportScript(records, QStringLiteral("SYSDBA"), &left);
        for (const QString &record : left)
            lines << QStringLiteral("-- nie do odtworzenia skryptem: ") + record;
        lines << QStringLiteral("COMMIT;");
    }
    const int total = static_cast<int>(script ? lines.size() : records.size());
    // A byte-order mark, so that a spreadsheet reads the Polish letters as UTF-8.
    if (!script)
        file.write("\xEF\xBB\xBF" + CsvHeader().toUtf8());
    for (int i = 0; i < total; ++i) {
        file.write(script ? (lines[i] + '\n').toUtf8() : CsvLine(records[static_cast<size_t>(i)]).toUtf8());
        // Cancelled, nothing is written: neither a part nor over an older file.
        if (i % 256 == 0 && progress && !progress(i, total)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        throw Exception(QStringLiteral("Nie można zapisać pliku %1: %2").arg(path, file.errorString()));
    if (unwritten)
        *unwritten = left;
    return true;
}
