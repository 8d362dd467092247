#pragma once
// The SQL that changes accounts, apart from any widget or server: names
// quoted exactly, texts as literals, and of a change only what changed.
#include "accounts/TAccount.h"
#include "accounts/TagRules.h"
#include <QString>
#include <vector>

// A delimited identifier: `jan` stays lower-case, inner quotes doubled.
QString QuotedName(const QString &name);
// A string literal, inner apostrophes doubled.
QString SqlString(const QString &value);

// CREATE USER with what the account gives: names, flags, tags.
QString CreateUserStatement(const TAccount &account, const QString &password);
// ALTER USER with only what differs between `before` and `after` (and the
// password when one is given); empty when nothing does.
QString AlterUserStatement(const TAccount &before, const TAccount &after, const QString &password);
QString DropUserStatement(const TAccount &account);
