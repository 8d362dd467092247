/*
 * Reads authentication mappings from two system tables of the same shape into one list, the
 * database's own first. ReadInto runs twice on one query, so the first run has to leave it closed
 * for the second.
 */
#include "privileges/MappingReader.h"
#include "privileges/PrivilegeRules.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include "ui/Exception.h"

namespace {

void ReadInto(TIBQuery &query, const QString &prefix, const QString &table, bool global,
              std::vector<TMapping> &mappings)
{
    // text(i) below counts on this order: 0 is the name, 7 the target. A NULL becomes an empty
    // string, and for MAP_TO_TYPE that means 0, a user.
    const QStringList columns{"MAP_NAME", "MAP_USING", "MAP_PLUGIN", "MAP_DB", "MAP_FROM_TYPE", "MAP_FROM",
                              "MAP_TO_TYPE", "MAP_TO"};
    QStringList fields;
    for (const QString &c : columns)
        fields << prefix + c;
    query.SQL = QStringList{QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                            table + QStringLiteral(" order by 1")};
    query.Open();
    while (!query.Eof()) {
        auto text = [&query](int i) { return query.Fields(i).IsNull() ? QString() : WithoutPadding(query.Fields(i).AsString()); };
        TMapping m;
        m.Name = text(0);
        m.Global = global;
        m.Using = text(1).trimmed();
        m.Plugin = text(2);
        m.Database = text(3);
        m.FromType = text(4);
        m.From = text(5);
        m.ToType = text(6).trimmed().toInt();
        m.To = text(7);
        mappings.push_back(std::move(m));
        query.Next();
    }
    query.Close();
}

} // namespace

TMappingReading ReadMappings(TIBDatabase *database, TIBTransaction *transaction)
{
    TMappingReading reading;
    TIBQuery query(database, transaction);
    ReadInto(query, QStringLiteral("RDB$"), QStringLiteral("RDB$AUTH_MAPPING"), false, reading.Mappings);
    try {
        ReadInto(query, QStringLiteral("SEC$"), QStringLiteral("SEC$GLOBAL_AUTH_MAPPING"), true, reading.Mappings);
    } catch (const Exception &e) {
        // The failed read may have left the query open, as its exception skips the Close in
        // ReadInto.
        query.Close();
        reading.GlobalError = e.Message;
    }
    return reading;
}
