/*
 * Sends SQL text to the server through the isc_dsql calls and hands the results back as text. Open
 * and ExecSQL first see that a transaction runs, then turn ":name" marks into '?', and a prepared
 * statement is used again for as long as the text stays the same. Parameters travel through inArea
 * and records through outArea; both areas hold raw pointers into member buffers, so those buffers
 * must keep their size and place while a statement uses them. Open reads the first record and Next
 * one more at a time into the same slot, unless FetchAll has asked for every record to be kept.
 */
#include "server/TIBQuery.h"
#include "server/Errors.h"
#include "server/TIBDatabase.h"
#include "server/ServerText.h"
#include <algorithm>
#include <cstring>

namespace {

bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
// A '$' may stand inside a name but not begin it: ":RDB$NAME" is one parameter, while ":$X" stays
// in the text as it is.
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

XSQLDA *Sqlda(std::unique_ptr<char[]> &area) { return reinterpret_cast<XSQLDA *>(area.get()); }

// The area is zeroed, so sqld reads 0 until the client library fills it in. One slot is made even
// for a count of 0.
std::unique_ptr<char[]> NewSqlda(int count)
{
    const int n = std::max(count, 1);
    auto area = std::make_unique<char[]>(XSQLDA_LENGTH(n));
    XSQLDA *da = reinterpret_cast<XSQLDA *>(area.get());
    std::memset(da, 0, XSQLDA_LENGTH(n));
    da->version = SQLDA_VERSION1;
    // sqln is the room offered; the library answers in sqld how many variables there really are,
    // which may be more.
    da->sqln = static_cast<ISC_SHORT>(n);
    return area;
}

// One ASCII character as text kept for the program's life: catalogue rows
// are full of them (privilege letters, kinds, flags, small numbers), and a
// copy of a static text costs no allocation and no reference count.
const QString &OneCharacter(unsigned char c)
{
    // fromRawData copies nothing, so this array has to live as long as any text made from it.
    static const char16_t characters[128] = {
#define K(n) n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7
        K(0), K(8), K(16), K(24), K(32), K(40), K(48), K(56), K(64), K(72), K(80), K(88), K(96), K(104), K(112), K(120)
#undef K
    };
    static const std::vector<QString> texts = [] {
        std::vector<QString> all;
        for (int i = 0; i < 128; ++i)
            all.push_back(QString::fromRawData(reinterpret_cast<const QChar *>(&characters[i]), 1));
        return all;
    }();
    // The index is not checked: callers must pass a code below 128, as the two in this file do.
    return texts[c];
}

// Writes a number stored as an integer with a decimal scale, without going through floating point.
// Value 1234 with scale -2 gives "12.34"; value 12 with scale 2 gives "1200".
QString ScaledToString(int64_t value, int scale)
{
    if (scale == 0 && value >= 0 && value <= 9)
        return OneCharacter(static_cast<unsigned char>('0' + value));
    if (scale >= 0) {
        QString text = QString::number(value);
        return scale == 0 ? text : text + QString(scale, '0');
    }
    const bool negative = value < 0;
    // Build digits from the unsigned magnitude so INT64_MIN stays exact.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    QString digits = QString::number(magnitude);
    const int places = -scale;
    // Pads so that one digit stays before the point: -5 with scale -2 has digits "5", padded to
    // "005", and becomes "-0.05".
    if (digits.size() <= places)
        digits = QString(places - digits.size() + 1, '0') + digits;
    digits.insert(digits.size() - places, '.');
    return negative ? "-" + digits : digits;
}

// Asks the server what kind of statement was prepared. The answer is a tag byte, a two-byte length
// and then the number itself, lowest byte first.
int StatementType(TIBDatabase *database, ISC_STATUS *status, isc_stmt_handle *statement)
{
    const char items[] = {isc_info_sql_stmt_type};
    char answer[16];
    isc_dsql_sql_info(status, statement, sizeof items, items, sizeof answer, answer);
    database->Check(status);
    if (answer[0] != isc_info_sql_stmt_type)
        throw EIBError(QStringLiteral("Niepoprawna odpowiedź serwera o rodzaju polecenia"));
    const int length = static_cast<int>(isc_vax_integer(answer + 1, 2));
    // A longer number would not fit the int returned; with at most 4 bytes the read ends at byte 6
    // of the 16.
    if (length < 1 || length > 4)
        throw EIBError(QStringLiteral("Niepoprawna odpowiedź serwera o rodzaju polecenia"));
    return static_cast<int>(isc_vax_integer(answer + 3, static_cast<short>(length)));
}

} // namespace

// One pass over the text, copying literals, quoted names and comments whole. "A = :X AND B = ':Y'
// AND C = :x" becomes "A = ? AND B = ':Y' AND C = ?" with the names X and x; joining names that
// differ only in case is left to ParseParams.
QString ConvertNamedParams(const QString &sql, QStringList &names)
{
    names.clear();
    // Most statements (every GRANT and REVOKE) take no parameter at all.
    if (!sql.contains(QLatin1Char(':')) && !sql.contains(QLatin1Char('?')))
        return sql;
    QString out;
    out.reserve(sql.size());
    const int n = static_cast<int>(sql.size());
    int i = 0;
    // Copies from i through the terminator. When there is none, the rest of the text is taken, so
    // an unclosed literal or comment ends the scan.
    auto copyUntil = [&](const QString &terminator) {
        const int end = static_cast<int>(sql.indexOf(terminator, i));
        const int stop = end < 0 ? n : end + static_cast<int>(terminator.size());
        out += sql.mid(i, stop - i);
        i = stop;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            out += c;
            ++i;
            copyUntil(QString(c)); // a doubled quote simply reopens the literal
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            copyUntil(QStringLiteral("\n"));
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            out += QStringLiteral("/*");
            i += 2;
            copyUntil(QStringLiteral("*/"));
        } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += '?';
            i = j;
        } else {
            // A bare '?' gets an empty name, which keeps the names in step with the '?' marks of
            // the result.
            if (c == '?')
                names << QString();
            out += c;
            ++i;
        }
    }
    return out;
}

// NULL and an empty text look the same here; IsNull tells them apart. Both throw when there is no
// current record.
QString TIBField::AsString() const
{
    const auto &value = query->Value(index);
    return value ? *value : QString();
}

bool TIBField::IsNull() const
{
    return !query->Value(index).has_value();
}

// Either argument may be null and set later; StartTransactionIfNeeded refuses to run until both
// are there.
TIBQuery::TIBQuery(TIBDatabase *db, TIBTransaction *tr)
{
    SetDatabase(db);
    SetTransaction(tr);
}

// The statement goes first, while the database link still stands. Both links are then undone, so
// neither list keeps a pointer to this query.
TIBQuery::~TIBQuery()
{
    ReleaseStatement();
    SetTransaction(nullptr);
    SetDatabase(nullptr);
}

// A cursor lives inside its transaction, so it is closed before the switch; the prepared statement
// is kept. Setting the same transaction again leaves an open cursor alone.
void TIBQuery::SetTransaction(TIBTransaction *tr)
{
    if (tr == transaction)
        return;
    Close();
    if (transaction) {
        auto &list = transaction->queries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    transaction = tr;
    if (transaction)
        transaction->queries.push_back(this);
}

void TIBQuery::SetDatabase(TIBDatabase *db)
{
    if (db == database)
        return;
    // A statement belongs to the attachment it was prepared on, so it cannot move to another
    // database.
    ReleaseStatement();
    if (database) {
        auto &list = database->queries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    database = db;
    if (database)
        database->queries.push_back(this);
}

// The parsed text, the parameters and their values survive, so the next Prepare can build the
// statement again. After columns is cleared, outArea still points at the old buffers and must not
// be fetched into until Prepare renews it.
void TIBQuery::ReleaseStatement()
{
    statement.Reset();
    columns.clear();
    rows.clear();
    eof = true;
    active = false;
    cursorOpen = false;
}

// For ":A, :B, :a" this makes two parameters, A and B, and paramSlots 0, 1, 0. Changed text
// replaces all parameters, so values set for the old text are lost.
void TIBQuery::ParseParams()
{
    // A statement of one line, as every one the program builds, is taken as
    // it stands rather than copied: bulk acts run thousands of them.
    const QString text = SQL.size() == 1 ? SQL.constFirst() : SQL.join('\n');
    // The parsed flag lets the first call through even for an empty text, which would otherwise
    // equal the initial preparedText.
    if (parsed && text == preparedText)
        return;
    QStringList names;
    parsedText = ConvertNamedParams(text, names);
    std::vector<std::unique_ptr<TIBParam>> kept;
    paramSlots.clear();
    for (const QString &name : names) {
        auto found = std::find_if(kept.begin(), kept.end(), [&](const auto &p) {
            // Empty names match nothing, so each bare '?' gets a parameter of its own.
            return !name.isEmpty() && p->Name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == kept.end()) {
            kept.push_back(std::make_unique<TIBParam>(name));
            found = kept.end() - 1;
        }
        paramSlots.push_back(static_cast<int>(found - kept.begin()));
    }
    params = std::move(kept);
    // The old statement belongs to other text.
    statement.Reset();
    preparedText = text;
    parsed = true;
}

// Parses first, so a value can be set as soon as SQL is filled in. The reference holds until
// changed text is parsed.
TIBParam &TIBQuery::ParamByName(const QString &name)
{
    ParseParams();
    for (auto &p : params)
        if (!p->Name.isEmpty() && p->Name.compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throw EIBError(QStringLiteral("Parametr %1 nie istnieje").arg(name));
}

void TIBQuery::StartTransactionIfNeeded()
{
    if (!database)
        throw EIBError(QStringLiteral("Zapytanie nie ma bazy danych"));
    database->CheckConnected();
    if (!transaction)
        throw EIBError(QStringLiteral("Zapytanie nie ma transakcji"));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
}

// Prepares the current text unless that is already done. The transaction comes first because
// isc_dsql_prepare needs its handle.
void TIBQuery::Prepare()
{
    StartTransactionIfNeeded();
    ParseParams();
    // ParseParams has just dropped any statement made for other text, so one still here fits the
    // current text and its columns and areas are ready.
    if (statement)
        return;
    ISC_STATUS_ARRAY status;
    // Kept in a local until the prepare succeeds, so after a failure the statement member stays
    // empty and the next run tries again.
    TStatementHandle prepared;
    isc_dsql_allocate_statement(status, database->Handle(), prepared.Ptr());
    database->Check(status);
    const QByteArray text = parsedText.toUtf8();
    outArea = NewSqlda(1);
    // The length parameter is 16 bits wide. For a text of 65536 bytes or more, 0 is passed
    // instead, which makes the library read up to the closing zero byte.
    isc_dsql_prepare(status, transaction->Handle(), prepared.Ptr(),
                     text.size() < 65536 ? static_cast<unsigned short>(text.size()) : 0, text.constData(), 3,
                     Sqlda(outArea));
    database->Check(status);
    statement = std::move(prepared);
    try {
        DescribeColumns();
        inArea = NewSqlda(static_cast<int>(paramSlots.size()));
        isc_dsql_describe_bind(status, statement.Ptr(), 1, Sqlda(inArea));
        database->Check(status);
        // BindParams fills one variable for each entry of paramSlots, so the counts must agree
        // before any is touched.
        if (Sqlda(inArea)->sqld != static_cast<int>(paramSlots.size()))
            throw EIBError(QStringLiteral("Liczba parametrów polecenia nie zgadza się z serwerem"));
    } catch (...) {
        // A statement left half set up would be taken as ready by the early return above.
        ReleaseStatement();
        throw;
    }
}

void TIBQuery::DescribeColumns()
{
    ISC_STATUS_ARRAY status;
    XSQLDA *da = Sqlda(outArea);
    // Prepare offered one slot. A result of five columns reports sqld 5 with sqln 1, so a larger
    // area is made and described again.
    if (da->sqld > da->sqln) {
        outArea = NewSqlda(da->sqld);
        da = Sqlda(outArea);
        isc_dsql_describe(status, statement.Ptr(), 1, da);
        database->Check(status);
    }
    // Sized once, before any address is taken: the variables will point at each column's data and
    // nullIndicator.
    columns.assign(static_cast<size_t>(da->sqld), Column{});
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &var = da->sqlvar[i];
        Column &col = columns[static_cast<size_t>(i)];
        col.name = QString::fromUtf8(var.aliasname, var.aliasname_length);
        // The lowest bit only says whether the column may be NULL; without it the type compares
        // directly with the SQL_ constants.
        col.type = static_cast<short>(var.sqltype & ~1);
        col.scale = var.sqlscale;
        col.length = var.sqllen;
        // Varying text has a two-byte length in front, so 10 bytes of text need 13 here. The extra
        // byte keeps the buffer from being empty.
        col.data.assign(static_cast<size_t>(var.sqllen) + (col.type == SQL_VARYING ? 2 : 0) + 1, 0);
        var.sqldata = col.data.data();
        var.sqlind = &col.nullIndicator;
        var.sqltype |= 1; // always receive a null indicator
    }
}

// Runs before each execute. inValues and inNulls are members because the library reads them
// through these pointers only during isc_dsql_execute, after this method has returned.
void TIBQuery::BindParams()
{
    XSQLDA *da = Sqlda(inArea);
    inValues.assign(paramSlots.size(), QByteArray());
    inNulls.assign(paramSlots.size(), 0);
    for (size_t i = 0; i < paramSlots.size(); ++i) {
        XSQLVAR &var = da->sqlvar[i];
        const TIBParam &param = *params[static_cast<size_t>(paramSlots[i])];
        // Texts go as UTF-8; the server converts them to the column's type.
        var.sqltype = SQL_TEXT | 1;
        var.sqlsubtype = 0;
        var.sqlscale = 0;
        // A parameter without a value goes as NULL, marked by the indicator -1; an empty text is a
        // value and goes as such.
        if (param.Value) {
            inValues[i] = param.Value->toUtf8();
            // sqllen is a signed 16-bit number and counts UTF-8 bytes, not characters: 20000 times
            // 'ł' makes 40000 bytes and is refused.
            if (inValues[i].size() > 32767)
                throw EIBError(QStringLiteral("Wartość parametru %1 jest za długa").arg(param.Name));
            var.sqllen = static_cast<ISC_SHORT>(inValues[i].size());
            var.sqldata = inValues[i].data();
        } else {
            var.sqllen = 0;
            var.sqldata = inValues[i].data();
            inNulls[i] = -1;
        }
        var.sqlind = &inNulls[i];
    }
}

bool TIBQuery::FetchRow(bool reuse)
{
    // Once the end is reached the cursor is not asked again, so Next and FetchAll may call this
    // freely.
    if (allFetched)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, statement.Ptr(), 1, Sqlda(outArea));
    // 100 means no more records and is not an error, so it is handled before Check. The rows stay
    // untouched, which leaves the last record readable.
    if (rc == 100) {
        allFetched = true;
        return false;
    }
    database->Check(status);
    if (!reuse || rows.empty())
        rows.emplace_back(columns.size());
    Row &row = rows.back();
    for (size_t i = 0; i < columns.size(); ++i) {
        Column &col = columns[i];
        // The remembered text is kept across a NULL, so an equal value after it can still share
        // it.
        if (col.nullIndicator < 0) {
            row[i].reset();
            continue;
        }
        const char *d = col.data.data();
        // Catalogue results repeat the same grantor, grantee or code row after
        // row: the same bytes share the text already made for them.
        if (col.lastText && std::equal(col.data.begin(), col.data.end(), col.lastData.begin())) {
            // A reused slot may hold that very text already.
            if (!row[i] || !row[i]->isSharedWith(*col.lastText))
                row[i] = col.lastText;
            continue;
        }
        switch (col.type) {
        case SQL_TEXT: {
            qsizetype length = col.length;
            // Dropping the padding on the bytes spares converting it.
            if (TrimPadding)
                while (length > 0 && d[length - 1] == ' ')
                    --length;
            // Only codes below 128 may go to OneCharacter; a lone byte above that goes through
            // ServerText.
            row[i] = length == 1 && static_cast<unsigned char>(d[0]) < 0x80 ? OneCharacter(static_cast<unsigned char>(d[0]))
                                                                              : ServerText(d, length);
            break;
        }
        case SQL_VARYING: {
            // The length is a native short in front of the text.
            int16_t length;
            std::memcpy(&length, d, 2);
            // The clamp keeps the read within the buffer whatever length came with the record.
            row[i] = ServerText(d + 2, std::clamp<int>(length, 0, col.length));
            break;
        }
        case SQL_SHORT: { int16_t v; std::memcpy(&v, d, 2); row[i] = ScaledToString(v, col.scale); break; }
        case SQL_LONG: { int32_t v; std::memcpy(&v, d, 4); row[i] = ScaledToString(v, col.scale); break; }
        case SQL_INT64: { int64_t v; std::memcpy(&v, d, 8); row[i] = ScaledToString(v, col.scale); break; }
        case SQL_FLOAT: { float v; std::memcpy(&v, d, 4); row[i] = QString::number(v); break; }
        // Fifteen significant digits are as many as a double always keeps, so 0.1 reads "0.1"
        // without a tail of stray digits.
        case SQL_DOUBLE: { double v; std::memcpy(&v, d, 8); row[i] = QString::number(v, 'g', 15); break; }
        case SQL_BOOLEAN: row[i] = *d ? QStringLiteral("True") : QStringLiteral("False"); break;
        default:
            // Dates and blobs, among others, end up here, but only when a value arrives: a column
            // holding nothing but NULL passes.
            throw EIBError(QStringLiteral("Nieobsługiwany typ kolumny %1").arg(col.name));
        }
        // Same size after the first row: a plain copy, no reallocation.
        col.lastData.resize(col.data.size());
        std::memcpy(col.lastData.data(), d, col.data.size());
        // Set after the bytes, so whenever lastText is there, lastData has the full size that the
        // comparison above reads.
        col.lastText = row[i];
    }
    return true;
}

void TIBQuery::Open()
{
    // An open query is not run again: after changing a parameter, call Close first.
    if (active)
        return;
    Prepare();
    ISC_STATUS_ARRAY status;
    // Checked before the execute, so a statement that changes data is refused without having run.
    if (StatementType(database, status, statement.Ptr()) != isc_info_sql_stmt_select)
        throw EIBError(QStringLiteral("Polecenie nie zwraca wyniku"));
    BindParams();
    // TrimPadding may have changed since the last run.
    for (Column &col : columns)
        col.lastText.reset();
    isc_dsql_execute(status, transaction->Handle(), statement.Ptr(), 1, Sqlda(inArea));
    database->Check(status);
    cursorOpen = true;
    active = true;
    // Must be cleared before the first FetchRow, which would otherwise report the end left by the
    // previous run.
    allFetched = false;
    keepRows = false;
    passed = 0;
    rows.clear();
    current = 0;
    eof = !FetchRow(false);
    if (eof)
        rows.clear();
}

// Closes the cursor only. The statement and its columns stay, so opening the same text again needs
// no new prepare.
void TIBQuery::Close()
{
    // The statement may be gone while cursorOpen is still set, since ParseParams drops it when the
    // text changes.
    if (cursorOpen && statement) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, statement.Ptr(), DSQL_close);
    }
    cursorOpen = false;
    active = false;
    rows.clear();
    current = 0;
    passed = 0;
    keepRows = false;
    eof = true;
}

void TIBQuery::ExecSQL()
{
    Close();
    StartTransactionIfNeeded();
    ParseParams();
    if (paramSlots.empty()) {
        // Nothing to bind and, for the statements run this way, nothing to
        // fetch: one round trip instead of a prepare and an execute.
        statement.Reset();
        const QByteArray text = parsedText.toUtf8();
        // The length is passed in 16 bits, where 65536 would turn into 0.
        if (text.size() > 65535)
            throw EIBError(QStringLiteral("Polecenie jest za długie"));
        ISC_STATUS_ARRAY status;
        isc_dsql_execute_immediate(status, database->Handle(), transaction->Handle(),
                                   static_cast<unsigned short>(text.size()), text.constData(), 3, nullptr);
        database->Check(status);
        return;
    }
    Prepare();
    ISC_STATUS_ARRAY status;
    const bool select = StatementType(database, status, statement.Ptr()) == isc_info_sql_stmt_select;
    BindParams();
    isc_dsql_execute(status, transaction->Handle(), statement.Ptr(), 1, Sqlda(inArea));
    database->Check(status);
    // Executing a select leaves a cursor open on the server. It is closed here because cursorOpen
    // was not set, so a later Close would not do it.
    if (select) {
        isc_dsql_free_statement(status, statement.Ptr(), DSQL_close);
        database->Check(status);
    }
}

// Reads the rest without moving the current record. Records already passed are not brought back:
// after three calls of Next on ten records, rows holds seven, RecordCount is 10 and RecNo stays 4.
void TIBQuery::FetchAll()
{
    if (!active)
        throw EIBError(QStringLiteral("Zapytanie nie jest otwarte"));
    keepRows = true;
    while (FetchRow(false)) {
    }
}

void TIBQuery::Next()
{
    if (!active)
        throw EIBError(QStringLiteral("Zapytanie nie jest otwarte"));
    if (eof)
        return;
    // Records that FetchAll has read ahead are walked through without asking the server.
    if (current + 1 < static_cast<int>(rows.size())) {
        ++current;
        return;
    }
    // Read forward, the passed record's slot takes the next one, unless
    // FetchAll asked for every record to be kept.
    if (FetchRow(!keepRows)) {
        if (keepRows)
            ++current;
        else
            ++passed;
    } else {
        // The last record stays current, so its fields can still be read and RecNo does not
        // change.
        eof = true;
    }
}

void TIBQuery::NoValue(int column) const
{
    if (!active || rows.empty())
        throw EIBError(QStringLiteral("Brak bieżącego rekordu"));
    throw EIBError(QStringLiteral("Kolumna %1 nie istnieje").arg(column));
}

// Only the column is checked here; the record is checked when the value is read. The field reads
// whatever record is current then, so one taken before the loop follows Next.
TIBField TIBQuery::Fields(int index) const
{
    if (index < 0 || index >= static_cast<int>(columns.size()))
        throw EIBError(QStringLiteral("Kolumna %1 nie istnieje").arg(index));
    return TIBField(this, index);
}

// When several columns share a name, the first one is returned.
TIBField TIBQuery::FieldByName(const QString &name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return TIBField(this, static_cast<int>(i));
    throw EIBError(QStringLiteral("Kolumna %1 nie istnieje").arg(name));
}
