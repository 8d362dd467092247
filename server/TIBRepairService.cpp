/*
 * Asks the server's service manager which transactions of a database are left in limbo and returns
 * their numbers. Attach opens the service connection with the user, password and role from Params
 * and has to come before ListLimbo, because Start refuses to work without it. ListLimbo starts the
 * repair action, then queries for answers until one brings no more entries, and decodes their
 * tagged bytes with a length check before each number.
 */
#include "server/TIBRepairService.h"
#include "server/Errors.h"
#include "server/ServiceBuffers.h"
#include <algorithm>

namespace {

// Finds a "name=value" line; the last match wins and no match gives an empty text. Only the first
// '=' splits, so "password=a=b" gives "a=b". Blanks around the name are ignored, those in the
// value kept.
QString ParamValue(const QStringList &params, const QString &name)
{
    QString value;
    for (const QString &line : params) {
        const int eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            value = line.mid(eq + 1);
    }
    return value;
}

} // namespace

void TIBRepairService::Attach()
{
    if (Active())
        return;
    SpbWriter spb(isc_spb_version);
    spb.AddTag(isc_spb_current_version);
    // Marks the texts of this block as UTF-8, the form toUtf8 gives the values below.
    spb.AddShortString(isc_spb_utf8_filename, QByteArray());
    spb.AddShortString(isc_spb_user_name, ParamValue(Params, QStringLiteral("user_name")).toUtf8());
    spb.AddShortString(isc_spb_password, ParamValue(Params, QStringLiteral("password")).toUtf8());
    // An administrator other than SYSDBA may list limbo only with its role.
    const QString role = ParamValue(Params, QStringLiteral("sql_role_name"));
    if (!role.isEmpty())
        spb.AddShortString(isc_spb_sql_role_name, role.toUtf8());
    ISC_STATUS_ARRAY status;
    // Held locally until the status is checked, so a refused attach does not touch handle.
    TServiceHandle attached;
    isc_service_attach(status, 0, "localhost:service_mgr", attached.Ptr(),
                       static_cast<unsigned short>(spb.Data().size()), spb.Data().constData());
    CheckStatus(status);
    handle = std::move(attached);
}

// This only sets the action going; its output is collected afterwards with isc_service_query. The
// length is passed in 16 bits, so a request must stay below 65536 bytes.
void TIBRepairService::Start(const QByteArray &request)
{
    if (!Active())
        throw EIBError(QStringLiteral("Brak połączenia z menedżerem usług serwera"));
    ISC_STATUS_ARRAY status;
    isc_service_start(status, handle.Ptr(), nullptr, static_cast<unsigned short>(request.size()), request.constData());
    CheckStatus(status);
}

// Needs a successful Attach. Numbers come back in the order the server first names them, without
// repeats; no limbo gives an empty list.
std::vector<int64_t> TIBRepairService::ListLimbo(const QString &database)
{
    SpbWriter request(isc_action_svc_repair);
    request.AddString(isc_spb_dbname, database.toUtf8());
    request.AddInt(isc_spb_options, isc_spb_rpr_list_limbo_trans);
    Start(request.Data());
    std::vector<int64_t> ids;
    std::vector<char> answer(16384);
    // One answer may not hold the whole list, so the query is repeated. A different first byte or
    // a length of 0 ends the loop.
    for (;;) {
        ISC_STATUS_ARRAY status;
        const char items[] = {isc_info_svc_limbo_trans};
        isc_service_query(status, handle.Ptr(), nullptr, 0, nullptr, sizeof items, items,
                          static_cast<unsigned short>(answer.size()), answer.data());
        CheckStatus(status);
        const char *p = answer.data();
        const size_t size = answer.size();
        if (p[0] != isc_info_svc_limbo_trans)
            break;
        size_t pos = 1;
        const size_t length = ServiceListing::TakeCounted(p, size, pos, "brak długości odpowiedzi",
                                                          "odpowiedź dłuższa niż bufor");
        if (length == 0)
            break;
        // TakeCounted has moved pos past the list, so its start lies length bytes back.
        const size_t end = pos, begin = pos - length;
        for (size_t at = begin; at < end;) {
            const unsigned char tag = static_cast<unsigned char>(p[at++]);
            switch (tag) {
            case isc_spb_single_tra_id:
            case isc_spb_multi_tra_id:
            case isc_spb_tra_id:
                if (end - at < 4)
                    ServiceListing::Malformed("numer transakcji ucięty");
                // The number under isc_spb_tra_id is stepped over and not collected; the 64-bit
                // case does the same.
                if (tag != isc_spb_tra_id)
                    ids.push_back(static_cast<int32_t>(ServiceListing::ReadLE(p + at, 4)));
                at += 4;
                break;
            case isc_spb_single_tra_id_64:
            case isc_spb_multi_tra_id_64:
            case isc_spb_tra_id_64: {
                if (end - at < 8)
                    ServiceListing::Malformed("numer transakcji ucięty");
                // The number comes as two halves, low one first: 5 and then 1 give 4294967301. The
                // high half is widened before the shift, or its bits would be lost.
                const uint64_t value = ServiceListing::ReadLE(p + at, 4) |
                                       (static_cast<uint64_t>(ServiceListing::ReadLE(p + at + 4, 4)) << 32);
                if (tag != isc_spb_tra_id_64)
                    ids.push_back(static_cast<int64_t>(value));
                at += 8;
                break;
            }
            case isc_spb_tra_state:
            case isc_spb_tra_advise:
                if (end - at < 1)
                    ServiceListing::Malformed("stan transakcji ucięty");
                at += 1;
                break;
            case isc_spb_tra_host_site:
            case isc_spb_tra_remote_site:
            case isc_spb_tra_db_path:
                // Bounded by the end of this list, not of the buffer, so a text cannot run into
                // the bytes behind it. The texts themselves are not used.
                ServiceListing::TakeCounted(p, end, at, "brak długości tekstu", "tekst dłuższy niż odpowiedź");
                break;
            default:
                // The length behind an unknown tag is not known either, so there is no way to step
                // over it to the next entry.
                ServiceListing::Malformed("nieznany znacznik w liście transakcji w zawieszeniu");
            }
        }
    }
    // A multi-database transaction is named twice (as single and multi).
    std::vector<int64_t> unique;
    // Keeps the first of each number: 7, 7, 9 becomes 7, 9.
    for (int64_t id : ids)
        if (std::find(unique.begin(), unique.end(), id) == unique.end())
            unique.push_back(id);
    return unique;
}

