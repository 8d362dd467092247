#pragma once
// The aliases of the server's databases.conf, read as the server reads the
// file: "alias = path" entries with an optional { … } block of settings
// after them, # comments (not inside double quotes), quoted values,
// "include file" lines (relative to the including file, the last part may
// hold * and ?), and $(…) macros the client library knows. A file larger
// than MaxBytes or holding binary content is refused whole, with one note.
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

    // `macros`: the value of each $(name) by its name in lower case ("root",
    // "dir_conf"…); $(this), the folder of the file being read, is known always.
    TDatabasesConf(QHash<QString, QString> macros, TReadFile read, TListFiles list);
    // The file system and the client library's own folders.
    TDatabasesConf();

    // The aliases of `path` and of the files it includes, in order; the
    // security database's entry left out. What was left out and why goes
    // to `notes`, one line each, with the file and the line number.
    std::vector<TDatabaseAlias> Read(const QString &path, QStringList *notes) const;
    // The same for a text already read, as the file `path` (for includes and notes).
    std::vector<TDatabaseAlias> Parse(const QString &text, const QString &path, QStringList *notes) const;

    static constexpr qint64 MaxBytes = 1024 * 1024;
    // How deep includes may go; a file that includes itself stops at once.
    static constexpr int MaxDepth = 8;
    // The folders the client library names: root, install, dir_conf, dir_secdb…
    static QHash<QString, QString> ClientMacros();

private:
    // `chain`: the files being read, the outermost first.
    void ReadInto(const QString &path, QStringList chain, std::vector<TDatabaseAlias> &aliases,
                  QStringList *notes) const;
    void ParseInto(const QString &text, const QString &path, const QStringList &chain,
                   std::vector<TDatabaseAlias> &aliases, QStringList *notes) const;
    // `value` with its macros expanded; nothing when one is unknown (named in `unknown`).
    std::optional<QString> Expand(const QString &value, const QString &path, QString *unknown) const;
    QHash<QString, QString> macros;
    TReadFile read;
    TListFiles list;
};
