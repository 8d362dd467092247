#pragma once
// A whole database's privileges as a report, apart from any widget: each
// record as a CSV line a spreadsheet reads safely, and as the statements
// that restore them all.
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <vector>

// One record of RDB$USER_PRIVILEGES: of a user, role, PUBLIC or code grantee.
struct TReportRecord {
    QString Grantee;
    int GranteeType = GranteeUser;
    QString Object;
    int ObjectType = ObjectRelation;
    bool View = false; // a relation that is a view
    QString Privilege; // the stored letter
    QString Field;
    QString GrantOption;
    QString Grantor;
};

// A CSV field as RFC 4180 quotes it. A value a spreadsheet would take for a
// formula (a leading =, +, -, @, tab or carriage return) is kept as text by
// a leading apostrophe, inside quotes.
QString CsvField(const QString &value);
// The header line and one line a record, each ending in CRLF.
QString CsvHeader();
QString CsvLine(const TReportRecord &record);

// The statements that give every grantee its records again, grantee by
// grantee (accounts and PUBLIC, then roles, then procedures, functions,
// packages, triggers and views), each as the grantee's own script has them.
// A record that no statement gives back is described in `unwritten`.
QStringList ReportScript(const std::vector<TReportRecord> &records, const QString &login,
                         QStringList *unwritten = nullptr);
