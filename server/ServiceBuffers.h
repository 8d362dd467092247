#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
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

// Splits the concatenated listing into records; throws on malformed input.
std::vector<TUserInfo> ParseUserListing(const QByteArray &listing);
