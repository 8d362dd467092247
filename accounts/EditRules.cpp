/*
 * Three independent checks on what was typed in the account editor. The first two give a reason in
 * Polish for a refusal, the third tells which flags are fixed. An empty reason means nothing
 * stands in the way.
 */
#include "accounts/EditRules.h"
#include "server/TIBSecurityService.h"

QString PasswordProblem(const QString &password)
{
    if (password.isEmpty())
        return QString();
    // Only the two ends are looked at: "a b" passes, "ab " is refused. The test above must come
    // first, since front() and back() need a non-empty string.
    if (password.front().unicode() <= 0x20 || password.back().unicode() <= 0x20)
        return QStringLiteral("Hasło nie może zaczynać się ani kończyć spacją (ani znakiem sterującym): okno "
                              "logowania je pomija, więc tym hasłem nie dałoby się zalogować");
    return QString();
}


QString NewAccountName(const QString &typed, bool exactNames, QString *problem)
{
    problem->clear();
    if (!typed.contains(QLatin1Char('"')))
        return ServiceFoldedName(typed);
    if (!exactNames) {
        QString bare = typed;
        // The quotes go before folding, so the message for "jan" names JAN, the account that would
        // arise.
        bare.remove(QLatin1Char('"'));
        *problem = QStringLiteral("Menedżer usług serwera pomija cudzysłowy i zmienia litery na wielkie: powstałoby "
                                  "konto %1. Nazwę dokładnie taką, jak wpisana w cudzysłowie, nadaje się przez bazę "
                                  "kont („Baza kont…”).")
                       .arg(ServiceFoldedName(bare));
        return QString();
    }
    QString name;
    if (!UnquotedName(typed, &name)) {
        *problem = QStringLiteral("Cudzysłów w nazwie użytkownika: ujmij w cudzysłów całą nazwę, by zachować ją "
                                  "dokładnie (\"jan\" to konto jan, małymi literami), a cudzysłów w niej podwój");
        return QString();
    }
    *problem = NewUserNameProblem(name);
    // A refused name is never handed back: the caller gets either a name or a reason.
    return problem->isEmpty() ? name : QString();
}

TLockedFlags LockedFlags(const QString &account, const QString &login)
{
    TLockedFlags locked;
    // The own account is tested first, so SYSDBA logged in as itself has both flags locked, and
    // only Active for another login. An empty login matches no account.
    if (!login.isEmpty() && account == login) {
        locked.Active = locked.Admin = true;
        locked.Why = QStringLiteral("Własnego konta nie można tu wyłączyć ani odebrać mu praw administratora: "
                                    "zamknęłoby to sobie dostęp do serwera");
    } else if (account == QLatin1String("SYSDBA")) {
        locked.Active = true;
        locked.Why = QStringLiteral("Konta SYSDBA nie można wyłączyć: nikt nie zalogowałby się już jako SYSDBA");
    }
    return locked;
}
