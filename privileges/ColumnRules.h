#pragma once
// The columns of one table or view for one grantee, without a widget: which
// columns it holds UPDATE and REFERENCES on, from whom and with what option,
// and the statement each toggle runs.
#include "privileges/PrivilegeRules.h"
#include <QString>
#include <QStringList>
#include <vector>

// The columns view's privilege columns: 1 UPDATE, 2 REFERENCES.
inline constexpr int ColumnUpdate = 1;
inline constexpr int ColumnReferences = 2;

// One column's state for one privilege: its own column records, and the
// whole-table grant that covers every column anyway.
struct TColumnCell {
    // "" not held on the column itself, "0" held, "1" held with grant option
    // (from every grantor of its records).
    QString State;
    std::vector<TCellGrant> Grants; // its column records, by grantor
    bool ByTable = false;           // a whole-table grant of the privilege is held
    QStringList Grantors() const;
};

class TColumnAccess {
public:
    // `records` are the grantee's own (TAccountAccess::OwnRecords()).
    void Load(const TMatrixObject &table, const QStringList &columns, const QString &grantee, int granteeType,
              const QString &login, const std::vector<TPrivilegeRecord> &records);
    const TMatrixObject &Table() const { return table; }
    int RowCount() const { return static_cast<int>(columns.size()); }
    // Row from 1; empty outside.
    QString Column(int row) const;
    // Col ColumnUpdate or ColumnReferences; an empty cell elsewhere.
    const TColumnCell &Cell(int row, int col) const;
    // "Update: nadane; nadał BOB", "Update: nadane na całą tabelę"…
    QString Text(int row, int col) const;
    // A column held on its own is revoked in each grantor's name; one not
    // held is granted (with the grant option when asked and the grantee may
    // hold it); one the whole-table grant covers is changed in the matrix:
    // nothing here.
    QStringList ToggleStatements(int row, int col, bool withGrantOption) const;

private:
    TMatrixObject table;
    QString grantee, login;
    int granteeType = GranteeUser;
    QStringList columns;
    std::vector<TColumnCell> cells; // two a column
};
