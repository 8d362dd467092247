#pragma once
#include "server/Handles.h"
#include <QString>
#include <QStringList>
#include <ibase.h>
#include <memory>
#include <optional>
#include <vector>

class TIBDatabase;
class TIBTransaction;
class TIBQuery;

// A named parameter; every ":name" of the statement with this name shares it.
class TIBParam {
public:
    explicit TIBParam(QString name) : Name(std::move(name)) {}
    void SetAsString(const QString &value) { Value = value; }
    QString Name;
    std::optional<QString> Value;
};

// A column of the current record, read as text.
class TIBField {
public:
    TIBField(const TIBQuery *query, int index) : query(query), index(index) {}
    QString AsString() const;
    // The same text without a copy, valid until the next record; empty for NULL.
    const QString &Text() const;
    bool IsNull() const;

private:
    const TIBQuery *query;
    int index;
};

class TIBQuery {
public:
    TIBQuery(TIBDatabase *database = nullptr, TIBTransaction *transaction = nullptr);
    ~TIBQuery();
    TIBQuery(const TIBQuery &) = delete;
    TIBQuery &operator=(const TIBQuery &) = delete;

    void SetDatabase(TIBDatabase *database);
    void SetTransaction(TIBTransaction *transaction);

    // Statement text, one line per entry; ":Name" marks a named parameter.
    QStringList SQL;
    // Fixed-length text comes without the blanks that pad it.
    bool TrimPadding = false;

    void Open();
    void Close();
    bool Active() const { return active; }
    // Runs a statement that returns no rows; one without parameters goes to
    // the server in a single round trip.
    void ExecSQL();

    void FetchAll();
    // Records fetched so far; all of them after FetchAll.
    int RecordCount() const { return passed + static_cast<int>(rows.size()); }
    bool Eof() const { return eof; }
    void Next();
    int RecNo() const { return eof && rows.empty() ? 0 : passed + current + 1; }

    TIBParam &ParamByName(const QString &name);
    TIBField FieldByName(const QString &name) const;
    TIBField Fields(int index) const;
    int FieldCount() const { return static_cast<int>(columns.size()); }

private:
    friend class TIBDatabase;
    friend class TIBTransaction;
    friend class TIBField;
    struct Column {
        QString name;
        short type = 0;
        short scale = 0;
        short length = 0;
        std::vector<char> data;
        short nullIndicator = 0;
        // The bytes last turned into text, and that text.
        std::vector<char> lastData;
        std::optional<QString> lastText;
    };
    using Row = std::vector<std::optional<QString>>;

    void Prepare();
    void ParseParams();
    void BindParams();
    void DescribeColumns();
    void StartTransactionIfNeeded();
    // Fetches the next record into a new slot, or with `reuse` into the last one.
    bool FetchRow(bool reuse);
    void ReleaseStatement();
    // Read for every field of every record: the checks inline, the failure not.
    const std::optional<QString> &Value(int column) const
    {
        if (!active || rows.empty() || column < 0 || column >= static_cast<int>(columns.size()))
            NoValue(column);
        return rows[static_cast<size_t>(current)][static_cast<size_t>(column)];
    }
    [[noreturn]] void NoValue(int column) const;

    TIBDatabase *database = nullptr;
    TIBTransaction *transaction = nullptr;
    TStatementHandle statement;
    QString preparedText;       // SQL as the user gave it
    QString parsedText;         // the same text with parameters parsed out
    std::vector<std::unique_ptr<TIBParam>> params;
    std::vector<int> paramSlots; // parameter index for each '?', in order
    std::vector<Column> columns;
    std::unique_ptr<char[]> outArea, inArea;
    std::vector<QByteArray> inValues;
    std::vector<short> inNulls;
    std::vector<Row> rows;
    int current = 0;
    int passed = 0;        // records read past and no longer kept
    bool keepRows = false; // FetchAll keeps every record
    bool active = false, eof = true, cursorOpen = false, allFetched = false, parsed = false;
};

inline const QString &TIBField::Text() const
{
    static const QString none;
    const auto &value = query->Value(index);
    return value ? *value : none;
}

// Replaces each ":name" outside strings, quoted names and comments by '?'.
// Returns the converted text and, for each '?', the parameter name in order.
QString ConvertNamedParams(const QString &sql, QStringList &names);
