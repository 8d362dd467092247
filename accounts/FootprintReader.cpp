/*
 * Reads what one account name holds in a list of databases, one at a time, and sums the result up
 * for display. For each database the reader first settles transactions in limbo, then reads the
 * footprint, then marks it when the same file was already read under another name. The summary
 * methods work only on the footprints collected, so they also answer for a reading that was
 * cancelled half-way.
 */
#include "accounts/FootprintReader.h"
#include "server/TIBDatabase.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

std::vector<TMapping> TFootprintReading::GlobalMappings() const
{
    // Mappings are told apart by name alone, and the first one met is kept, so a mapping read
    // through three databases appears once.
    std::vector<TMapping> global;
    for (const TAccountFootprint &f : Footprints)
        for (const TMapping &m : f.Mappings)
            if (m.Global && std::none_of(global.begin(), global.end(), [&](const TMapping &g) { return g.Name == m.Name; }))
                global.push_back(m);
    return global;
}

QStringList TFootprintReading::GlobalLines() const
{
    // The first database that opened and read its mappings speaks for the whole server. Its answer
    // is final even when it is empty; later ones are not asked.
    for (const TAccountFootprint &f : Footprints)
        if (f.Opened && f.MappingError.isEmpty())
            return f.MappingLines(true);
    return {};
}

QString TFootprintReading::MappingWarning() const
{
    QStringList names;
    // Each database's own mappings are gathered before the global ones. A global mapping comes
    // back from several databases, so titles already listed are passed over.
    for (const TAccountFootprint &f : Footprints)
        if (f.SameAs.isEmpty())
            for (bool global : {false, true})
                for (const TMapping &m : f.NamingMappings(global))
                    if (!names.contains(MappingRules::Title(m)))
                        names << MappingRules::Title(m);
    if (names.isEmpty())
        return QString();
    return QStringLiteral("Mapowania tej nazwy (%1) nie znikają z kontem: mapują każde konto o tej nazwie, także "
                          "założone później. Odebranie wszystkiego usuwa je razem z uprawnieniami "
                          "(DROP MAPPING, DROP GLOBAL MAPPING).")
        .arg(ShortList(names));
}

bool TFootprintReading::HoldsAnything() const
{
    // Footprints marked SameAs are not skipped here: one global mapping is enough for a yes, so
    // meeting it twice does no harm.
    for (const TAccountFootprint &f : Footprints)
        if (!f.NamingMappings(true).empty())
            return true;
    // Ownership is asked for separately: a name that only owns objects still counts as holding
    // something.
    for (const TAccountFootprint &f : Footprints)
        if (f.SameAs.isEmpty() && (f.HoldsAnything() || !f.Owned.empty()))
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
    const QStringList global = GlobalLines();
    if (!global.isEmpty())
        lines << QStringLiteral("cały serwer: ") + global.join(QStringLiteral("; "));
    for (const TAccountFootprint &f : Footprints) {
        // The global mappings were put in front once, so this part covers only what belongs to the
        // single database. One that holds nothing gets no line.
        const QStringList held = f.Lines();
        if (f.Opened && f.SameAs.isEmpty() && !held.isEmpty())
            lines << f.Database + QStringLiteral(": ") + held.join(QStringLiteral("; "));
    }
    return lines;
}

QStringList TFootprintReading::OtherAccountBases() const
{
    QStringList lines;
    for (const TAccountFootprint &f : Footprints)
        if (f.Opened && !f.OtherAccounts.isEmpty())
            lines << f.Database + QStringLiteral(": ") + f.OtherAccountsNote();
    return lines;
}

void TFootprintReader::MarkSameDatabase(const std::vector<TAccountFootprint> &earlier, TAccountFootprint &footprint)
{
    // Without this, two databases whose server name is unknown would compare equal as empty
    // strings and pass for one file.
    if (footprint.ServerName.isEmpty())
        return;
    // Twice in one clean-up, the second attachment would wait for the first's
    // revokes: the file is taken once, under the name met first.
    for (const TAccountFootprint &e : earlier)
        if (e.SameAs.isEmpty() && e.ServerName == footprint.ServerName) {
            // Only an unmarked entry can be matched, so the marks never form a chain: when A, B
            // and C are one file, B and C both point to A.
            footprint.SameAs = e.Database;
            return;
        }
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
    // One attachment to each file stays open to the end of the reading: the
    // server then names that file alike through every other name of it (a
    // hard link), which MarkSameDatabase compares.
    std::vector<std::unique_ptr<TIBDatabase>> held;
    for (int i = 0; i < databases.size(); ++i) {
        // Lets a click on Anuluj arrive before the next database is begun. The loop looks at it
        // only between databases, so one already being read is finished.
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            reading.Cancelled = true;
            break;
        }
        progress.setLabelText(QStringLiteral("Czytanie uprawnień konta %1: %2").arg(account, databases[i]));
        // A transaction left in limbo would make the reading fail ("stuck in
        // limbo"): Kandrell's own are ended by their rule first.
        const std::vector<TLimboFinding> limbo = TLimboTransactions::Resolve(databases[i], params);
        reading.Limbo.insert(reading.Limbo.end(), limbo.begin(), limbo.end());
        std::unique_ptr<TIBDatabase> attached;
        TAccountFootprint footprint = ReadAccountFootprint(databases[i], params, account, &attached);
        // Must come before the footprint joins the list, or it would find itself there and be
        // marked as its own duplicate.
        MarkSameDatabase(reading.Footprints, footprint);
        // A second attachment to a file already held is not kept; it is released at the end of
        // this round.
        if (attached && footprint.SameAs.isEmpty())
            held.push_back(std::move(attached));
        reading.Footprints.push_back(std::move(footprint));
        progress.setValue(i + 1);
    }
    // Catches an Anuluj pressed during the last database. Cancelled can therefore be true although
    // every footprint was read.
    QCoreApplication::processEvents();
    reading.Cancelled = reading.Cancelled || progress.wasCanceled();
    return reading;
}
