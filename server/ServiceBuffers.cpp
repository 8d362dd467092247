/*
 * Encodes parameter blocks for the service manager and takes apart its answers to the user
 * listing. SpbWriter appends tagged items to one growing buffer. ParseUsersAnswer strips the
 * framing of a single answer and adds its payload to `listing`, so a record may be split between
 * two answers; ParseUserListing belongs after the last one, when Empty has come back.
 */
#include "server/ServiceBuffers.h"
#include "server/Errors.h"

void ServiceListing::Malformed(const char *what)
{
    throw EIBError(QStringLiteral("Niepoprawna odpowiedź serwera: %1").arg(QLatin1String(what)));
}

namespace {

using ServiceListing::Malformed;

void AppendLE(QByteArray &out, uint32_t value, int bytes)
{
    // Lowest byte first, whatever the host's own order: 300 in two bytes becomes 2C 01.
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

void SpbWriter::AddShortString(char tag, const QByteArray &value)
{
    // The length must fit one byte. Checking before the first append leaves the block unchanged
    // when the value is refused.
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
            // Truncation outranks data: bytes may have been added to `listing`, yet more of it is
            // still to be fetched.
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
            const size_t length =
                ServiceListing::TakeCounted(buffer, size, pos, "brak długości listy", "lista dłuższa niż bufor");
            // TakeCounted has already moved `pos` past the payload, so the bytes start at `pos -
            // length`.
            listing.append(buffer + pos - length, static_cast<qsizetype>(length));
            // A zero-length chunk is not data; without this the end of the listing could not be
            // told as Empty.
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
