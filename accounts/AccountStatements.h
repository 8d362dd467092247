#pragma once
// The SQL that changes accounts, apart from any widget or server: names
// quoted exactly, texts as literals, and of a change only what changed.
#include "accounts/TAccount.h"
#include <QString>
#include <vector>

// A delimited identifier: `jan` stays lower-case, inner quotes doubled.
QString QuotedName(const QString &name);
// A string literal, inner apostrophes doubled.
QString SqlString(const QString &value);

// The longest tag key the security database keeps, and the longest value
// it can read back (a longer one is stored, and then no listing reads it).
constexpr int MaxTagKeyBytes = 31;
constexpr int MaxTagValueChars = 255;

// Why the server would refuse a tag (empty when it would not); a key is
// kept exactly as given.
QString TagProblem(const TAccountTag &tag);
// The first problem of a whole list: one of its tags, or a key given twice.
QString TagsProblem(const std::vector<TAccountTag> &tags);

// CREATE USER with what the account gives: names, flags, tags.
QString CreateUserStatement(const TAccount &account, const QString &password);
// ALTER USER with only what differs between `before` and `after` (and the
// password when one is given); empty when nothing does.
QString AlterUserStatement(const TAccount &before, const TAccount &after, const QString &password);
QString DropUserStatement(const TAccount &account);
