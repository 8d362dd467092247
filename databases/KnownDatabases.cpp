/*
 * Merges the databases the user opened before with the server's aliases into one list. The recent
 * targets live in the settings file, and each static call reads them from there, so what Remember
 * or Forget changes reaches the entries only at the next Load. Load takes the recent targets first
 * and then appends the aliases that match none of them.
 */
#include "databases/KnownDatabases.h"
#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

const char *const RecentKey = "databases/recent";

// The user's own settings file, in the XDG configuration folder.
QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kandrell"), QStringLiteral("kandrell"));
}

void SaveRecent(const QStringList &list)
{
    QSettings settings = UserSettings();
    settings.setValue(QLatin1String(RecentKey), list);
    settings.sync();
}

} // namespace

QString TKnownDatabase::Label() const
{
    return Source == TSource::Alias ? Target + QStringLiteral(" = ") + AliasPath : Target;
}

QStringList TKnownDatabases::Recent()
{
    const QSettings settings = UserSettings();
    QStringList list = settings.value(QLatin1String(RecentKey)).toStringList();
    // Cleaned on reading, as the file may hold empty or repeated lines; of duplicates the first
    // stays, which is the newest.
    list.removeAll(QString());
    list.removeDuplicates();
    return list.mid(0, MaxRecent);
}

void TKnownDatabases::Remember(const QString &target)
{
    if (target.trimmed().isEmpty())
        return;
    QStringList list = Recent();
    // Already the newest: the file is not written again on every connection.
    if (!list.isEmpty() && list.first() == target)
        return;
    // Removing before prepending moves a known target to the front: with a, b, c stored,
    // remembering c gives c, a, b.
    list.removeAll(target);
    list.prepend(target);
    SaveRecent(list.mid(0, MaxRecent));
}

void TKnownDatabases::Forget(const QString &target)
{
    QStringList list = Recent();
    list.removeAll(target);
    SaveRecent(list);
}

QString TKnownDatabases::ConfigFolder()
{
    const QByteArray folder = qgetenv("FIREBIRD");
    return folder.isEmpty() ? QString::fromLatin1(SystemConfigFolder) : QString::fromLocal8Bit(folder);
}

void TKnownDatabases::Load()
{
    entries.clear();
    notes.clear();
    for (const QString &target : Recent())
        entries.push_back({TKnownDatabase::TSource::Recent, target, QString()});
    const QString conf = ConfigFolder() + QStringLiteral("/databases.conf");
    if (!QFile::exists(conf))
        return;
    for (const TDatabaseAlias &alias : TDatabasesConf().Read(conf, &notes)) {
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const TKnownDatabase &e) {
            // An alias is dropped when its name or its path is already a target. Two aliases of
            // one path can both stay, since an alias entry's Target is its name.
            return e.Target == alias.Alias || e.Target == alias.Path;
        });
        if (!known)
            entries.push_back({TKnownDatabase::TSource::Alias, alias.Alias, alias.Path});
    }
}

QStringList TKnownDatabases::Targets() const
{
    QStringList targets;
    for (const TKnownDatabase &entry : entries)
        targets << entry.Target;
    return targets;
}
