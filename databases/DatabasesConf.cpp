#include "databases/DatabasesConf.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <firebird/Interface.h>

namespace {

// The security database is no client's to open: its entry says so by name.
bool IsSecurityEntry(const QString &alias, const QString &path)
{
    return alias.compare(QLatin1String("security.db"), Qt::CaseInsensitive) == 0 ||
           path.endsWith(QLatin1String("/security3.fdb"), Qt::CaseInsensitive);
}

// The line up to a # that is not inside double quotes.
QString WithoutComment(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.left(i);
    }
    return line;
}

// How many braces open and close outside quotes; where the first opens, or -1.
struct TBraces {
    int Opens = 0, Closes = 0, First = -1;
};
TBraces CountBraces(const QString &line)
{
    TBraces braces;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '{') {
            if (braces.First < 0)
                braces.First = i;
            ++braces.Opens;
        } else if (!quoted && line[i] == '}') {
            ++braces.Closes;
        }
    }
    return braces;
}

// A value without the double quotes around it; nothing when a quote is left open
// or text follows the closing one.
std::optional<QString> Unquoted(const QString &value)
{
    if (!value.startsWith('"'))
        return value.contains('"') ? std::nullopt : std::optional<QString>(value);
    const int end = static_cast<int>(value.indexOf('"', 1));
    if (end < 0 || !value.mid(end + 1).trimmed().isEmpty())
        return std::nullopt;
    return value.mid(1, end - 1);
}

// Text that is no configuration file: a NUL, another control character, or
// bytes that are not UTF-8.
bool IsBinary(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return decoder.hasError();
}

QString Note(const QString &path, int line, const QString &what)
{
    return line > 0 ? QStringLiteral("%1, wiersz %2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(what)
                    : QStringLiteral("%1: %2").arg(path, what);
}

std::optional<QByteArray> ReadFromDisk(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // One byte past the cap is enough to tell the file is too large.
    return file.read(TDatabasesConf::MaxBytes + 1);
}

QStringList ListOnDisk(const QString &pattern)
{
    const QFileInfo info(pattern);
    QStringList files;
    for (const QString &name : QDir(info.path()).entryList({info.fileName()}, QDir::Files, QDir::Name))
        files << info.path() + '/' + name;
    return files;
}

} // namespace

TDatabasesConf::TDatabasesConf(QHash<QString, QString> macros, TReadFile read, TListFiles list)
    : macros(std::move(macros)), read(std::move(read)), list(std::move(list))
{
}

TDatabasesConf::TDatabasesConf() : TDatabasesConf(ClientMacros(), ReadFromDisk, ListOnDisk) {}

QHash<QString, QString> TDatabasesConf::ClientMacros()
{
    QHash<QString, QString> known;
    Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
    auto add = [&known](const char *name, const char *value) {
        if (value && *value)
            known.insert(QString::fromLatin1(name), QDir::cleanPath(QString::fromLocal8Bit(value)));
    };
    add("root", config->getRootDirectory());
    add("install", config->getInstallDirectory());
    const std::pair<const char *, unsigned> folders[] = {
        {"dir_conf", Firebird::IConfigManager::DIR_CONF},         {"dir_secdb", Firebird::IConfigManager::DIR_SECDB},
        {"dir_plugins", Firebird::IConfigManager::DIR_PLUGINS},   {"dir_udf", Firebird::IConfigManager::DIR_UDF},
        {"dir_sample", Firebird::IConfigManager::DIR_SAMPLE},     {"dir_sampledb", Firebird::IConfigManager::DIR_SAMPLEDB},
        {"dir_intl", Firebird::IConfigManager::DIR_INTL},         {"dir_msg", Firebird::IConfigManager::DIR_MSG},
        {"dir_bin", Firebird::IConfigManager::DIR_BIN},           {"dir_sbin", Firebird::IConfigManager::DIR_SBIN},
        {"dir_lib", Firebird::IConfigManager::DIR_LIB},           {"dir_log", Firebird::IConfigManager::DIR_LOG},
        {"dir_misc", Firebird::IConfigManager::DIR_MISC},         {"dir_guard", Firebird::IConfigManager::DIR_GUARD}};
    for (const auto &[name, code] : folders)
        add(name, config->getDirectory(code));
    return known;
}

std::vector<TDatabaseAlias> TDatabasesConf::Read(const QString &path, QStringList *notes) const
{
    std::vector<TDatabaseAlias> aliases;
    ReadInto(path, {}, aliases, notes);
    return aliases;
}

std::vector<TDatabaseAlias> TDatabasesConf::Parse(const QString &text, const QString &path, QStringList *notes) const
{
    std::vector<TDatabaseAlias> aliases;
    ParseInto(text, path, {path}, aliases, notes);
    return aliases;
}

void TDatabasesConf::ReadInto(const QString &path, QStringList chain, std::vector<TDatabaseAlias> &aliases,
                              QStringList *notes) const
{
    if (chain.contains(path) || chain.size() >= MaxDepth) {
        notes->append(Note(path, 0, QStringLiteral("pominięty: dołącza sam siebie albo dołączenia sięgają za głęboko")));
        return;
    }
    chain << path;
    QString error;
    const std::optional<QByteArray> bytes = read(path, &error);
    if (!bytes) {
        notes->append(QStringLiteral("Nie można odczytać %1: %2").arg(path, error));
        return;
    }
    if (bytes->size() > MaxBytes) {
        notes->append(Note(path, 0, QStringLiteral("pominięty: większy niż %1 KiB, to nie jest plik aliasów")
                                        .arg(MaxBytes / 1024)));
        return;
    }
    if (IsBinary(*bytes)) {
        notes->append(Note(path, 0, QStringLiteral("pominięty: zawiera dane binarne, to nie jest plik aliasów")));
        return;
    }
    ParseInto(QString::fromUtf8(*bytes), path, chain, aliases, notes);
}

std::optional<QString> TDatabasesConf::Expand(const QString &value, const QString &path, QString *unknown) const
{
    QString out;
    int at = 0;
    while (at < value.size()) {
        const int start = static_cast<int>(value.indexOf(QLatin1String("$("), at));
        if (start < 0)
            break;
        const int end = static_cast<int>(value.indexOf(')', start));
        if (end < 0)
            break;
        out += value.mid(at, start - at);
        const QString name = value.mid(start + 2, end - start - 2).trimmed().toLower();
        if (name == QLatin1String("this")) {
            out += QFileInfo(path).absolutePath();
        } else if (macros.contains(name)) {
            out += macros.value(name);
        } else {
            *unknown = value.mid(start, end - start + 1);
            return std::nullopt;
        }
        at = end + 1;
    }
    return out + value.mid(at);
}

void TDatabasesConf::ParseInto(const QString &text, const QString &path, const QStringList &chain,
                               std::vector<TDatabaseAlias> &aliases, QStringList *notes) const
{
    int block = 0;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = WithoutComment(lines[i]).trimmed();
        const TBraces braces = CountBraces(line);
        // A block of settings belongs to the alias before it.
        if (block > 0 || line.startsWith('{') || line.startsWith('}')) {
            block = std::max(0, block + braces.Opens - braces.Closes);
            continue;
        }
        if (line.isEmpty())
            continue;
        QString entry = line;
        if (braces.First >= 0) {
            entry.truncate(braces.First);
            entry = entry.trimmed();
            block = std::max(0, braces.Opens - braces.Closes);
        }
        const auto skip = [&](const QString &why) {
            notes->append(Note(path, i + 1, QStringLiteral("pominięty, bo %1: %2").arg(why, lines[i].trimmed())));
        };
        QString unknown;
        // include <file>: the file's entries in its place.
        if (entry.startsWith(QLatin1String("include"), Qt::CaseInsensitive) && entry.size() > 7 &&
            entry[7].isSpace()) {
            const std::optional<QString> file = Unquoted(entry.mid(8).trimmed());
            const std::optional<QString> expanded = file ? Expand(*file, path, &unknown) : std::nullopt;
            if (!file || file->isEmpty())
                skip(QStringLiteral("nazwa dołączanego pliku jest zła"));
            else if (!expanded)
                skip(QStringLiteral("makro %1 jest nieznane").arg(unknown));
            else {
                const QString target = QDir(QFileInfo(path).absolutePath()).absoluteFilePath(*expanded);
                const bool pattern = QFileInfo(target).fileName().contains(QRegularExpression(QStringLiteral("[*?]")));
                for (const QString &included : pattern ? list(target) : QStringList{target})
                    ReadInto(included, chain, aliases, notes);
            }
            continue;
        }
        const int eq = static_cast<int>(entry.indexOf('='));
        const std::optional<QString> alias = eq > 0 ? Unquoted(entry.left(eq).trimmed()) : std::nullopt;
        const std::optional<QString> value = eq > 0 ? Unquoted(entry.mid(eq + 1).trimmed()) : std::nullopt;
        if (!alias || !value || alias->isEmpty() || value->isEmpty()) {
            skip(QStringLiteral("nie ma postaci „alias = ścieżka”"));
            continue;
        }
        const std::optional<QString> expanded = Expand(*value, path, &unknown);
        if (!expanded) {
            skip(QStringLiteral("makro %1 jest nieznane").arg(unknown));
            continue;
        }
        if (!IsSecurityEntry(*alias, *expanded))
            aliases.push_back({*alias, *expanded});
    }
}
