/*
 * Carries out a new role, a dropped role and the revoking of a grantee's records, each by building
 * statements and handing them to the run callback. NewRole and DropRole pass no list for refusals,
 * which leaves reporting them to run. RevokeEverything collects them when it works record by
 * record, then reads the records again to tell the user which ones are still there.
 */
#include "privileges/GranteeActs.h"
#include "accounts/AccountFootprint.h"
#include "privileges/PrivilegeSession.h"
#include "privileges/RoleRules.h"
#include "ui/Dialogs.h"
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <utility>

TGranteeActs::TGranteeActs(QWidget *owner, TPrivilegeSession &session, TRun run)
    : owner(owner), session(session), run(std::move(run))
{
}

QString TGranteeActs::NewRole(const QStringList &roles, const QStringList &accounts)
{
    bool ok = false;
    // RoleName is applied before the check, so the name checked, the name in the statement and the
    // name returned are the same.
    const QString name = RoleName(QInputDialog::getText(owner, QStringLiteral("Nowa rola"),
                                                        QStringLiteral("Nazwa nowej roli:"), QLineEdit::Normal,
                                                        QString(), &ok));
    // Cancel leaves ok false; an empty name with OK goes on to RoleNameProblem.
    if (!ok)
        return {};
    const QString problem = RoleNameProblem(name, roles, accounts);
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Nowa rola"), problem, QMessageBox::Ok, owner);
        box.setObjectName(QStringLiteral("RoleNameRefused"));
        box.exec();
        return {};
    }
    run(QStringLiteral("UU.R.149"), {{CreateRoleStatement(name)}}, nullptr);
    return name;
}

bool TGranteeActs::DropRole(const QString &role)
{
    const TRoleCounts counts = session.ReadRoleCounts(role);
    // The four-argument arg() fills the places in one pass, so a role name containing %2 is shown
    // as it is. %4 is the line on PUBLIC or nothing.
    const QString question =
        QStringLiteral("Usunąć rolę „%1”?\n\nKonta, które ją posiadają: %2.%4\nUprawnienia roli: %3.\n\n"
                       "Po zatwierdzeniu rola, jej nadania kontom i jej uprawnienia znikną z bazy.")
            .arg(role, counts.Accounts, counts.Privileges,
                 counts.Public ? QStringLiteral("\nMa ją też PUBLIC, czyli każde konto serwera.") : QString());
    if (AskQuestion(owner, question, QStringLiteral("Usuń rolę"), QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) != QMessageBox::Yes)
        return false;
    run(QStringLiteral("UU.R.183"), {{DropRoleStatement(role)}}, nullptr);
    return true;
}

void TGranteeActs::RevokeEverything(const TGrantee &grantee, const QString &login, bool accountsTaken)
{
    const QString &name = grantee.Name;
    // A list taken from the main window may predate an account made since
    // elsewhere: its grants are no leftovers.
    if (accountsTaken && session.AccountExists(name)) {
        ShowErrorReport(QStringLiteral("UU.W.419"),
                        QStringLiteral("Konto %1 istnieje na serwerze (założone po wczytaniu listy kont w oknie "
                                       "głównym): jego uprawnienia nie są pozostałością. Nic nie odebrano.")
                            .arg(name));
        return;
    }
    if (login == QLatin1String("SYSDBA")) {
        // SYSDBA takes everything at once, whoever granted it.
        run(QStringLiteral("UU.W.419"), {{RevokeEverythingStatement(name, grantee.Type())}}, nullptr);
        return;
    }
    // Any other login takes only its own grants with that statement, and
    // says nothing of the rest: each record in its grantor's name, as the
    // account clean-up does; one the server refuses stays.
    std::vector<QStringList> groups;
    // Each statement makes a group of its own: three statements become three groups, where
    // SYSDBA's branch passes one.
    for (const QString &statement : RevokeRecordStatements(ReadNameRecords(grantee), name, login))
        groups.push_back({statement});
    QStringList refusals;
    run(QStringLiteral("UU.W.419"), groups, &refusals);
    // What stays is read from the server, so a lost connection skips the message.
    if (session.Connected() && !refusals.isEmpty())
        ShowWhatStays(grantee, refusals);
}

std::vector<TPrivilegeRecord> TGranteeActs::ReadNameRecords(const TGrantee &grantee)
{
    // What the server holds now, not what was drawn: as the grantee's kind,
    // not a role or procedure of the same name.
    std::vector<TPrivilegeRecord> own;
    // Both tests are needed: records of other sources, and those of a role called the same as an
    // account, would otherwise get revoke statements and be listed as staying.
    for (TPrivilegeRecord &record : session.ReadRecords(grantee.Name))
        if (record.Source == TRecordSource::Own && record.GranteeType == grantee.Type())
            own.push_back(std::move(record));
    return own;
}

void TGranteeActs::ShowWhatStays(const TGrantee &grantee, const QStringList &refusals)
{
    QStringList stays;
    for (const TPrivilegeRecord &record : ReadNameRecords(grantee))
        stays << RecordText(record);
    // A refused statement need not leave a record behind; with none found there is nothing to
    // tell.
    if (stays.isEmpty())
        return;
    // %1 counts all that stays while the list asks for the first 15. The two texts go in together,
    // so percent signs in a record are not replaced by the server's refusals.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Odbierz wszystko"),
                    QStringLiteral("Nie wszystko odebrano: zostało %1.\n\n%2\n\nNadanie odbiera ten, kto je nadał; "
                                   "nadania innych (GRANTED BY) odbiera tylko SYSDBA, właściciel bazy albo konto "
                                   "połączone z rolą RDB$ADMIN, którą ma w tej bazie. Zaloguj się jako SYSDBA, aby "
                                   "odebrać resztę.\n\nSerwer: %3")
                        .arg(stays.size())
                        .arg(FirstLines(stays, 15).join('\n'), refusals.join('\n')),
                    QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("WhatStays"));
    box.exec();
}
