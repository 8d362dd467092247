/*
 * Keeps the databases a user can choose from: those opened before, read from the user's settings,
 * and the aliases in the server's databases.conf. Load gathers both into one list, the recent ones
 * first, so that an alias already among them is not offered twice. Remember and Forget rewrite the
 * stored list straight away and do not touch a list already loaded, which shows the change only
 * after the next Load.
 */
#include "privileges/KnownDatabases.h"
#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

const char *const RecentKey = "databases/recent";

// The user's own settings file, in the XDG configuration folder.
QSettings UserSettings()
{
    // QSettings cannot be copied or moved, so this must stay a direct return of a temporary: C++17
    // builds it in the caller's variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kandrell"), QStringLiteral("kandrell"));
}

void SaveRecent(const QStringList &list)
{
    QSettings settings = UserSettings();
    settings.setValue(QLatin1String(RecentKey), list);
    settings.sync();
}

// The security database is no client's to open: its entry says so by name.
bool IsSecurityEntry(const QString &alias, const QString &path)
{
    return alias.compare(QLatin1String("security.db"), Qt::CaseInsensitive) == 0 ||
           path.endsWith(QLatin1String("/security3.fdb"), Qt::CaseInsensitive);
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
    // Moves the target to the front instead of storing it twice: [A, B] with B opened gives [B,
    // A]. A full list loses its oldest entry to the cap of MaxRecent.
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

std::vector<TDatabaseAlias> TKnownDatabases::ParseAliases(const QString &text, QStringList *notes)
{
    std::vector<TDatabaseAlias> aliases;
    int depth = 0;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The comment is cut off before braces are counted, so a brace behind # opens no block.
        const int hash = static_cast<int>(line.indexOf('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        // A block of settings belongs to the alias before it.
        const int opens = static_cast<int>(line.count('{')), closes = static_cast<int>(line.count('}'));
        if (depth > 0 || line.startsWith('{') || line.startsWith('}')) {
            depth = std::max(0, depth + opens - closes);
            continue;
        }
        if (line.isEmpty())
            continue;
        QString entry = line;
        // A block may open on the alias's own line: "a = /x {" leaves depth at 1 and the lines up
        // to the closing brace are skipped, while a block closed on the same line leaves depth at
        // 0.
        if (opens > 0) {
            entry.truncate(entry.indexOf('{'));
            depth = std::max(0, opens - closes);
        }
        const int eq = static_cast<int>(entry.indexOf('='));
        const QString alias = eq > 0 ? entry.left(eq).trimmed() : QString();
        const QString path = eq > 0 ? entry.mid(eq + 1).trimmed() : QString();
        if (alias.isEmpty() || path.isEmpty()) {
            if (notes)
                *notes << QStringLiteral("databases.conf, wiersz %1: pominięty, bo nie ma postaci „alias = ścieżka”: %2")
                              .arg(i + 1)
                              .arg(lines[i].trimmed());
            continue;
        }
        if (!IsSecurityEntry(alias, path))
            aliases.push_back({alias, path});
    }
    return aliases;
}

void TKnownDatabases::Load()
{
    entries.clear();
    notes.clear();
    for (const QString &target : Recent())
        entries.push_back({TKnownDatabase::TSource::Recent, target, QString()});
    QFile file(ConfigFolder() + QStringLiteral("/databases.conf"));
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        notes << QStringLiteral("Nie można odczytać %1: %2").arg(file.fileName(), file.errorString());
        return;
    }
    for (const TDatabaseAlias &alias : ParseAliases(QString::fromUtf8(file.readAll()), &notes)) {
        // The aliases added so far are compared too, so the first of two aliases with one name
        // wins. A recent target may be either the alias or its path.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const TKnownDatabase &e) {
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
