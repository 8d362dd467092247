#include "accounts/AccountCleanup.h"
#include "privileges/PrivilegeSession.h"
#include "server/Errors.h"
#include "server/TIBQuery.h"
#include <algorithm>

namespace {

void Execute(TIBDatabase &db, TIBTransaction &transaction, const QString &sql)
{
    TIBQuery query(&db, &transaction);
    query.SQL = QStringList{sql};
    query.ExecSQL();
}

// The records of the name still there, in this transaction.
QStringList RemainingRecords(TIBDatabase &db, TIBTransaction &transaction, const QString &account)
{
    TIBQuery query(&db, &transaction);
    // By the rule the footprint was read by: the system's records are no one's to take.
    query.SQL = QStringList{QStringLiteral("select RDB$RELATION_NAME, RDB$PRIVILEGE, RDB$FIELD_NAME, RDB$GRANTOR, "
                                           "RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES where RDB$USER = :KONTO and "
                                           "RDB$USER_TYPE = 8 and ") +
                            DatabaseRecordsCondition(QString())};
    query.ParamByName(QStringLiteral("KONTO")).SetAsString(account);
    query.Open();
    QStringList remaining;
    while (!query.Eof()) {
        TPrivilegeRecord r{WithoutPadding(query.Fields(0).AsString()), query.Fields(1).AsString().trimmed(),
                           QString(), account, GranteeUser, WithoutPadding(query.Fields(3).AsString()),
                           WithoutPadding(query.Fields(2).AsString()), TRecordSource::Own,
                           query.Fields(4).AsString().toInt()};
        remaining << RecordText(r);
        query.Next();
    }
    query.Close();
    return remaining;
}

} // namespace

TAccountCleanup::~TAccountCleanup()
{
    // Whatever was not committed is rolled back with its attachment.
    RollbackAll();
}

// Whether this attachment may revoke every grantor's records at once:
// SYSDBA, or a login attached with the role RDB$ADMIN it holds there.
static bool MayRevokeEveryGrant(TIBDatabase &db, TIBTransaction &transaction, const QString &login)
{
    if (login == QLatin1String("SYSDBA"))
        return true;
    TIBQuery query(&db, &transaction);
    query.SQL = QStringList{QStringLiteral("select CURRENT_ROLE from RDB$DATABASE")};
    query.Open();
    const bool admin = query.Fields(0).AsString().trimmed() == QLatin1String("RDB$ADMIN");
    query.Close();
    return admin;
}

void TAccountCleanup::Revoke(TOpen &attached, const TAccountFootprint &footprint, const QString &login)
{
    if (MayRevokeEveryGrant(*attached.Database, *attached.Transaction, login)) {
        Execute(*attached.Database, *attached.Transaction, RevokeEverythingStatement(footprint.Account));
        return;
    }
    // Each record in its grantor's name; one the server refuses stays, and is said.
    for (const QString &statement : RevokeRecordStatements(footprint.Held, footprint.Account, login)) {
        try {
            Execute(*attached.Database, *attached.Transaction, statement);
        } catch (const EIBError &e) {
            if (e.ConnectionLost || e.Conflict)
                throw;
        }
    }
}

bool TAccountCleanup::Prepare(const std::vector<TAccountFootprint> &footprints, const QStringList &params,
                              const QString &login, const TProgress &progress)
{
    RollbackAll();
    results.clear();
    const int count = static_cast<int>(std::count_if(footprints.begin(), footprints.end(), [](const TAccountFootprint &f) {
        return f.SameAs.isEmpty() && f.Opened && f.HoldsAnything();
    }));
    int done = 0;
    for (const TAccountFootprint &footprint : footprints) {
        if (!footprint.SameAs.isEmpty() || (footprint.Opened && !footprint.HoldsAnything() && footprint.Owned.empty()))
            continue;
        TResult result{footprint.Database, footprint.Error, {}, {}, footprint.OwnedWarning(), footprint.HoldsAnything()};
        if (!footprint.Opened || !footprint.HoldsAnything()) {
            results.push_back(result);
            continue;
        }
        if (progress && !progress(done, count, footprint.Database)) {
            RollbackAll();
            return false;
        }
        ++done;
        TOpen attached;
        try {
            attached.Database = std::make_unique<TIBDatabase>();
            attached.Database->DatabaseName = QStringLiteral("localhost:") + footprint.Database;
            attached.Database->SetParams(params);
            attached.Database->Open();
            attached.Transaction = std::make_unique<TIBTransaction>(attached.Database.get());
            // Another attachment's uncommitted change to one of these records
            // must not hold the program: after the wait the revoke fails and is said.
            attached.Transaction->LockTimeout = TPrivilegeSession::LockTimeoutSeconds;
            attached.Transaction->StartTransaction();
            Revoke(attached, footprint, login);
            result.Remaining = RemainingRecords(*attached.Database, *attached.Transaction, footprint.Account);
            attached.Transaction->Prepare();
            attached.Result = results.size();
            open.push_back(std::move(attached));
        } catch (const EIBError &e) {
            result.Error = e.Conflict ? QStringLiteral("inne połączenie trzyma niezatwierdzoną zmianę tych samych "
                                                       "uprawnień; czekano %1 s: %2")
                                            .arg(TPrivilegeSession::LockTimeoutSeconds)
                                            .arg(e.Message)
                                      : e.Message;
        } catch (const Exception &e) {
            result.Error = e.Message;
        }
        results.push_back(result);
    }
    if (progress && !progress(done, count, QString())) {
        RollbackAll();
        return false;
    }
    return true;
}

void TAccountCleanup::CommitAll(const TProgress &progress)
{
    int done = 0;
    for (TOpen &attached : open) {
        if (progress)
            progress(done++, static_cast<int>(open.size()), results[attached.Result].Database);
        try {
            attached.Transaction->Commit();
            attached.Database->Close();
        } catch (const Exception &e) {
            results[attached.Result].CommitError = e.Message;
            try {
                attached.Database->Close();
            } catch (...) {
                // Reported above; the attachment goes either way.
            }
        }
    }
    open.clear();
}

void TAccountCleanup::RollbackAll()
{
    for (TOpen &attached : open) {
        try {
            attached.Database->Close(); // rolls back what it holds
        } catch (...) {
            // A lost attachment has rolled back on the server already.
        }
    }
    open.clear();
}

QStringList TAccountCleanup::Unfinished() const
{
    QStringList lines;
    for (const TResult &r : results) {
        if (!r.Held)
            continue;
        if (!r.Error.isEmpty())
            lines << r.Database + QStringLiteral(": ") + r.Error;
        else if (!r.Remaining.isEmpty())
            lines << r.Database + QStringLiteral(": zostaje %1 (nadania każdego nadającego odbiera tylko SYSDBA lub administrator z rolą RDB$ADMIN w tej bazie): %2")
                                      .arg(r.Remaining.size())
                                      .arg(ShortList(r.Remaining, 3, QStringLiteral("; ")));
    }
    return lines;
}

QStringList TAccountCleanup::Report(bool committed) const
{
    QStringList lines;
    for (const TResult &r : results) {
        QStringList parts;
        if (!r.Error.isEmpty())
            parts << QStringLiteral("nie otwarto albo nie odebrano: ") + r.Error;
        else if (!r.CommitError.isEmpty())
            parts << QStringLiteral("odebrania nie zatwierdzono: ") + r.CommitError +
                         QStringLiteral(" (uprawnienia zostały w bazie)");
        else if (committed && r.Held && r.Remaining.isEmpty())
            parts << QStringLiteral("odebrano wszystko");
        else if (!committed)
            parts << QStringLiteral("nic nie zmieniono");
        if (committed && r.Error.isEmpty() && r.CommitError.isEmpty() && !r.Remaining.isEmpty())
            parts << QStringLiteral("zostało %1 (nadania każdego nadającego odbiera tylko SYSDBA lub administrator z rolą RDB$ADMIN w tej bazie): %2")
                         .arg(r.Remaining.size())
                         .arg(ShortList(r.Remaining, 3, QStringLiteral("; ")));
        if (!r.OwnedWarning.isEmpty())
            parts << r.OwnedWarning;
        lines << r.Database + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    return lines;
}
