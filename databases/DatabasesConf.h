#pragma once
// The aliases of the server's databases.conf, read as the server reads the
// file: "alias = path" entries with an optional { … } block of settings
// after them, # comments (not inside double quotes), quoted values,
// "include file" lines (relative to the including file, any part may hold
// * and ?), and $(…) macros the client library knows. Where the server
// refuses the whole file (includes deeper than it goes or in a circle, an
// included file that is missing, an illegal line, a block left open, an alias
// named twice) it refuses every connection too: the reading stops there,
// gives no alias and says so in one note. Only regular files are read; a file
// larger than MaxBytes or holding binary content is skipped with one note, and
// the whole reading stops at MaxFiles files, MaxTotalBytes, MaxAliases or
// MaxPatterns includes with wildcards.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One alias line of databases.conf.
struct TDatabaseAlias {
    QString Alias;
    QString Path;
};

class TDatabasesConf {
public:
    // A file's bytes, or nothing with the reason in `error`.
    using TReadFile = std::function<std::optional<QByteArray>(const QString &path, QString *error)>;
    // Files matching a pattern that may hold * and ? in its last part, sorted.
    using TListFiles = std::function<QStringList(const QString &pattern)>;
    // The path a file is compared by (links and . and .. resolved), or an empty
    // string when there is no such file.
    using TResolve = std::function<QString(const QString &path)>;

    // `macros`: the value of each $(name) by its name in lower case ("root",
    // "dir_conf"…); $(this), the folder of the file being read, is known always.
    // Without `resolve`, a path is compared as it stands, cleaned, and is taken to exist.
    TDatabasesConf(QHash<QString, QString> macros, TReadFile read, TListFiles list, TResolve resolve = {});
    // The file system and the client library's own folders.
    TDatabasesConf();

    // The aliases of `path` and of the files it includes, in order; the
    // security database's entry left out. What was left out and why goes
    // to `notes`, one line each, with the file and the line number.
    std::vector<TDatabaseAlias> Read(const QString &path, QStringList *notes) const;
    // The same for a text already read, as the file `path` (for includes and notes).
    std::vector<TDatabaseAlias> Parse(const QString &text, const QString &path, QStringList *notes) const;

    static constexpr qint64 MaxBytes = 1024 * 1024;
    // How many includes the server follows one inside another (Firebird 3
    // reads 64 and refuses the 65th: "Include depth too big").
    static constexpr int MaxDepth = 64;
    // Our own bounds on one reading, far above any real configuration.
    static constexpr int MaxFiles = 256;
    static constexpr qint64 MaxTotalBytes = 4 * MaxBytes;
    static constexpr int MaxAliases = 1000;
    // Each include with * or ? walks folders on disk: the walks are counted too.
    static constexpr int MaxPatterns = 64;
    static constexpr int MaxNotes = 20;
    // The folders the client library names: root, install, dir_conf, dir_secdb…
    static QHash<QString, QString> ClientMacros();

private:
    struct TReading;
    // `chain`: the keys of the files being read, the outermost first.
    void ReadInto(const QString &path, QStringList chain, TReading &reading) const;
    void ParseInto(const QString &text, const QString &path, const QStringList &chain, TReading &reading) const;
    void Include(const QString &written, const QString &path, int line, const QStringList &chain,
                 TReading &reading) const;
    std::vector<TDatabaseAlias> Finish(TReading &reading, QStringList *notes) const;
    // What a reading of `path` is known by in the chain: its folder resolved, its own name.
    QString Key(const QString &path) const;
    // `value` with its macros expanded; nothing when one is unknown (named in `unknown`).
    std::optional<QString> Expand(const QString &value, const QString &path, QString *unknown) const;
    QHash<QString, QString> macros;
    TReadFile read;
    TListFiles list;
    TResolve resolve;
};
