#pragma once
#include "server/ServerText.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <ibase.h>
#include <vector>

// One account as the service manager lists it.
struct TUserInfo {
    QString UserName;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    int32_t UserID = 0;
    int32_t GroupID = 0;
};

// Builds a services parameter block: a leading tag, then tagged items.
class SpbWriter {
public:
    explicit SpbWriter(char leading) { buffer.append(leading); }
    // Attach blocks: one-byte lengths.
    void AddShortString(char tag, const QByteArray &value);
    // Request blocks: two-byte lengths.
    void AddString(char tag, const QByteArray &value);
    void AddInt(char tag, int32_t value);
    void AddTag(char tag) { buffer.append(tag); }
    const QByteArray &Data() const { return buffer; }

private:
    QByteArray buffer;
};

// What one answer to isc_info_svc_get_users said about the rest of the listing.
enum class ServiceAnswer { Data, Truncated, NotReady, Empty };

// Appends the listing bytes of one answer buffer to `listing`; throws on a
// malformed or cut buffer. `Empty` means the listing is complete.
ServiceAnswer ParseUsersAnswer(const char *buffer, size_t size, QByteArray &listing);

namespace ServiceListing {
[[noreturn]] void Malformed(const char *what);

inline uint32_t ReadLE(const char *p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

// Reads the two-byte length at `pos` and steps past it and the bytes it
// counts; throws `missing` or `tooLong` when the buffer ends first.
inline size_t TakeCounted(const char *p, size_t size, size_t &pos, const char *missing, const char *tooLong)
{
    if (size - pos < 2)
        Malformed(missing);
    const size_t length = ReadLE(p + pos, 2);
    pos += 2;
    if (size - pos < length)
        Malformed(tooLong);
    pos += length;
    return length;
}
} // namespace ServiceListing

// Splits the concatenated listing into `users`, in place of what they held;
// throws on malformed input, leaving them for the caller to drop. A record
// is any type with the fields UserName, FirstName, MiddleName, LastName,
// UserID and GroupID: it is built in place, so a caller that keeps richer
// records gets them without an intermediate copy.
template <class Record>
void ParseUserListing(const QByteArray &listing, std::vector<Record> &users)
{
    using ServiceListing::Malformed;
    using ServiceListing::ReadLE;
    // Each record is written over the one in its place: the old names are
    // freed as the new ones are made, and the blocks just freed, still in
    // the cache, serve the next names.
    size_t count = 0;
    Record *record = nullptr;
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
            const size_t length =
                ServiceListing::TakeCounted(p, size, pos, "brak długości tekstu", "tekst dłuższy niż odpowiedź");
            const char *text = p + pos - length;
            if (tag == isc_spb_sec_username) {
                if (count < users.size()) {
                    record = &users[count];
                    *record = Record();
                } else {
                    record = &users.emplace_back();
                }
                ++count;
            } else if (!record) {
                Malformed("dane przed nazwą użytkownika");
            }
            QString *field = nullptr;
            switch (tag) {
            case isc_spb_sec_username: field = &record->UserName; break;
            case isc_spb_sec_firstname: field = &record->FirstName; break;
            case isc_spb_sec_middlename: field = &record->MiddleName; break;
            case isc_spb_sec_lastname: field = &record->LastName; break;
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
            if (!record)
                Malformed("dane przed nazwą użytkownika");
            if (tag == isc_spb_sec_userid)
                record->UserID = value;
            else if (tag == isc_spb_sec_groupid)
                record->GroupID = value;
            break;
        }
        default:
            Malformed("nieznany znacznik w liście użytkowników");
        }
    }
    users.erase(users.begin() + static_cast<std::ptrdiff_t>(count), users.end());
}

inline std::vector<TUserInfo> ParseUserListing(const QByteArray &listing)
{
    std::vector<TUserInfo> users;
    ParseUserListing(listing, users);
    return users;
}
