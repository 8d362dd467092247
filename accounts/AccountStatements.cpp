/*
 * Turns account values into the text of CREATE USER, ALTER USER and DROP USER; sending it is left
 * to the caller. Each builder joins clauses that start with their own space, so an unneeded clause
 * is simply an empty string. Names and values pass through the two quoting functions, while the
 * user manager, which goes in unquoted, is checked against a pattern. Input that cannot be written
 * raises EIBError before any statement is returned.
 */
#include "accounts/AccountStatements.h"
#include "server/Errors.h"
#include <QRegularExpression>
#include <algorithm>

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b". The quotes also
// keep the letter case, so "jan" and "JAN" are different accounts.
QString QuotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SqlString(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {

// The user manager comes from the server, yet it goes into a statement:
// only a plain word passes.
QString PluginClause(const QString &plugin)
{
    // Without a clause the server picks its default user manager.
    if (plugin.isEmpty())
        return QString();
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!word.match(plugin).hasMatch())
        throw EIBError(QStringLiteral("Nieznany menedżer kont: %1").arg(plugin));
    return QStringLiteral(" USING PLUGIN ") + plugin;
}

// Writes only the difference. With a=1 and b=2 before, and a=1 and c=3 after, the result is TAGS
// ("c" = '3', DROP "b"): a is unchanged, c is set and b is gone.
QString TagsClause(const std::vector<TAccountTag> &before, const std::vector<TAccountTag> &after)
{
    const QString problem = TagsProblem(after, before);
    if (!problem.isEmpty())
        throw EIBError(problem);
    QStringList items;
    for (const TAccountTag &tag : after) {
        const auto same = std::find(before.begin(), before.end(), tag);
        if (same == before.end())
            items << QuotedName(tag.Key) + QStringLiteral(" = ") + SqlString(tag.Value);
    }
    for (const TAccountTag &old : before) {
        // Setting a key the server takes for the same replaces it; a DROP as
        // well would be refused. It folds ASCII letters only: "ą" is not "Ą".
        const bool kept = std::any_of(after.begin(), after.end(),
                                      [&](const TAccountTag &t) { return SameTagKey(t.Key, old.Key); });
        if (!kept)
            items << QStringLiteral("DROP ") + QuotedName(old.Key);
    }
    return items.isEmpty() ? QString() : QStringLiteral(" TAGS (") + items.join(QStringLiteral(", ")) + ')';
}

// Statement parts in the order the server's grammar takes them.
struct TUserClauses {
    QString Options, Active, Admin, Tags;
    bool Empty() const { return Options.isEmpty() && Active.isEmpty() && Admin.isEmpty() && Tags.isEmpty(); }
};

// A name that was emptied differs from the old one, so it is written as '' and cleared on the
// server rather than skipped.
void AddName(QString &options, const char *keyword, const QString &before, const QString &after)
{
    if (before != after)
        options += QLatin1Char(' ') + QLatin1String(keyword) + QLatin1Char(' ') + SqlString(after);
}

} // namespace

QString CreateUserStatement(const TAccount &account, const QString &password)
{
    if (account.UserName.isEmpty())
        throw EIBError(QStringLiteral("Nazwa użytkownika nie może być pusta"));
    QString sql = QStringLiteral("CREATE USER ") + QuotedName(account.UserName) + QStringLiteral(" PASSWORD ") +
                  SqlString(password);
    // Comparing with an empty string leaves out the names that were not given, since Qt treats a
    // null and an empty QString as equal.
    AddName(sql, "FIRSTNAME", QString(), account.FirstName);
    AddName(sql, "MIDDLENAME", QString(), account.MiddleName);
    AddName(sql, "LASTNAME", QString(), account.LastName);
    if (!account.Active)
        sql += QStringLiteral(" INACTIVE");
    if (account.Admin)
        sql += QStringLiteral(" GRANT ADMIN ROLE");
    return sql + PluginClause(account.Plugin) + TagsClause({}, account.Tags);
}

// The statement addresses the account by the name and user manager in before; a different UserName
// or Plugin in after is not carried out. An empty password means the password stays.
QString AlterUserStatement(const TAccount &before, const TAccount &after, const QString &password)
{
    TUserClauses c;
    if (!password.isEmpty())
        c.Options += QStringLiteral(" PASSWORD ") + SqlString(password);
    AddName(c.Options, "FIRSTNAME", before.FirstName, after.FirstName);
    AddName(c.Options, "MIDDLENAME", before.MiddleName, after.MiddleName);
    AddName(c.Options, "LASTNAME", before.LastName, after.LastName);
    if (before.Active != after.Active)
        c.Active = after.Active ? QStringLiteral(" ACTIVE") : QStringLiteral(" INACTIVE");
    if (before.Admin != after.Admin)
        c.Admin = after.Admin ? QStringLiteral(" GRANT ADMIN ROLE") : QStringLiteral(" REVOKE ADMIN ROLE");
    c.Tags = TagsClause(before.Tags, after.Tags);
    // The user manager is not counted as a change, so an empty result tells the caller there is
    // nothing to run.
    if (c.Empty())
        return QString();
    // The clause order is fixed by the grammar: USING PLUGIN comes after the flags and before
    // TAGS. Deactivating JAN under Srp gives ALTER USER "JAN" SET INACTIVE USING PLUGIN Srp.
    return QStringLiteral("ALTER USER ") + QuotedName(before.UserName) + QStringLiteral(" SET") + c.Options +
           c.Active + c.Admin + PluginClause(before.Plugin) + c.Tags;
}

QString DropUserStatement(const TAccount &account)
{
    if (account.UserName.isEmpty())
        throw EIBError(QStringLiteral("Nazwa użytkownika nie może być pusta"));
    return QStringLiteral("DROP USER ") + QuotedName(account.UserName) + PluginClause(account.Plugin);
}
