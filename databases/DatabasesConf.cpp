/*
 * Reads a Firebird alias file, together with the files it includes, into pairs of alias and path,
 * and collects Polish notes on what was passed over or refused. ReadInto loads a file and hands
 * its text to ParseInto, which calls Include for an include line, which calls ReadInto again, so
 * the recursion follows the tree of includes. One TReading is shared by that whole recursion and
 * holds the aliases, the counters and the reasons to stop. Finish must come last: it decides
 * whether the aliases are returned at all. Files are reached only through the read, list and
 * resolve functions given to the constructor.
 */
#include "databases/DatabasesConf.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <firebird/Interface.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The security database is no client's to open: its entry says so by name.
bool IsSecurityEntry(const QString &alias, const QString &path)
{
    // The slash in the suffix matters: /data/mysecurity3.fdb stays an ordinary entry.
    return alias.compare(QLatin1String("security.db"), Qt::CaseInsensitive) == 0 ||
           path.endsWith(QLatin1String("/security3.fdb"), Qt::CaseInsensitive);
}

// The line up to a # that is not inside double quotes.
QString WithoutComment(const QString &line)
{
    // Quotes are tracked within one line only. In a = "/x # y the open quote hides the #, the line
    // comes back whole, and Unquoted then rejects its value.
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
    // A quote is accepted only as the first character: "/x y" in quotes gives /x y, while /a"b
    // gives nothing. A pair of quotes with nothing between gives an empty string, not nothing, so
    // callers test for emptiness as well.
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
    // Without the cast, bytes of letters outside ASCII would be negative where char is signed, and
    // would count as control characters.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return true;
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of a state
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a string, so this otherwise unneeded
    // variable must stay for hasError to mean anything.
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return decoder.hasError();
}

QString Note(const QString &path, int line, const QString &what)
{
    return line > 0 ? QStringLiteral("%1, wiersz %2: %3").arg(QFileInfo(path).fileName()).arg(line).arg(what)
                    : QStringLiteral("%1: %2").arg(path, what);
}

// Only a regular file is read: opened without waiting (a FIFO would block
// the open until someone writes to it) and checked before the first byte.
std::optional<QByteArray> ReadFromDisk(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return std::nullopt;
    }
    // Once open succeeds, the QFile owns the descriptor and closes it on each later return; until
    // then it has to be closed by hand.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return std::nullopt;
    }
    // Asking the open descriptor, not the path, checks the very file that is about to be read,
    // even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("to nie jest zwykły plik");
        return std::nullopt;
    }
    // One byte past the cap is enough to tell the file is too large.
    return file.read(TDatabasesConf::MaxBytes + 1);
}

bool IsPattern(const QString &part)
{
    return part.contains('*') || part.contains('?');
}

// The files a pattern names, any part of it holding * or ?, sorted by name
// within each folder; at most MaxFiles + 1 of them.
QStringList ListOnDisk(const QString &pattern)
{
    const QStringList parts = QDir::cleanPath(pattern).split('/', Qt::SkipEmptyParts);
    QStringList found{QStringLiteral("/")};
    for (int i = 0; i < parts.size() && !found.isEmpty(); ++i) {
        const bool last = i == parts.size() - 1;
        QStringList next;
        for (const QString &folder : found) {
            const QString base = folder.endsWith('/') ? folder : folder + '/';
            if (!IsPattern(parts[i])) {
                if (last ? QFileInfo::exists(base + parts[i]) : QFileInfo(base + parts[i]).isDir())
                    next << base + parts[i];
                continue;
            }
            // System also lets through FIFOs, sockets and dangling links in the last part. Include
            // drops the links that do not resolve, and ReadFromDisk refuses what is not a regular
            // file.
            const QDir::Filters kinds = last ? QDir::Files | QDir::System | QDir::Hidden
                                             : QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
            for (const QString &name : QDir(base).entryList({parts[i]}, kinds, QDir::Name))
                next << base + name;
            if (next.size() > TDatabasesConf::MaxFiles)
                break;
        }
        // The one path beyond MaxFiles is kept on purpose: it lets the count in ReadInto pass the
        // limit, so the cut is reported and not silent.
        found = next.mid(0, TDatabasesConf::MaxFiles + 1);
    }
    return found;
}

// Links and . and .. resolved; empty when there is no such file.
QString ResolveOnDisk(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString Refusal(const QString &why)
{
    return QStringLiteral("serwer odrzuca cały plik aliasów i każde połączenie, bo %1").arg(why);
}

} // namespace

// The state of one Read or Parse, passed by reference through all nested files, so its limits hold
// for the files together. A refusal makes Finish return no aliases; a reached bound keeps those
// read so far.
struct TDatabasesConf::TReading {
    std::vector<TDatabaseAlias> aliases;
    QStringList notes;
    int files = 0, patterns = 0;
    qint64 bytes = 0;
    // Every alias named so far, the security database's included: the server
    // refuses a name given twice.
    QSet<QString> names;
    // The first repeated name, held back here because it does not stop the reading: an illegal
    // line further down still becomes the refusal that is reported.
    QString twice;
    // The server's refusal of the whole file, or our own bound reached.
    QString refused, capped;
    bool Stopped() const { return !refused.isEmpty() || !capped.isEmpty(); }
};

TDatabasesConf::TDatabasesConf(QHash<QString, QString> macros, TReadFile read, TListFiles list, TResolve resolve)
    : macros(std::move(macros)), read(std::move(read)), list(std::move(list)), resolve(std::move(resolve))
{
    // The parameter of the same name has been moved from, hence this->. The default only tidies
    // the text of a path, so no link is followed and no file counts as missing.
    if (!this->resolve)
        this->resolve = [](const QString &path) { return QDir::cleanPath(path); };
}

TDatabasesConf::TDatabasesConf() : TDatabasesConf(ClientMacros(), ReadFromDisk, ListOnDisk, ResolveOnDisk) {}

QHash<QString, QString> TDatabasesConf::ClientMacros()
{
    QHash<QString, QString> known;
    Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
    // A folder the client library does not give is left out, so its macro stays unknown and is
    // refused, rather than expanding to nothing and yielding a wrong path. Names are kept in lower
    // case, the form Expand looks up.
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

QString TDatabasesConf::Key(const QString &path) const
{
    // Only the folder is resolved, the file name stays as written. If /etc/fb links to /opt/fb,
    // a.conf has the key /opt/fb/a.conf by either route, but a link b.conf to it keeps a key of
    // its own.
    const QFileInfo info(path);
    const QString folder = resolve(info.absolutePath());
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + '/' + info.fileName();
}

std::vector<TDatabaseAlias> TDatabasesConf::Read(const QString &path, QStringList *notes) const
{
    TReading reading;
    // The chain starts with the file's own key, so a file that includes itself is caught by the
    // first Include.
    ReadInto(path, {Key(path)}, reading);
    return Finish(reading, notes);
}

std::vector<TDatabaseAlias> TDatabasesConf::Parse(const QString &text, const QString &path, QStringList *notes) const
{
    // The given text is not counted as a file or towards the total bytes, nor checked for binary
    // data; that applies to the files it includes.
    TReading reading;
    ParseInto(text, path, {Key(path)}, reading);
    return Finish(reading, notes);
}

// Appends to notes, which must not be null, and leaves what the list already held. It moves the
// aliases out, so a reading can be finished once.
std::vector<TDatabaseAlias> TDatabasesConf::Finish(TReading &reading, QStringList *notes) const
{
    // A repeated name refuses the file only after a complete reading; with a bound reached, the
    // aliases read so far are returned.
    if (reading.refused.isEmpty() && !reading.twice.isEmpty() && reading.capped.isEmpty())
        reading.refused = reading.twice;
    if (reading.notes.size() > MaxNotes) {
        // The summary takes the last place. Were MaxNotes 10, then 25 notes would leave 9 and a
        // line saying 16 more. A refusal or a reached bound is added after that, so it is not cut
        // off.
        const int more = static_cast<int>(reading.notes.size()) - (MaxNotes - 1);
        reading.notes = reading.notes.mid(0, MaxNotes - 1);
        reading.notes << QStringLiteral("…i %1 innych wierszy pominiętych").arg(more);
    }
    *notes << reading.notes;
    if (!reading.refused.isEmpty()) {
        *notes << reading.refused;
        return {};
    }
    if (!reading.capped.isEmpty())
        *notes << reading.capped;
    return std::move(reading.aliases);
}

// `chain` ends with this file's resolved path.
void TDatabasesConf::ReadInto(const QString &path, QStringList chain, TReading &reading) const
{
    // Counted before the read, so files that cannot be opened use up the limit too.
    if (++reading.files > MaxFiles) {
        reading.capped = Note(path, 0, QStringLiteral("nie przeczytany: aliasy czytano już z %1 plików, "
                                                      "dalszych dołączeń nie czytano").arg(MaxFiles));
        return;
    }
    QString error;
    const std::optional<QByteArray> bytes = read(path, &error);
    // An unreadable, oversized or binary file costs only a note and the reading goes on; passing
    // the limit on files or total bytes stops it.
    if (!bytes) {
        reading.notes.append(QStringLiteral("Nie można odczytać %1: %2").arg(path, error));
        return;
    }
    if (bytes->size() > MaxBytes) {
        reading.notes.append(Note(path, 0, QStringLiteral("pominięty: większy niż %1 KiB, to nie jest plik aliasów")
                                               .arg(MaxBytes / 1024)));
        return;
    }
    reading.bytes += bytes->size();
    if (reading.bytes > MaxTotalBytes) {
        reading.capped = Note(path, 0, QStringLiteral("nie przeczytany: pliki aliasów mają już razem ponad %1 KiB, "
                                                      "dalszych dołączeń nie czytano").arg(MaxTotalBytes / 1024));
        return;
    }
    if (IsBinary(*bytes)) {
        reading.notes.append(Note(path, 0, QStringLiteral("pominięty: zawiera dane binarne, to nie jest plik aliasów")));
        return;
    }
    ParseInto(QString::fromUtf8(*bytes), path, chain, reading);
}

void TDatabasesConf::Include(const QString &written, const QString &path, int line, const QStringList &chain,
                             TReading &reading) const
{
    const auto refuse = [&](const QString &why) { reading.refused = Note(path, line, Refusal(why)); };
    // The server's own limit; a circle reaches it for sure, so it is said at once.
    const QString tooDeep = QStringLiteral("dołączenia sięgają głębiej niż %1 poziomy albo zataczają koło "
                                           "(serwer: „Include depth too big”): include %2").arg(MaxDepth).arg(written);
    // The chain holds one key for each file now open, the first included. Were MaxDepth 2, the
    // first file and one it includes could include others, but a third level could not.
    if (chain.size() > MaxDepth)
        return refuse(tooDeep);
    QString unknown;
    const std::optional<QString> file = Unquoted(written);
    // Expand runs only on a well-formed name. The bad name is therefore tested first, and unknown
    // is filled by the time the macro message needs it.
    const std::optional<QString> expanded = file ? Expand(*file, path, &unknown) : std::nullopt;
    if (!file || file->isEmpty())
        return refuse(QStringLiteral("nazwa dołączanego pliku jest zła (serwer: „illegal line”): include %1").arg(written));
    if (!expanded)
        return refuse(QStringLiteral("makro %1 jest nieznane (serwer: „illegal line”)").arg(unknown));
    const QString notFound = QStringLiteral("nie ma pliku %1 (serwer: „File to include not found”)");
    // Measured: Firebird 3 finds no included file whose path holds a "." part.
    if (expanded->split('/').contains(QStringLiteral(".")))
        return refuse(notFound.arg(*expanded));
    // A relative name starts from the folder of the file that holds the line: ../x.conf in
    // /etc/fb/a.conf becomes /etc/x.conf. Since cleanPath removes "." parts, the check for them
    // has to come before.
    const QString target = QDir::cleanPath(QDir(QFileInfo(path).absolutePath()).absoluteFilePath(*expanded));
    const bool pattern = IsPattern(target);
    if (pattern && ++reading.patterns > MaxPatterns) {
        reading.capped = Note(path, line, QStringLiteral("więcej niż %1 dołączeń z * lub ?: dalszych nie czytano")
                                              .arg(MaxPatterns));
        return;
    }
    // A pattern that matches nothing is no error: the loop just does not run.
    for (const QString &included : pattern ? list(target) : QStringList{target}) {
        // A file read in the previous round may have refused everything or reached a bound.
        if (reading.Stopped())
            return;
        if (resolve(included).isEmpty()) {
            if (!pattern)
                return refuse(notFound.arg(*expanded));
            continue;
        }
        // Its includes are found from the folder it is read in: the same file
        // through a link elsewhere is another reading, not yet a circle.
        const QString key = Key(included);
        // Only files still open are in the chain, so including one file twice side by side is no
        // circle.
        if (chain.contains(key))
            return refuse(tooDeep);
        ReadInto(included, chain + QStringList{key}, reading);
    }
}

std::optional<QString> TDatabasesConf::Expand(const QString &value, const QString &path, QString *unknown) const
{
    // With dir_conf as /etc/fb, $(dir_conf)/x.fdb becomes /etc/fb/x.fdb. Inserted text is not
    // searched for further macros, and a $( without its closing bracket stays as written.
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
            // The folder of the file that holds this line, which in an included file may differ
            // from that of the first.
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
                               TReading &reading) const
{
    // The depth of open braces and the line where the block began. Both are local, so a block
    // cannot run on from one file into another.
    int block = 0, opened = 0;
    const QStringList lines = text.split('\n');
    // A refusal or a reached bound ends the loop here, which is why the branches below just
    // continue after setting one.
    for (int i = 0; i < lines.size() && !reading.Stopped(); ++i) {
        const QString line = WithoutComment(lines[i]).trimmed();
        const TBraces braces = CountBraces(line);
        const auto refuse = [&](const QString &why) { reading.refused = Note(path, i + 1, Refusal(why)); };
        // The server takes "{" only at the end of its line: settings after it
        // on the same line ("a = /x { DefaultDbCachePages = 100 }", or the
        // block on one line of its own) refuse the whole file.
        if (braces.First >= 0 && line.at(braces.First) == QLatin1Char('{') &&
            !line.mid(braces.First + 1).trimmed().isEmpty()) {
            refuse(QStringLiteral("po „{” nic nie może stać w tym samym wierszu (serwer: „illegal line”): %1")
                       .arg(lines[i].trimmed()));
            continue;
        }
        // A block of settings belongs to the alias before it.
        if (block > 0 || line.startsWith('{') || line.startsWith('}')) {
            if (block == 0 && braces.Opens > 0)
                opened = i + 1;
            // Lines inside a block are dropped whole, or a setting such as DefaultDbCachePages =
            // 100 would be taken for an alias. The floor at 0 keeps a stray } from cancelling the
            // next block's opening.
            block = std::max(0, block + braces.Opens - braces.Closes);
            continue;
        }
        if (line.isEmpty())
            continue;
        QString entry = line;
        if (braces.First >= 0) {
            // In "a = /x {" the entry becomes "a = /x" and the depth 1, so the alias is still read
            // while the lines after it are skipped.
            entry.truncate(braces.First);
            entry = entry.trimmed();
            block = std::max(0, braces.Opens - braces.Closes);
            opened = i + 1;
        }
        // include <file>: the file's entries in its place.
        if (entry.startsWith(QLatin1String("include"), Qt::CaseInsensitive) && entry.size() > 7 &&
            entry[7].isSpace()) {
            // Skips the seven letters and the space after them. A name such as includes has no
            // space there and is read as an alias.
            Include(entry.mid(8).trimmed(), path, i + 1, chain, reading);
            continue;
        }
        // The first = divides the line, so a path may itself contain one: a = /x=y gives /x=y.
        const int eq = static_cast<int>(entry.indexOf('='));
        // A line without "=" the server passes over; we say so.
        if (eq < 0) {
            reading.notes.append(Note(path, i + 1, QStringLiteral("pominięty, bo nie ma postaci „alias = ścieżka”: %1")
                                                       .arg(lines[i].trimmed())));
            continue;
        }
        const std::optional<QString> alias = Unquoted(entry.left(eq).trimmed());
        const std::optional<QString> value = Unquoted(entry.mid(eq + 1).trimmed());
        if (!alias || !value || alias->isEmpty() || value->isEmpty()) {
            refuse(QStringLiteral("wiersz nie ma postaci „alias = ścieżka” (serwer: „illegal line”): %1")
                       .arg(lines[i].trimmed()));
            continue;
        }
        QString unknown;
        // Quotes are already gone, so macros inside a quoted path are expanded as well.
        const std::optional<QString> expanded = Expand(*value, path, &unknown);
        if (!expanded) {
            refuse(QStringLiteral("makro %1 jest nieznane (serwer: „illegal line”)").arg(unknown));
            continue;
        }
        if (reading.names.contains(*alias) && reading.twice.isEmpty())
            reading.twice = Note(path, i + 1, Refusal(QStringLiteral("alias %1 występuje dwa razy "
                                                                     "(serwer: „Server misconfigured”)").arg(*alias)));
        // Added before the security database is passed over, so a second entry with that name is
        // noticed too. Names that differ only in case count as different.
        reading.names.insert(*alias);
        if (IsSecurityEntry(*alias, *expanded))
            continue;
        // Entries passed over above do not use up the limit. MaxAliases entries are kept, and only
        // one more sets the note.
        if (reading.aliases.size() >= static_cast<size_t>(MaxAliases)) {
            reading.capped = Note(path, i + 1, QStringLiteral("nie przeczytany: jest tu więcej niż %1 aliasów, "
                                                              "dalszych nie czytano").arg(MaxAliases));
            continue;
        }
        reading.aliases.push_back({*alias, *expanded});
    }
    // After an early stop the closing brace may simply not have been reached, so an open block
    // counts only when all lines were read. The note points to where the block began, not to the
    // end of the file.
    if (block > 0 && !reading.Stopped())
        reading.refused = Note(path, opened, Refusal(QStringLiteral("blok „{” nie jest zamknięty "
                                                                    "(serwer: „missed closing bracket”)")));
}
