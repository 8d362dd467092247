#include "server/ServiceBuffers.h"
#include "server/Errors.h"
#include "server/ServerText.h"
#include <ibase.h>

namespace {

[[noreturn]] void Malformed(const char *what)
{
    throw EIBError(QStringLiteral("Niepoprawna odpowiedź serwera: %1").arg(QLatin1String(what)));
}

uint32_t ReadLE(const char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

void AppendLE(QByteArray &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

void SpbWriter::AddShortString(char tag, const QByteArray &value)
{
    if (value.size() > 255)
        throw EIBError(QStringLiteral("Parametr połączenia jest za długi (najwyżej 255 bajtów)"));
    buffer.append(tag);
    buffer.append(static_cast<char>(value.size()));
    buffer.append(value);
}

void SpbWriter::AddString(char tag, const QByteArray &value)
{
    if (value.size() > 65535)
        throw EIBError(QStringLiteral("Parametr żądania jest za długi"));
    buffer.append(tag);
    AppendLE(buffer, static_cast<uint32_t>(value.size()), 2);
    buffer.append(value);
}

void SpbWriter::AddInt(char tag, int32_t value)
{
    buffer.append(tag);
    AppendLE(buffer, static_cast<uint32_t>(value), 4);
}

ServiceAnswer ParseUsersAnswer(const char *buffer, size_t size, QByteArray &listing)
{
    size_t pos = 0;
    bool gotData = false;
    bool truncated = false;
    bool notReady = false;
    while (pos < size) {
        const unsigned char tag = static_cast<unsigned char>(buffer[pos++]);
        switch (tag) {
        case isc_info_end:
            if (truncated)
                return ServiceAnswer::Truncated;
            if (gotData)
                return ServiceAnswer::Data;
            // "Not ready yet" and "timed out" mean ask again, never "complete".
            return notReady ? ServiceAnswer::NotReady : ServiceAnswer::Empty;
        case isc_info_truncated:
            truncated = true;
            break;
        case isc_info_svc_timeout:
        case isc_info_data_not_ready:
            notReady = true;
            break;
        case isc_info_svc_get_users: {
            if (size - pos < 2)
                Malformed("brak długości listy");
            const size_t length = ReadLE(buffer + pos, 2);
            pos += 2;
            if (size - pos < length)
                Malformed("lista dłuższa niż bufor");
            listing.append(buffer + pos, static_cast<qsizetype>(length));
            pos += length;
            gotData = gotData || length > 0;
            break;
        }
        default:
            Malformed("nieznany znacznik");
        }
    }
    // The client library always closes an answer with isc_info_end or
    // isc_info_truncated; running off the end means the buffer was cut.
    if (!truncated)
        Malformed("brak znacznika końca");
    return ServiceAnswer::Truncated;
}

std::vector<TUserInfo> ParseUserListing(const QByteArray &listing)
{
    std::vector<TUserInfo> users;
    const char *p = listing.constData();
    const size_t size = static_cast<size_t>(listing.size());
    // A record with its IDs and two names takes 40 bytes or more: the usual
    // listing fits without the vector growing.
    users.reserve(size / 40);
    size_t pos = 0;
    while (pos < size) {
        const unsigned char tag = static_cast<unsigned char>(p[pos++]);
        switch (tag) {
        case isc_spb_sec_username:
        case isc_spb_sec_firstname:
        case isc_spb_sec_middlename:
        case isc_spb_sec_lastname:
        case isc_spb_sec_groupname: {
            if (size - pos < 2)
                Malformed("brak długości tekstu");
            const size_t length = ReadLE(p + pos, 2);
            pos += 2;
            if (size - pos < length)
                Malformed("tekst dłuższy niż odpowiedź");
            const char *text = p + pos;
            pos += length;
            if (tag == isc_spb_sec_username)
                users.emplace_back();
            else if (users.empty())
                Malformed("dane przed nazwą użytkownika");
            QString *field = nullptr;
            switch (tag) {
            case isc_spb_sec_username: field = &users.back().UserName; break;
            case isc_spb_sec_firstname: field = &users.back().FirstName; break;
            case isc_spb_sec_middlename: field = &users.back().MiddleName; break;
            case isc_spb_sec_lastname: field = &users.back().LastName; break;
            default: break; // the group name is not kept
            }
            // Most accounts leave some names empty: nothing to convert.
            if (field)
                *field = length ? ServerText(text, static_cast<qsizetype>(length)) : QString();
            break;
        }
        case isc_spb_sec_userid:
        case isc_spb_sec_groupid:
        case isc_spb_sec_admin: {
            if (size - pos < 4)
                Malformed("liczba ucięta");
            const int32_t value = static_cast<int32_t>(ReadLE(p + pos, 4));
            pos += 4;
            if (users.empty())
                Malformed("dane przed nazwą użytkownika");
            if (tag == isc_spb_sec_userid)
                users.back().UserID = value;
            else if (tag == isc_spb_sec_groupid)
                users.back().GroupID = value;
            break;
        }
        default:
            Malformed("nieznany znacznik w liście użytkowników");
        }
    }
    return users;
}
