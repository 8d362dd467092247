/*
 * Opens and closes a Firebird attachment and runs the transactions on it, turning refused calls
 * into EIBError. A database keeps lists of its transactions and queries, and they point back to
 * it, so whichever side goes first must clear the other's link. Opening builds a parameter block
 * from "name=value" lines; closing frees statements, rolls back transactions and then detaches, in
 * that order. New handles are first held in locals and moved into the object only once the server
 * has accepted the call. Failures inside an attachment go through Check, which also tells a
 * conflict from a lost connection.
 */
#include "server/TIBDatabase.h"
#include "server/Errors.h"
#include "server/TIBQuery.h"
#include <algorithm>

namespace {

// An item is its tag, a one-byte length and the bytes, hence the limit of 255. The limit counts
// UTF-8 bytes, so a Polish letter uses two.
void AddDpbString(QByteArray &dpb, char tag, const QByteArray &value)
{
    if (value.size() > 255)
        throw EIBError(QStringLiteral("Parametr połączenia jest za długi (najwyżej 255 bajtów)"));
    dpb.append(tag);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

} // namespace

TIBDatabase::~TIBDatabase()
{
    try {
        Close();
    } catch (const Exception &) {
        // Nothing left to report to at destruction.
    }
    // Transactions and queries may outlive the database; without this their destructors would
    // reach into freed lists.
    for (TIBTransaction *t : transactions)
        t->database = nullptr;
    for (TIBQuery *q : queries)
        q->database = nullptr;
}

void TIBDatabase::ReleaseStatements()
{
    // Statements belong to the attachment: free them while it still exists.
    for (TIBQuery *q : queries)
        q->ReleaseStatement();
}

void TIBDatabase::SetParams(const QStringList &value)
{
    // The parameters are read only while attaching, so a change made later would silently have no
    // effect on the open attachment.
    if (Connected())
        throw EIBError(QStringLiteral("Nie można zmienić parametrów otwartego połączenia z bazą danych"));
    params = value;
}

void TIBDatabase::CheckConnected() const
{
    if (!Connected())
        throw EIBError(QStringLiteral("Brak połączenia z bazą danych"));
}

void TIBDatabase::OpenLocal(const QString &file, const QStringList &params)
{
    DatabaseName = QStringLiteral("localhost:") + file;
    // Throws when already connected, so Open's silent return cannot leave the caller attached to
    // the previous file.
    SetParams(params);
    Open();
}

void TIBDatabase::Open()
{
    if (Connected())
        return;
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    // The file name and every text of the attachment are UTF-8.
    dpb.append(static_cast<char>(isc_dpb_utf8_filename));
    // Zero is the length: this item is a bare flag without a value.
    dpb.append('\0');
    AddDpbString(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    dpb.append(static_cast<char>(isc_dpb_sql_dialect));
    // One byte of value follows: SQL dialect 3.
    dpb.append('\1');
    dpb.append('\3');
    for (const QString &line : params) {
        // Only the first '=' separates, so "password=a=b" gives the value "a=b". The name is
        // trimmed and lowercased, the value is kept as it stands, and a line without '=' is
        // skipped.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QByteArray value = line.mid(eq + 1).toUtf8();
        if (name == QLatin1String("user_name"))
            AddDpbString(dpb, isc_dpb_user_name, value);
        else if (name == QLatin1String("password"))
            AddDpbString(dpb, isc_dpb_password, value);
        else if (name == QLatin1String("sql_role_name"))
            AddDpbString(dpb, isc_dpb_sql_role_name, value);
        else
            throw EIBError(QStringLiteral("Nieznany parametr połączenia: %1").arg(name));
    }
    const QByteArray path = DatabaseName.toUtf8();
    if (path.size() > 65535)
        throw EIBError(QStringLiteral("Nazwa bazy danych jest za długa"));
    ISC_STATUS_ARRAY status;
    TAttachmentHandle attached;
    isc_attach_database(status, static_cast<short>(path.size()), path.constData(), attached.Ptr(),
                        static_cast<short>(dpb.size()), dpb.constData());
    // CheckStatus, not Check: there is no attachment to ping yet, so Check would report a mere
    // refused login as a lost connection.
    CheckStatus(status);
    handle = std::move(attached);
}

bool TIBDatabase::Ping()
{
    if (!Connected())
        return false;
    ISC_STATUS_ARRAY status;
    fb_ping(status, handle.Ptr());
    return !(status[0] == 1 && status[1] != 0);
}

// A conflict proves that the server answered, so the ping is spared. Any other error costs one
// ping, whose result goes to ConnectionLost; the ping has a status vector of its own and leaves
// `status` intact.
void TIBDatabase::Check(const ISC_STATUS *status)
{
    if (!(status[0] == 1 && status[1] != 0))
        return;
    EIBError error(StatusMessage(status), isc_sqlcode(status));
    error.Conflict = IsConflict(status);
    error.Codes = StatusCodes(status);
    error.ConnectionLost = !error.Conflict && !Ping();
    throw error;
}

// Lets go of everything without reporting what the server says, for an attachment not worth
// closing properly. Transactions still go before the attachment they belong to.
void TIBDatabase::Abandon()
{
    if (!Connected())
        return;
    ReleaseStatements();
    for (TIBTransaction *t : transactions)
        t->handle.Reset();
    handle.Reset();
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    QString firstError;
    long code = 0;
    bool lost = false;
    // Only the first failure is kept: later ones are often its consequences, and the closing must
    // go on through every step regardless.
    auto remember = [&](const Exception &e) {
        if (firstError.isEmpty()) {
            firstError = e.Message;
            if (auto ib = dynamic_cast<const EIBError *>(&e))
                code = ib->SQLCode;
        }
    };
    ReleaseStatements();
    for (TIBTransaction *t : transactions) {
        try {
            t->Rollback();
        } catch (const Exception &e) {
            remember(e);
        }
    }
    // Asked before detaching, while the handle can still be pinged.
    if (!firstError.isEmpty())
        lost = !Ping();
    ISC_STATUS_ARRAY status;
    isc_detach_database(status, handle.Ptr());
    if (status[0] == 1 && status[1] != 0 && firstError.isEmpty()) {
        firstError = StatusMessage(status);
        code = isc_sqlcode(status);
        lost = !Ping();
    }
    // Not connected afterwards, whatever the server said.
    handle.Forget();
    // Thrown last, so a caller that catches it already has a closed database and need not call
    // again.
    if (!firstError.isEmpty()) {
        EIBError error(firstError, code);
        error.ConnectionLost = lost;
        throw error;
    }
}

TIBTransaction::TIBTransaction(TIBDatabase *db)
{
    SetDefaultDatabase(db);
}

TIBTransaction::~TIBTransaction()
{
    // Its queries' statements may hold cursors in it: let them go first.
    for (TIBQuery *q : queries) {
        q->Close();
        q->transaction = nullptr;
    }
    // Work still uncommitted is rolled back here, with any error ignored.
    handle.Reset();
    SetDefaultDatabase(nullptr);
}

// Keeps both sides of the link in step: leaves the old database's list before joining the new
// one's. Null only leaves. Close and Abandon walk that list, so a transaction missing from it
// would not be ended with its attachment.
void TIBTransaction::SetDefaultDatabase(TIBDatabase *db)
{
    if (database) {
        auto &list = database->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    database = db;
    if (database)
        database->transactions.push_back(this);
}

void TIBTransaction::StartTransaction()
{
    if (!database)
        throw EIBError(QStringLiteral("Transakcja nie ma bazy danych"));
    database->CheckConnected();
    if (InTransaction())
        throw EIBError(QStringLiteral("Transakcja jest już aktywna"));
    ISC_STATUS_ARRAY status;
    TTransactionHandle started;
    // The server's defaults (concurrency, read-write, wait), read committed
    // when asked, and with a bound on the wait when one is set: another
    // attachment's uncommitted change to the same record must not hold this
    // program indefinitely.
    std::vector<char> tpb;
    // Read-only transactions do not wait for locks and ignore LockTimeout. Without ReadCommitted
    // they see one unchanging snapshot; with it, whatever others have committed by each read.
    if (ReadOnly && !ReadCommitted) {
        tpb = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_nowait};
    } else if (ReadOnly) {
        tpb = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_read, isc_tpb_nowait};
    } else if (LockTimeout > 0 || ReadCommitted) {
        tpb = {isc_tpb_version3};
        if (ReadCommitted)
            tpb.insert(tpb.end(), {isc_tpb_read_committed, isc_tpb_rec_version});
        else
            tpb.push_back(isc_tpb_concurrency);
        tpb.insert(tpb.end(), {isc_tpb_write, isc_tpb_wait});
        if (LockTimeout > 0) {
            tpb.insert(tpb.end(), {isc_tpb_lock_timeout, 4});
            // The timeout is four bytes, lowest first: 300 becomes 2C 01 00 00.
            for (int shift = 0; shift < 32; shift += 8)
                tpb.push_back(static_cast<char>((static_cast<uint32_t>(LockTimeout) >> shift) & 0xFF));
        }
    }
    // With no option set the block is empty and null is passed, which selects the server's
    // defaults.
    isc_start_transaction(status, started.Ptr(), 1, database->Handle(), static_cast<unsigned short>(tpb.size()),
                          tpb.empty() ? nullptr : tpb.data());
    database->Check(status);
    handle = std::move(started);
}

// Commits but keeps the handle and the transaction's context, so open cursors can go on and the
// queries are not closed here.
void TIBTransaction::CommitRetaining()
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, handle.Ptr());
    database->Check(status);
}

void TIBTransaction::RollbackRetaining()
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, handle.Ptr());
    database->Check(status);
}

// Its queries' cursors end with it.
void TIBTransaction::CloseQueries()
{
    for (TIBQuery *q : queries)
        q->Close();
}

// First phase of a two-phase commit: afterwards the transaction can only be committed or rolled
// back. If the connection breaks in between, the server keeps it in limbo until someone settles
// it; Reconnect picks it up by number.
void TIBTransaction::Prepare()
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    CloseQueries();
    ISC_STATUS_ARRAY status;
    isc_prepare_transaction(status, handle.Ptr());
    database->Check(status);
}

void TIBTransaction::Prepare(const QByteArray &description)
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    // The length is passed in sixteen bits; a longer text would be cut without notice.
    if (description.size() > 0xFFFF)
        throw EIBError(QStringLiteral("Opis transakcji jest za długi"));
    CloseQueries();
    ISC_STATUS_ARRAY status;
    isc_prepare_transaction2(status, handle.Ptr(), static_cast<unsigned short>(description.size()),
                             reinterpret_cast<const ISC_UCHAR *>(description.constData()));
    database->Check(status);
}

// Takes over a transaction left in limbo, so that Commit or Rollback can then end it as if it had
// been started here.
void TIBTransaction::Reconnect(int64_t id)
{
    if (!database)
        throw EIBError(QStringLiteral("Transakcja nie ma bazy danych"));
    database->CheckConnected();
    if (InTransaction())
        throw EIBError(QStringLiteral("Transakcja jest już aktywna"));
    // The number as the server reads it: four bytes, or eight past 2^31.
    QByteArray number;
    // 2147483647 is the last number sent in four bytes; 2147483648 takes eight. The lowest byte
    // goes first.
    const int bytes = id > INT32_MAX ? 8 : 4;
    for (int i = 0; i < bytes; ++i)
        number.append(static_cast<char>((static_cast<uint64_t>(id) >> (8 * i)) & 0xFF));
    ISC_STATUS_ARRAY status;
    TTransactionHandle reconnected;
    isc_reconnect_transaction(status, database->Handle(), reconnected.Ptr(), static_cast<short>(number.size()),
                              number.constData());
    database->Check(status);
    handle = std::move(reconnected);
}

int64_t TIBTransaction::Id()
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_tra_id, isc_info_end};
    char answer[32] = {};
    isc_transaction_info(status, handle.Ptr(), sizeof items, items, sizeof answer, answer);
    database->Check(status);
    if (answer[0] != isc_info_tra_id)
        throw EIBError(QStringLiteral("Serwer nie podał numeru transakcji"));
    // The answer is the item's tag, a two-byte length, then the number, lowest byte first: a
    // length of 04 00 and bytes 2C 01 00 00 mean 300. The length is checked before it is used to
    // read on.
    const int length = static_cast<int>(isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(answer + 1), 2));
    if (length < 1 || length > 8 || 3 + length > static_cast<int>(sizeof answer))
        throw EIBError(QStringLiteral("Serwer podał numer transakcji w nieznanej postaci"));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR *>(answer + 3), static_cast<short>(length));
}

void TIBTransaction::Commit()
{
    if (!InTransaction())
        throw EIBError(QStringLiteral("Transakcja nie jest aktywna"));
    CloseQueries();
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, handle.Ptr());
    // A refused commit leaves the transaction open, to be rolled back.
    database->Check(status);
    handle.Forget();
}

// Does nothing without an active transaction, unlike Commit, so Close can call it on every
// transaction in its list. When it throws, the handle is already forgotten and a second call is
// harmless.
void TIBTransaction::Rollback()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, handle.Ptr());
    // On a lost connection the handle is useless either way.
    handle.Forget();
    // Marked when the attachment is gone, so the caller can drop it.
    if (database)
        database->Check(status);
    else
        CheckStatus(status);
}
