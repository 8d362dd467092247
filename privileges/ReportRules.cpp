/*
 * Turns privilege records into the text of a report and does no file work itself. CsvHeader and
 * CsvLine both pass eight fields through Line, which quotes them with CsvField and ends the line.
 * ReportScript regroups the records by grantee and has GrantScript word the statements for one
 * group at a time. Nothing is kept between calls.
 */
#include "privileges/ReportRules.h"
#include "privileges/GranteeList.h"
#include <algorithm>
#include <map>
#include <tuple>

// The apostrophe goes in before the quoting, so =1+2 comes out as "'=1+2", while a plain word
// comes back unchanged.
QString CsvField(const QString &value)
{
    QString text = value;
    const bool formula = !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.at(0));
    if (formula)
        text.prepend('\'');
    const bool quote = formula || text.contains(',') || text.contains('"') || text.contains('\n') ||
                       text.contains('\r');
    if (!quote)
        return text;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    text.replace('"', QStringLiteral("\"\""));
    return '"' + text + '"';
}

namespace {

QString Line(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << CsvField(field);
    return quoted.join(',') + QStringLiteral("\r\n");
}

QString GranteeKind(const TReportRecord &r)
{
    if (r.GranteeType == GranteeRole)
        return QStringLiteral("rola");
    // Account as the answer means the type is not code, so the decision falls through to the name.
    if (const TGranteeKind code = CodeGranteeKind(r.GranteeType); code != TGranteeKind::Account)
        return GranteeKindWord(code);
    // PUBLIC is told from an account by its name alone.
    return r.Grantee == QLatin1String("PUBLIC") ? QStringLiteral("PUBLIC (wszyscy)") : QStringLiteral("konto");
}

QString ObjectKind(const TReportRecord &r)
{
    // Indexed by type minus 21: type 21 gives TABLE and 32 gives FILTER. The twelve entries must
    // match the range tested below.
    static const char *const metadata[] = {"TABLE",  "VIEW",      "PROCEDURE", "FUNCTION",      "PACKAGE",   "SEQUENCE",
                                           "DOMAIN", "EXCEPTION", "ROLE",      "CHARACTER SET", "COLLATION", "FILTER"};
    switch (r.ObjectType) {
    case ObjectRelation: return r.View ? QStringLiteral("widok") : QStringLiteral("tabela");
    case ObjectProcedure: return QStringLiteral("procedura");
    case ObjectException: return QString::fromUtf8("wyjątek");
    case ObjectRole: return QStringLiteral("rola");
    case ObjectSequence: return QStringLiteral("sekwencja");
    case ObjectFunction: return QStringLiteral("funkcja");
    case ObjectPackage: return QStringLiteral("pakiet");
    case ObjectDatabase: return QStringLiteral("baza danych");
    default:
        if (r.ObjectType >= 21 && r.ObjectType <= 32)
            return QStringLiteral("metadane: ") + QLatin1String(metadata[r.ObjectType - 21]);
        // A type with no word here still shows up in the report, as its bare number.
        return QString::number(r.ObjectType);
    }
}

// A metadata privilege says what it is about: "CREATE TABLE", "ALTER DATABASE".
QString ReportedPrivilege(const TReportRecord &r)
{
    const QString metadata = MetadataPrivilege(r.Privilege, r.ObjectType);
    return metadata.isEmpty() ? PrivilegeWord(r.Privilege) : metadata;
}

QString OptionWord(const TReportRecord &r)
{
    // Empty and "0" both count as no option; any other value counts as held.
    if (r.GrantOption.isEmpty() || r.GrantOption == QLatin1String("0"))
        return QStringLiteral("nie");
    return r.Privilege == QLatin1String("M") ? QStringLiteral("tak (administratora)") : QStringLiteral("tak");
}

} // namespace

QString CsvHeader()
{
    // The order of the columns must match the order of the fields in CsvLine.
    return Line({QStringLiteral("odbiorca"), QStringLiteral("rodzaj odbiorcy"), QStringLiteral("obiekt"),
                 QStringLiteral("rodzaj obiektu"), QStringLiteral("uprawnienie"), QStringLiteral("kolumna"),
                 QStringLiteral("opcja nadawania"), QStringLiteral("nadał")});
}

QString CsvLine(const TReportRecord &r)
{
    return Line({r.Grantee, GranteeKind(r), r.Object, ObjectKind(r), ReportedPrivilege(r), r.Field,
                 OptionWord(r), r.Grantor});
}

QStringList ReportScript(const std::vector<TReportRecord> &records, const QString &login, QStringList *unwritten)
{
    // Each grantee's records, accounts (and PUBLIC) before roles, then code
    // by kind, each by name: a procedure and an account of one name are two.
    auto rank = [](int type) { return type == GranteeUser ? 0 : type == GranteeRole ? 1 : 2; };
    // The map's key order is the script's order. Within one grantee the records stay in the order
    // they came in.
    std::map<std::tuple<int, int, QString>, std::vector<TPrivilegeRecord>> byGrantee;
    for (const TReportRecord &r : records)
        byGrantee[{rank(r.GranteeType), r.GranteeType, r.Grantee}].push_back(
            {r.Object, r.Privilege, r.GrantOption, r.Grantee, r.GranteeType, r.Grantor, r.Field, TRecordSource::Own,
             r.ObjectType});
    QStringList lines;
    for (const auto &[key, own] : byGrantee)
        lines << GrantScript(std::get<2>(key), login, {}, own, std::get<1>(key), unwritten);
    return lines;
}
