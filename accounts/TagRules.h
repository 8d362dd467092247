#pragma once
// What the Srp user manager can keep as an account's tag and read back
// exactly. It stores the tags as "key=value" lines and parses them again at
// every reading of any account: a line it cannot parse, or a value longer
// than its column, makes every listing of the server fail, and only dropping
// that account repairs it. So a tag is refused before anything is sent.
#include "accounts/TAccount.h"
#include <QString>
#include <QStringList>
#include <vector>

// The longest key the parser takes and the longest value that reads back,
// in bytes of UTF-8 (measured: 31-byte keys pass, 32 are refused; a value of
// 255 bytes reads back, one of 256 breaks every reading).
constexpr int MaxTagKeyBytes = 31;
constexpr int MaxTagValueBytes = 255;

// A key as the server compares keys: ASCII letters upper-cased, every other
// character as it is ("ą" and "Ą" are two keys, "ab" and "AB" one).
QString FoldedTagKey(const QString &key);
bool SameTagKey(const QString &a, const QString &b);

// Why the server would refuse `tag` or not read it back exactly (empty when
// it would keep it as given).
QString TagProblem(const TAccountTag &tag);
// The first problem of a whole list: one of its tags, or a key given twice.
// A tag equal to one of `stored` (as the server read it back) is not judged
// again, so an account whose tags another tool made stays editable.
QString TagsProblem(const std::vector<TAccountTag> &tags, const std::vector<TAccountTag> &stored = {});

// Whether a tag is the user or group ID the service manager shows: it reads
// "uid" and "gid" whatever their letter case.
bool IsIdTag(const QString &key, const char *id);

// Whether a failed reading of the accounts is the user manager failing on a
// tag line it cannot parse or a value too long for its column.
bool IsUnreadableTagError(const QString &serverMessage);
// The tag line the server names in "illegal line <…>", or empty.
QString UnreadableTagLine(const QString &serverMessage);
// What to tell the administrator about such a failure, `account` the account
// found to hold the line (empty when none was found); empty when the failure
// is another.
QString UnreadableAccountsReport(const QString &serverMessage, const QString &account);
