#pragma once
// The databases Kandrell knows, apart from any widget: those opened through
// "Wybór DB" before, kept in the user's settings, newest first, and the
// aliases of the server's databases.conf, found where the client library
// finds the server's configuration.
#include "databases/DatabasesConf.h"
#include <QString>
#include <QStringList>
#include <vector>

struct TKnownDatabase {
    enum class TSource { Recent, Alias };
    TSource Source = TSource::Recent;
    // What the server opens: a path, or an alias of databases.conf.
    QString Target;
    // For an alias, the path databases.conf gives it.
    QString AliasPath;
    // "kadry = /srv/kadry.fdb", or the path itself.
    QString Label() const;
};

class TKnownDatabases {
public:
    // Reads both sources anew. A configuration file that cannot be read, or a
    // line that makes no sense, is left out with a note; nothing throws.
    void Load();
    // Recent first (newest first), then the aliases not already among them.
    const std::vector<TKnownDatabase> &Entries() const { return entries; }
    const QStringList &Notes() const { return notes; }
    QStringList Targets() const;

    // The user's list of databases opened before.
    static QStringList Recent();
    // `target` becomes the newest; the list keeps at most MaxRecent.
    static void Remember(const QString &target);
    static void Forget(const QString &target);
    static constexpr int MaxRecent = 20;

    // The folder of the server's configuration: the one FIREBIRD names, else
    // the Firebird 3 configuration folder of this system.
    static QString ConfigFolder();
    static constexpr const char *SystemConfigFolder = "/etc/firebird/3.0";
private:
    std::vector<TKnownDatabase> entries;
    QStringList notes;
};
