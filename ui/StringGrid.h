#pragma once
#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <map>
#include <vector>

class TGridModel;

// A grid of texts addressed as (column, row); row 0 is the header and data
// rows start at 1. An empty grid keeps one blank data row.
class TAdvStringGrid : public QTableView {
    Q_OBJECT
public:
    TAdvStringGrid(int colCount, QWidget *parent);

    int ColCount() const { return colCount; }
    int RowCount() const { return rowCount; }
    void SetRowCount(int count);

    // While one lives, cell changes are gathered and the view learns of them
    // once, when the last one goes: a reload costs one repaint, not one per cell.
    class TUpdate {
    public:
        explicit TUpdate(TAdvStringGrid *grid) : grid(grid) { ++grid->updating; }
        ~TUpdate()
        {
            if (--grid->updating == 0)
                grid->EndUpdate();
        }
        TUpdate(const TUpdate &) = delete;
        TUpdate &operator=(const TUpdate &) = delete;

    private:
        TAdvStringGrid *grid;
    };

    QString Cells(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    // Gives `count` data rows (at least the one blank row) whose texts come
    // from the owner's own records: `text(col, row)` is asked when a cell is
    // read or drawn, so a long list is neither copied into the grid nor
    // cleared from it. The records must stay until the next SetRowCount,
    // ClearNormalCells, ShowSource or DisconnectEvents. SetCell on a data
    // row (which copies every row) and SetRowCount take the texts into cells
    // of the grid's own first, as far as they keep them.
    using TCellSource = std::function<QString(int col, int row)>;
    void ShowSource(int count, TCellSource text);
    // The source's records changed in place: the view draws them again.
    void SourceChanged();
    // Erases every cell outside the header row.
    void ClearNormalCells();
    void SetAlignment(int col, int row, Qt::Alignment alignment);
    // The same alignment for every data row of a column, rows added later
    // included, in place of any set cell by cell in it.
    void SetColAlignment(int col, Qt::Alignment alignment);
    void SetColWidth(int col, int width);

    // Shows the data rows for which `shown` says so and hides the others; a
    // hidden row keeps its cells and its number. The current row stays while
    // shown; hidden, the first shown row becomes current.
    void ShowRows(const std::function<bool(int row)> &shown);
    bool RowShown(int row) const;

    // The current (focused) cell; 0 when there is no data row.
    int Row() const;
    int Col() const;
    void SetRow(int row);
    void SetCol(int col);

    void SetSelectionColor(const QColor &colour);
    // Sky blue while the grid has the keyboard, silver otherwise.
    void ShowFocused(bool focused);
    QColor SelectionColor() const;

    // Events, each optional.
    std::function<void(int col, int row)> OnSelectionChanged;
    std::function<void(int row, int col)> OnDblClickCell;
    std::function<void(QChar &key)> OnKeyPress;
    std::function<void(int col, int row, QString &text)> OnGetDisplText;
    std::function<void(int col, int row, const QRect &rect, QPainter &painter)> OnDrawCell;
    // The text a screen reader reads for a cell; the displayed text if unset.
    std::function<void(int col, int row, QString &text)> OnGetAccessibleText;
    // A cell's tooltip; none if unset or left empty.
    std::function<void(int col, int row, QString &hint)> OnGetHint;
    // A data cell's text colour and font, for rows that must look apart;
    // left as given, the grid's own.
    std::function<void(int col, int row, QColor &colour, QFont &font)> OnGetCellStyle;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // Drops every event hook, for an owner about to go.
    void DisconnectEvents();

    // The text a cell shows, after OnGetDisplText.
    QString DisplayText(int col, int row) const;
    // The screen rectangle of a data cell, for pointing at it.
    QRect CellRect(int col, int row) const;
    void ScrollToCell(int col, int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TGridModel;
    friend class TGridDelegate;
    Qt::Alignment Alignment(int col, int row) const;
    // Both run for every cell of every reload: inline, with the failure apart.
    size_t Index(int col, int row) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(colCount) + static_cast<size_t>(col);
    }
    void CheckCell(int col, int row) const
    {
        if (col < 0 || col >= colCount || row < 0 || row >= rowCount)
            OutsideGrid(col, row);
    }
    [[noreturn]] void OutsideGrid(int col, int row) const;
    void EnsureCurrent();
    void EndUpdate();
    void ChangeRowCount(int count);
    // Copies the source's texts of rows 1..rows-1 into cells sized for those
    // rows and drops it; the caller sizes the grid after.
    void TakeSourceRows(int rows);
    QString OwnCell(int col, int row) const;
    TCellSource source;
    int updating = 0;
    bool changed = false;
    // While filtered, the data rows shown, in order; view row i shows shownRows[i].
    bool filtered = false;
    std::vector<int> shownRows;
    int currentWhileHidden = 0;
    int ViewRowCount() const;
    int DataRow(int viewRow) const;
    int ViewRow(int dataRow) const;

    TGridModel *gridModel;
    int colCount;
    int rowCount = 2;
    std::vector<QString> cells;
    // Alignment is kept a column at a time, with the few cells set one by
    // one apart: thousands of rows need none of their own.
    std::vector<Qt::Alignment> colAlignments;
    std::map<size_t, Qt::Alignment> cellAlignments;
};
