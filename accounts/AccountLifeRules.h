#pragma once
// The decisions of an account's life, apart from any widget: what the main
// window asks before an account is deleted or added, which answers it offers
// for that account (its user manager, its namesakes, what the known
// databases hold), and what each answer runs. The window asks, runs and draws.
#include "accounts/FootprintReader.h"
#include "accounts/TAccount.h"
#include <QString>
#include <utility>
#include <vector>

// An answer to a delete or add question.
enum class TLifeAnswer {
    CleanUp,     // change the account and revoke what its name holds
    AccountOnly, // change the account alone
    Block,       // instead of deleting, make the account inactive
    Cancel,
};

struct TLifeQuestion {
    bool Ask = false; // nothing to ask: the account is added as it stands
    QString Caption;
    QString Text;
    bool Warning = false;
    // A plain question: Tak is AccountOnly, Nie (the default) is Cancel.
    bool YesNo = false;
    // The answers besides Tak/Nie or Anuluj (always offered, the default),
    // in the order shown, with their buttons' texts.
    std::vector<std::pair<TLifeAnswer, QString>> Answers;
    bool Offers(TLifeAnswer answer) const;
};

// What an answer runs.
struct TLifePlan {
    bool ChangeAccount = false; // delete (or add) the account
    bool Block = false;         // make it inactive instead
    bool CleanUp = false;       // revoke the name's records, committed with the change
};

class TAccountLifeRules {
public:
    // The account as every question and result names it: its name, with its
    // user manager where the list holds more than one.
    static QString Label(const TAccount &account, const std::vector<TAccount> &list);
    // The other accounts of the same name (another user manager): privilege
    // records belong to a name, so they are theirs too.
    static std::vector<TAccount> Namesakes(const TAccount &account, const std::vector<TAccount> &list);
    // Whether the account's user manager keeps the active flag (Legacy ignores it).
    static bool KeepsActiveFlag(const TAccount &account);
    // `seesWhole`: the list came from a reading that sees every account and its flags.
    static TLifeQuestion DeleteQuestion(const TAccount &account, const std::vector<TAccount> &list, bool seesWhole,
                                        const TFootprintReading &reading);
    // Asked only when the known databases hold something of the new name.
    static TLifeQuestion AddQuestion(const QString &name, bool seesWhole, const TFootprintReading &reading);
    // The inactive account that an add of `name` should offer to activate
    // instead (its records are its own, not leftovers), or none.
    static const TAccount *InactiveNamesake(const QString &name, const std::vector<TAccount> &list);
    static TLifePlan Plan(TLifeAnswer answer);
};

inline constexpr const char *CleanUpDeleteText = "Usuń konto i odbierz uprawnienia";
inline constexpr const char *DeleteOnlyText = "Usuń tylko konto";
inline constexpr const char *BlockText = "Zablokuj zamiast usuwać";
inline constexpr const char *CleanUpAddText = "Najpierw odbierz wszystko";
inline constexpr const char *AddAnywayText = "Dodaj mimo to";
