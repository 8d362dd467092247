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
    // Run on the transaction that did the revokes, this sees their uncommitted effect; another
    // attachment would still see the old records.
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
        // The initialiser goes by the order of the record's fields, not of the columns: the
        // grantor is column 3 and the field name column 2. The grant option is not selected and
        // stays empty.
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

void TAccountCleanup::RevokeIn(TOpen &attached, const TAccountFootprint &footprint, const QString &login)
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

bool TAccountCleanup::Revoke(const std::vector<TAccountFootprint> &footprints, const QStringList &params,
                             const QString &login, const TProgress &progress)
{
    RollbackAll();
    results.clear();
    this->params = params;
    // The mappings of the name are dropped after the account's change, each
    // in a transaction of its own: none may wait in a prepared transaction.
    // Measured: while one that dropped a mapping was prepared, every login to
    // its database waited, and after its roll-back the server let no one in
    // until it was restarted; the server applies a global mapping's change
    // as the transaction is prepared. The global ones go once, through the
    // first database that opened.
    mappingDrops.clear();
    bool global = false;
    for (const TAccountFootprint &f : footprints) {
        if (!f.Opened || !f.SameAs.isEmpty())
            continue;
        std::vector<TMapping> drops = f.NamingMappings(false);
        if (!global) {
            const std::vector<TMapping> globals = f.NamingMappings(true);
            drops.insert(drops.end(), globals.begin(), globals.end());
            global = !globals.empty();
        }
        if (!drops.empty())
            mappingDrops.push_back({f.Database, drops});
    }
    const int count = static_cast<int>(std::count_if(footprints.begin(), footprints.end(), [](const TAccountFootprint &f) {
        return f.SameAs.isEmpty() && f.Opened && !f.Held.empty();
    }));
    int done = 0;
    for (const TAccountFootprint &footprint : footprints) {
        // Records to revoke; the mappings wait for DropMappings.
        const bool holds = !footprint.Held.empty();
        if (!footprint.SameAs.isEmpty() || (footprint.Opened && !holds && footprint.Owned.empty()))
            continue;
        TResult result{footprint.Database, footprint.Error, {}, {}, 0, false, {}, footprint.OwnedWarning(),
                       holds, footprint.Account, {}};
        if (!footprint.Opened || !holds) {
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
            RevokeIn(attached, footprint, login);
            result.Remaining = RemainingRecords(*attached.Database, *attached.Transaction, footprint.Account);
            result.TransactionId = attached.Transaction->Id();
            attached.Result = results.size();
            attached.ServerName = footprint.ServerName;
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

bool TAccountCleanup::PrepareAll(TLimboRule rule)
{
    this->rule = rule;
    const QString host = TLimboTransactions::Host();
    for (TOpen &attached : open) {
        TResult &result = results[attached.Result];
        try {
            const QByteArray description = TLimboTransactions::Describe(host, attached.ServerName,
                                                                        result.TransactionId, rule, result.Account);
            // Only where the server's tools can read it: a description they
            // cannot parse would stop gfix -list for every transaction.
            if (description.isEmpty())
                attached.Transaction->Prepare();
            else
                attached.Transaction->Prepare(description);
            result.Prepared = true;
        } catch (const Exception &e) {
            result.CommitError = e.Message;
            // Whether the server prepared it before the connection went is
            // not known: it is ended by its rule (the account stays, so it
            // rolls back) once the server answers.
            result.Prepared = true;
            RollbackAll();
            return false;
        }
    }
    return true;
}

bool TAccountCleanup::AnyPrepared() const
{
    return std::any_of(open.begin(), open.end(), [&](const TOpen &o) { return results[o.Result].Prepared; });
}

void TAccountCleanup::Settle(TResult &result)
{
    if (!result.Prepared || result.TransactionId <= 0)
        return;
    const std::vector<TLimboFinding> found = TLimboTransactions::Resolve(result.Database, params);
    for (const TLimboFinding &f : found)
        if (f.Id == result.TransactionId) {
            result.Limbo = f.Text();
            return;
        }
    const QString state = TLimboTransactions::StateOf(result.Database, params, result.TransactionId);
    result.Limbo = state.isEmpty()
                       ? QStringLiteral("transakcja %1 może być w zawieszeniu: serwer nie odpowiada; przy następnym "
                                        "odczycie tej bazy Kandrell ją znajdzie i rozstrzygnie (zasada: %2)")
                             .arg(result.TransactionId)
                             .arg(TLimboTransactions::RuleText(rule))
                       : QStringLiteral("transakcja %1: %2").arg(result.TransactionId).arg(state);
}

void TAccountCleanup::CommitAll(const TProgress &progress)
{
    int done = 0;
    for (TOpen &attached : open) {
        TResult &result = results[attached.Result];
        if (progress)
            progress(done++, static_cast<int>(open.size()), result.Database);
        try {
            attached.Transaction->Commit();
            result.Prepared = false;
            attached.Database->Close();
        } catch (const Exception &e) {
            result.CommitError = e.Message;
            attached.Database->Abandon();
        }
    }
    open.clear();
    for (TResult &result : results)
        if (!result.CommitError.isEmpty())
            Settle(result);
    DropMappings();
}

void TAccountCleanup::DropMappings()
{
    for (const auto &[database, drops] : mappingDrops) {
        auto at = std::find_if(results.begin(), results.end(), [&](const TResult &r) { return r.Database == database; });
        if (at == results.end()) {
            TResult dropped;
            dropped.Database = database;
            results.push_back(dropped);
            at = results.end() - 1;
        }
        at->Held = true;
        try {
            TIBDatabase db;
            db.OpenLocal(database, params);
            for (const TMapping &m : drops) {
                TIBTransaction transaction(&db);
                transaction.LockTimeout = TPrivilegeSession::LockTimeoutSeconds;
                try {
                    Execute(db, transaction, MappingRules::DropStatement(m));
                    transaction.Commit();
                    at->Dropped << MappingRules::Title(m);
                } catch (const EIBError &e) {
                    if (e.ConnectionLost)
                        throw;
                    at->Remaining << MappingRules::Title(m) + QStringLiteral(" (") + e.Message + ')';
                }
            }
            db.Close();
        } catch (const Exception &e) {
            at->Remaining << QStringLiteral("mapowania (") + e.Message + ')';
        }
    }
    mappingDrops.clear();
}

void TAccountCleanup::RollbackAll()
{
    // Nothing changed: no mapping of the name is dropped either.
    mappingDrops.clear();
    for (TOpen &attached : open) {
        TResult &result = results[attached.Result];
        try {
            if (attached.Transaction->InTransaction())
                attached.Transaction->Rollback();
            result.Prepared = false;
            attached.Database->Close();
        } catch (const Exception &e) {
            // An unprepared transaction is rolled back by the server with its
            // lost attachment; a prepared one stays in limbo until settled.
            if (result.Prepared && result.CommitError.isEmpty())
                result.CommitError = e.Message;
            attached.Database->Abandon();
        }
    }
    open.clear();
    for (TResult &result : results)
        if (result.Prepared)
            Settle(result);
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
        else if (!r.CommitError.isEmpty() && !r.Limbo.isEmpty())
            parts << QStringLiteral("połączenie zerwane po przygotowaniu odebrania (%1): %2").arg(r.CommitError, r.Limbo);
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
        if (committed && r.Error.isEmpty() && r.CommitError.isEmpty() && !r.Dropped.isEmpty())
            parts << QStringLiteral("usunięto: ") + r.Dropped.join(QStringLiteral(", "));
        if (!r.OwnedWarning.isEmpty())
            parts << r.OwnedWarning;
        lines << r.Database + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
    }
    return lines;
}
