/*
 * Builds the questions asked before an account is deleted or added, and turns the chosen answer
 * into a plan of work. The question builders combine the account list with a footprint reading of
 * the databases, and put together Polish text and a list of answers, using the small text helpers
 * at the top. Nothing here changes an account or a database: the results are plain values, and the
 * functions share no state beyond constants. Plan depends on the answer alone, so a caller should
 * pass it only an answer that Offers accepts for that question.
 */
#include "accounts/AccountLifeRules.h"
#include <algorithm>

namespace {

const QString DeleteCaption = QStringLiteral("Usunięcie użytkownika");
const QString AddCaption = QStringLiteral("Dodanie użytkownika");

// Comparing with the first entry is enough: if two accounts differ, at least one of them differs
// from the first. For an empty list any_of never runs the lambda, so front() is not touched.
bool SeveralPlugins(const std::vector<TAccount> &list)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const TAccount &a) { return !a.Plugin.isEmpty() && a.Plugin != list.front().Plugin; });
}

// The result is appended straight to a question, so each part brings its own leading newlines and
// an empty result adds nothing.
QString WhatTheDatabasesHold(const TFootprintReading &reading)
{
    QString text;
    const QStringList held = reading.Lines(), unopened = reading.Unopened();
    if (!held.isEmpty())
        text += QStringLiteral("\n\nW bazach zostaje po nim:\n") + held.join('\n');
    // A database reached under a second path or alias has SameAs set and is skipped, or the same
    // ownership warning would appear twice for one file.
    for (const TAccountFootprint &f : reading.Footprints)
        if (f.SameAs.isEmpty() && !f.OwnedWarning().isEmpty())
            text += QStringLiteral("\n") + f.Database + QStringLiteral(": ") + f.OwnedWarning();
    return text;
}

QString OtherBases(const TFootprintReading &reading)
{
    const QStringList other = reading.OtherAccountBases();
    return other.isEmpty() ? QString() : QStringLiteral("\n\nPominięte bazy:\n") + other.join('\n');
}

} // namespace

// Cancel is accepted for every question. With YesNo set, AccountOnly is the Tak button and is not
// in Answers, so it has to be accepted here; the other answers count only when they were listed.
bool TLifeQuestion::Offers(TLifeAnswer answer) const
{
    if (answer == TLifeAnswer::Cancel || (YesNo && answer == TLifeAnswer::AccountOnly))
        return true;
    return std::any_of(Answers.begin(), Answers.end(), [&](const auto &a) { return a.first == answer; });
}

// With JAN under Srp and another account under Legacy_UserManager the label is "JAN (Srp)"; when
// the whole list is under Srp it is just "JAN".
QString TAccountLifeRules::Label(const TAccount &account, const std::vector<TAccount> &list)
{
    if (account.Plugin.isEmpty() || !SeveralPlugins(list))
        return account.UserName;
    return account.UserName + QStringLiteral(" (") + account.Plugin + ')';
}

// The account itself is normally in the list too; the plugin comparison keeps it out. Names are
// compared exactly, so "jan" is no namesake of "JAN".
std::vector<TAccount> TAccountLifeRules::Namesakes(const TAccount &account, const std::vector<TAccount> &list)
{
    std::vector<TAccount> namesakes;
    for (const TAccount &a : list)
        if (a.UserName == account.UserName && a.Plugin != account.Plugin)
            namesakes.push_back(a);
    return namesakes;
}

bool TAccountLifeRules::KeepsActiveFlag(const TAccount &account)
{
    return account.Plugin != QLatin1String("Legacy_UserManager");
}

// The text grows in a fixed order: holdings, effect on others' grants, mappings, unopened and
// skipped databases, namesakes, then blocking. The buttons are chosen from the same conditions, so
// text and answers have to be changed together.
TLifeQuestion TAccountLifeRules::DeleteQuestion(const TAccount &account, const std::vector<TAccount> &list,
                                                bool seesWhole, const TFootprintReading &reading)
{
    TLifeQuestion q;
    q.Ask = true;
    q.Caption = DeleteCaption;
    q.Text = QStringLiteral("Na pewno usunąć użytkownika: ") + Label(account, list);
    const std::vector<TAccount> namesakes = Namesakes(account, list);
    q.Text += WhatTheDatabasesHold(reading);
    const bool gaveAny = std::any_of(reading.Footprints.begin(), reading.Footprints.end(),
                                     [](const TAccountFootprint &f) { return f.SameAs.isEmpty() && !f.Given.empty(); });
    // The records stay with the namesake, whoever of the two goes.
    const bool cleanable = reading.HoldsAnything() && namesakes.empty();
    // Said only when revoking will be offered: deleting the account alone leaves the grants it
    // gave in place.
    if (gaveAny && cleanable)
        q.Text += QStringLiteral("\n\nOdebranie uprawnień zabiera też to, co konto nadało innym: serwer odbiera "
                                 "je razem z jego prawem nadawania.");
    // A mapping of the name outlives the account and maps the next one of the name.
    if (!reading.MappingWarning().isEmpty())
        q.Text += QStringLiteral("\n\n") + reading.MappingWarning();
    const QStringList unopened = reading.Unopened();
    if (!unopened.isEmpty())
        q.Text += QStringLiteral("\n\nTych baz nie otwarto:\n") + unopened.join('\n');
    q.Text += OtherBases(reading);
    for (const TAccount &n : namesakes)
        q.Text += QStringLiteral("\n\nZostaje konto %1 tej samej nazwy: uprawnienia w bazach należą do nazwy, więc "
                                 "zostają mu i nie będą odebrane.")
                      .arg(Label(n, list));
    // Blocked, the account keeps its access for the same person; only the
    // login stops. Offered where the flag can be set and is kept, for an active account.
    const bool block = seesWhole && account.Active && KeepsActiveFlag(account);
    // Three shapes come out of this. Something to revoke and no namesake gives CleanUp and
    // AccountOnly as named buttons; otherwise it is a Tak/Nie question. Block, when possible, is
    // added to either one, so a YesNo question can still have an entry in Answers.
    if (cleanable) {
        q.Answers = {{TLifeAnswer::CleanUp, QString::fromUtf8(CleanUpDeleteText)},
                     {TLifeAnswer::AccountOnly, QString::fromUtf8(DeleteOnlyText)}};
    } else {
        q.YesNo = true;
    }
    if (block) {
        q.Answers.push_back({TLifeAnswer::Block, QString::fromUtf8(BlockText)});
        q.Text += QStringLiteral("\n\n„%1”: konto zostaje ze wszystkimi uprawnieniami, ale nie można się na nie "
                                 "zalogować.")
                      .arg(QString::fromUtf8(BlockText));
    }
    return q;
}

// The early return hands back a default question with Ask false, which means the account can be
// added without asking.
TLifeQuestion TAccountLifeRules::AddQuestion(const QString &name, bool seesWhole, const TFootprintReading &reading)
{
    TLifeQuestion q;
    if (name.trimmed().isEmpty() || !reading.HoldsAnything())
        return q;
    q.Ask = true;
    q.Caption = AddCaption;
    q.Warning = true;
    q.Text = QStringLiteral("Konto o tej nazwie dostanie od razu: ") + '\n' +
             (reading.Lines() + reading.Unopened()).join('\n');
    q.Text += OtherBases(reading);
    if (!reading.MappingWarning().isEmpty())
        q.Text += QStringLiteral("\n\n") + reading.MappingWarning();
    // A partial list cannot show that the name is free, so the text warns that the holdings may
    // belong to an existing inactive account.
    if (!seesWhole)
        q.Text += QStringLiteral("\n\nBez bazy kont nie widać kont nieaktywnych: jeśli ta nazwa należy do konta "
                                 "nieaktywnego, te uprawnienia są jego, a dodanie się nie uda.");
    q.Answers = {{TLifeAnswer::CleanUp, QString::fromUtf8(CleanUpAddText)},
                 {TLifeAnswer::AccountOnly, QString::fromUtf8(AddAnywayText)}};
    return q;
}

// The pointer leads into the caller's vector: it is valid only while that list lives and is not
// changed. An active account of the name does not count, and nullptr means there is nothing to
// activate.
const TAccount *TAccountLifeRules::InactiveNamesake(const QString &name, const std::vector<TAccount> &list)
{
    for (const TAccount &a : list)
        if (a.UserName == name && !a.Active)
            return &a;
    return nullptr;
}

TLifePlan TAccountLifeRules::Plan(TLifeAnswer answer)
{
    switch (answer) {
    case TLifeAnswer::CleanUp:
        // The values fill TLifePlan by position: ChangeAccount, Block, CleanUp. Reordering the
        // fields of that struct would silently change what each answer runs.
        return {true, false, true};
    case TLifeAnswer::AccountOnly:
        return {true, false, false};
    case TLifeAnswer::Block:
        return {false, true, false};
    case TLifeAnswer::Cancel:
        break;
    }
    // Cancel ends here with all three flags false, so nothing is run.
    return {};
}
