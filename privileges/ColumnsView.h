#pragma once
#include "privileges/ColumnRules.h"
#include "ui/Controls.h"
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TAdvStringGrid;
class TImageList;

// The columns of one table or view against UPDATE and REFERENCES for the
// selected grantee. It draws; the privileges window runs each toggle and
// undo in its open transaction and hands back what the server holds.
class TColumnsView : public TForm {
    Q_OBJECT
public:
    TColumnsView(QWidget *owner, const TImageList &pictures);
    ~TColumnsView() override;

    // The columns' states as the server holds them now; at showing and
    // after each toggle and undo.
    std::function<TColumnAccess()> OnLoad;
    // Space or a double click on a column's cell (row from 1, col
    // ColumnUpdate or ColumnReferences), with the grant option as ticked.
    std::function<void(int row, int col, bool withGrantOption)> OnToggle;
    std::function<void()> OnUndo;
    // The statements waiting for a commit, for the line under the grid.
    std::function<QStringList()> OnPending;
    // Whether the grantee may hold the grant option at all.
    bool GrantOptionAllowed = true;

    TAdvStringGrid *SGK;
    QCheckBox *cbxWithGrantOption;
    QLabel *lblInfo, *lblPending;
    QPushButton *btnCofnij, *btnZamknij;
    TColumnAccess Columns;

    void Reload();

protected:
    void FormShow() override;

private:
    void Toggle(int row, int col);
    void DrawCell(int col, int row, const QRect &rect, QPainter &painter) const;
    const TImageList &pictures;
};
