#pragma once
// Writes a database's privilege records to a file, apart from any widget: as
// CSV a spreadsheet reads safely, or as the script that restores them. The
// file is written whole or not at all; progress and cancel go through a
// callback, so the window decides how they show.
#include "privileges/ReportRules.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TReportWriter {
public:
    // Told every so often how far the writing is (done of total); false cancels.
    using TProgress = std::function<bool(int done, int total)>;

    // `database` for the script's header. The script is run as SYSDBA, as
    // its header says: every record SYSDBA did not grant names its grantor,
    // whoever wrote the script. False when cancelled: no file written, an older one left whole. A
    // record the script cannot restore is described in `unwritten` and
    // written as a comment. Throws Exception when the file cannot be written.
    static bool Write(const QString &path, bool script, const std::vector<TReportRecord> &records,
                      const QString &database, const TProgress &progress,
                      QStringList *unwritten);
};
