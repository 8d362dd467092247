/*
 * Builds the rows of the grantee list and answers what each row is called, says and looks like.
 * CodeKinds maps the code kinds to type, word and tag, and its order is the order of their rows.
 * TGranteeList joins two row ranges: the accounts, reached by pointer, and the extra rows made by
 * ExtraGrantees. Setting the accounts clears the extra rows, so SetExtra has to come after
 * SetAccounts or ShowAccounts.
 */
#include "privileges/GranteeList.h"
#include "privileges/PrivilegeRules.h"
#include <QSet>
#include <algorithm>

namespace {

struct TKindInfo {
    TGranteeKind Kind;
    int Type;
    const char *Word, *Tag;
};

// The code kinds in the list's order, each with its RDB$USER_TYPE.
const TKindInfo CodeKinds[] = {
    {TGranteeKind::Procedure, 5, "procedura", "proc"}, {TGranteeKind::Function, 15, "funkcja", "fun"},
    {TGranteeKind::Package, 18, "pakiet", "pakiet"},   {TGranteeKind::Trigger, 2, "wyzwalacz", "wyzw"},
    {TGranteeKind::View, 1, "widok", "widok"},
};

// Null means the kind is not code; IsCode and the lookups below rely on that.
const TKindInfo *CodeInfo(TGranteeKind kind)
{
    for (const TKindInfo &info : CodeKinds)
        if (info.Kind == kind)
            return &info;
    return nullptr;
}

} // namespace

// Account, Public, Leftover and Unknown have no entry in the table and share GranteeUser.
int TGrantee::Type() const
{
    if (Kind == TGranteeKind::Role)
        return GranteeRole;
    const TKindInfo *info = CodeInfo(Kind);
    return info ? info->Type : GranteeUser;
}

bool TGrantee::IsCode() const
{
    return CodeInfo(Kind) != nullptr;
}

TGranteeKind CodeGranteeKind(int userType)
{
    for (const TKindInfo &info : CodeKinds)
        if (info.Type == userType)
            return info.Kind;
    return TGranteeKind::Account;
}

QString GranteeKindWord(TGranteeKind kind)
{
    if (const TKindInfo *info = CodeInfo(kind))
        return QString::fromUtf8(info->Word);
    switch (kind) {
    case TGranteeKind::Role: return QStringLiteral("rola");
    case TGranteeKind::Public: return QStringLiteral("wszyscy");
    default: return QStringLiteral("konto");
    }
}

QString GranteeSpoken(const TGrantee &grantee)
{
    if (grantee.Kind == TGranteeKind::Role || grantee.IsCode())
        return GranteeKindWord(grantee.Kind) + ' ' + grantee.Name;
    return grantee.Name;
}

QString GranteeTag(const TGrantee &grantee)
{
    if (const TKindInfo *info = CodeInfo(grantee.Kind))
        return QString::fromUtf8(info->Tag);
    return grantee.Kind == TGranteeKind::Role ? QStringLiteral("R") : QString();
}

bool TakesGrantOption(const TGrantee &grantee)
{
    return GrantOptionAllowed(grantee.Type());
}

bool TakesRoles(const TGrantee &grantee)
{
    return grantee.Kind != TGranteeKind::Role && !grantee.IsCode();
}

// Unknown is refused because the account may exist out of this login's sight. Roles are refused
// too.
bool RevokesEverything(const TGrantee &grantee)
{
    // REVOKE … FROM PROCEDURE "P" is refused while no P exists ("Procedure P does not exist").
    return grantee.Kind == TGranteeKind::Leftover || (grantee.IsCode() && !grantee.Gone);
}

QStringList LeftoverGrantees(const QStringList &granteeNames, const QStringList &accounts)
{
    // Few names hold privileges and the accounts may be thousands: each
    // account is looked up among the names, not the accounts gathered.
    QSet<QString> unmatched;
    for (const QString &name : granteeNames)
        if (!name.isEmpty() && name != QLatin1String("PUBLIC"))
            unmatched.insert(name);
    // With the names ANNA, BOB and PUBLIC and the accounts ANNA and CEZARY, BOB is left. The loop
    // stops once nothing is unmatched, which spares the rest of a long account list.
    for (auto a = accounts.begin(); a != accounts.end() && !unmatched.isEmpty(); ++a)
        unmatched.remove(*a);
    QStringList leftovers(unmatched.begin(), unmatched.end());
    // A QSet has no fixed order; sorting keeps the rows the same from one load to the next.
    leftovers.sort();
    return leftovers;
}

std::vector<TGrantee> ExtraGrantees(const QStringList &roles, const QStringList &granteeNames,
                                    const QStringList &accounts, bool accountsWhole,
                                    const std::vector<TCodeGrantee> &code, bool withPublic)
{
    QStringList sortedRoles = roles;
    sortedRoles.removeAll(QStringLiteral("RDB$ADMIN"));
    sortedRoles.removeDuplicates();
    sortedRoles.sort();
    std::vector<TGrantee> rows;
    for (const QString &role : sortedRoles)
        if (!role.isEmpty())
            rows.push_back({role, TGranteeKind::Role});
    if (withPublic)
        rows.push_back({QStringLiteral("PUBLIC"), TGranteeKind::Public});
    // Code by kind, each kind by name; an object and a name left by its
    // records are one row, the object's.
    std::vector<TGrantee> gone;
    // Types are handled apart, so a trigger and a view of the same name get a row each.
    for (const TKindInfo &info : CodeKinds) {
        QStringList present, left;
        for (const TCodeGrantee &c : code)
            if (c.Type == info.Type && !c.Name.isEmpty())
                (c.Exists ? present : left) << c.Name;
        present.removeDuplicates();
        present.sort();
        for (const QString &name : present)
            rows.push_back({name, info.Kind});
        left.removeDuplicates();
        left.sort();
        for (const QString &name : left)
            if (!present.contains(name))
                gone.push_back({name, info.Kind, true});
    }
    // The gone objects follow all the existing code: procedure A, trigger T and a gone procedure Z
    // come out as A, T, Z.
    rows.insert(rows.end(), gone.begin(), gone.end());
    // accountsWhole decides what a missing account proves: with a partial list the name may belong
    // to an account this login cannot see.
    for (const QString &name : LeftoverGrantees(granteeNames, accounts))
        rows.push_back({name, accountsWhole ? TGranteeKind::Leftover : TGranteeKind::Unknown});
    return rows;
}

void TGranteeList::SetAccounts(std::vector<TAccount> list)
{
    own = std::move(list);
    ShowAccounts(own);
}

// Only the address is kept, so a change in the caller's list changes the rows and their numbers
// too.
void TGranteeList::ShowAccounts(const std::vector<TAccount> &list)
{
    accounts = &list;
    // The rows after the accounts are the database's, read after these.
    extra.clear();
}

QStringList TGranteeList::AccountNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(accounts->size()));
    for (const TAccount &a : *accounts)
        names << a.UserName;
    return names;
}

TGrantee TGranteeList::Grantee(int row) const
{
    if (row < 1 || row > Count())
        return {};
    // Extra rows start after the account rows: with 3 accounts, row 5 is extra[1]. Without
    // accounts the blank row counts as one, so row 2 is extra[0].
    if (row > AccountRows())
        return extra[static_cast<size_t>(row - AccountRows() - 1)];
    const TAccount *account = Account(row);
    return {account ? account->UserName : QString(), TGranteeKind::Account};
}

const TAccount *TGranteeList::Account(int row) const
{
    // Checks against the real number of accounts, not AccountRows, so the blank row gives null and
    // callers must test for it.
    if (row < 1 || row > static_cast<int>(accounts->size()))
        return nullptr;
    return &(*accounts)[static_cast<size_t>(row - 1)];
}

// Gone is part of the comparison: an object dropped since the grantee was noted is not found under
// its old value. Where two rows match, the first wins.
int TGranteeList::Find(const TGrantee &grantee) const
{
    for (int row = 1; row <= Count(); ++row)
        if (Grantee(row) == grantee)
            return row;
    return 0;
}

QStringList TGranteeList::Names() const
{
    QStringList names;
    names.reserve(Count());
    for (int row = 1; row <= Count(); ++row)
        names << Name(row);
    return names;
}

const QString &TGranteeList::Name(int row) const
{
    // The static empty string gives the returned reference something to refer to. Other references
    // point into the rows and last only until these are replaced.
    static const QString none;
    if (row > AccountRows() && row <= Count())
        return extra[static_cast<size_t>(row - AccountRows() - 1)].Name;
    const TAccount *account = Account(row);
    return account ? account->UserName : none;
}

QString TGranteeList::Hint(int row, bool inactiveUnseen) const
{
    const TGrantee g = Grantee(row);
    // Gone comes before IsCode, since a gone object is code too and would get the hint for an
    // existing one.
    if (g.Gone)
        return QStringLiteral("obiektu już nie ma w bazie, a jego uprawnienia zostały; Firebird 3 odbiera "
                              "uprawnienia tylko obiektowi, który istnieje: utwórz obiekt tej nazwy, aby je odebrać");
    if (g.IsCode())
        return QStringLiteral("obiekt bazy: to, co ma, działa w nim dla każdego, kto go używa; opcji nadawania "
                              "mieć nie może");
    switch (g.Kind) {
    case TGranteeKind::Role:
        return QStringLiteral("rola: jej uprawnienia ma konto, które ją posiada, gdy połączy się z tą rolą");
    case TGranteeKind::Public:
        return QStringLiteral("PUBLIC to wszyscy: uprawnienia nadane PUBLIC ma każde konto");
    case TGranteeKind::Leftover:
        return QStringLiteral("brak konta na serwerze: uprawnienia zostały w bazie po usuniętym koncie; konto "
                              "o tej nazwie założone później dostanie je od razu") +
               (inactiveUnseen ? QStringLiteral(" (albo to konto nieaktywne, którego tu nie widać)") : QString());
    case TGranteeKind::Unknown:
        return QStringLiteral("konta nie widać z tego loginu: wszystkie konta widzi tylko SYSDBA lub "
                              "administrator serwera (SEC$ADMIN) połączony z rolą RDB$ADMIN, którą ma w tej bazie");
    default:
        break;
    }
    // Reached by the Account kind alone; the blank row has no account behind it, hence the null
    // test.
    const TAccount *account = Account(row);
    if (account && !account->Active)
        return QStringLiteral("konto nieaktywne: uprawnienia są jego, ale nie może się zalogować");
    return QString();
}

TGranteeList::TLook TGranteeList::Look(int row) const
{
    const TGrantee g = Grantee(row);
    // Fading outranks the other looks: a gone procedure is Faded, not Code.
    if (g.Gone || g.Kind == TGranteeKind::Leftover || g.Kind == TGranteeKind::Unknown)
        return TLook::Faded;
    if (g.Kind == TGranteeKind::Role)
        return TLook::Role;
    if (g.IsCode())
        return TLook::Code;
    if (g.Kind == TGranteeKind::Public)
        return TLook::Marked;
    const TAccount *account = Account(row);
    if (account && !account->Active)
        return TLook::Inactive;
    return TLook::Plain;
}
