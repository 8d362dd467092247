#include "accounts/FootprintReader.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include <QCoreApplication>
#include <QProgressDialog>

bool TFootprintReading::HoldsAnything() const
{
    for (const TAccountFootprint &f : Footprints)
        if (f.HoldsAnything() || !f.Owned.empty())
            return true;
    return false;
}

QStringList TFootprintReading::Unopened() const
{
    QStringList lines;
    for (const TAccountFootprint &f : Footprints)
        if (!f.Opened)
            lines << f.Database + QStringLiteral(": nie otwarto: ") + f.Error;
    return lines;
}

QStringList TFootprintReading::Lines() const
{
    QStringList lines;
    for (const TAccountFootprint &f : Footprints) {
        const QStringList held = f.Lines();
        if (f.Opened && !held.isEmpty())
            lines << f.Database + QStringLiteral(": ") + held.join(QStringLiteral("; "));
    }
    return lines;
}

TFootprintReading TFootprintReader::Read(QWidget *owner, const QStringList &databases, const QStringList &params,
                                         const QString &account, int delayMs)
{
    TFootprintReading reading;
    if (databases.isEmpty())
        return reading;
    TBusyCursor busy;
    QProgressDialog progress(QStringLiteral("Czytanie uprawnień konta %1 w znanych bazach…").arg(account),
                             QStringLiteral("Anuluj"), 0, static_cast<int>(databases.size()), owner);
    PrepareProgress(progress, QStringLiteral("FootprintProgress"), QStringLiteral("Dostęp konta"), delayMs);
    for (int i = 0; i < databases.size(); ++i) {
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            reading.Cancelled = true;
            break;
        }
        progress.setLabelText(QStringLiteral("Czytanie uprawnień konta %1: %2").arg(account, databases[i]));
        reading.Footprints.push_back(ReadAccountFootprint(databases[i], params, account));
        progress.setValue(i + 1);
    }
    QCoreApplication::processEvents();
    reading.Cancelled = reading.Cancelled || progress.wasCanceled();
    return reading;
}
