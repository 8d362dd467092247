#include "ui/StringGrid.h"
#include "ui/Application.h"
#include "ui/Exception.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

// Runs an owner's hook while Qt asks for a cell's data or paints it: a
// failure there cannot be reported, so the caller falls back to the grid's own.
template <typename Hook, typename... Args>
bool AskOwner(const Hook &hook, Args &&...args)
{
    try {
        hook(std::forward<Args>(args)...);
        return true;
    } catch (...) {
        return false;
    }
}

// Shows data rows 1.. of the grid as model rows 0..; row 0 feeds the header.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TAdvStringGrid *grid) : QAbstractTableModel(grid), grid(grid) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : grid->rowCount - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : grid->colCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int col = index.column(), row = index.row() + 1;
        if (role == Qt::DisplayRole)
            return grid->DisplayText(col, row);
        if (role == Qt::AccessibleTextRole && grid->OnGetAccessibleText) {
            QString text = grid->DisplayText(col, row);
            // Failing, a screen reader keeps the displayed text.
            return AskOwner(grid->OnGetAccessibleText, col, row, text) ? text : grid->DisplayText(col, row);
        }
        if (role == Qt::ToolTipRole && grid->OnGetHint) {
            QString hint;
            return AskOwner(grid->OnGetHint, col, row, hint) && !hint.isEmpty() ? QVariant(hint) : QVariant();
        }
        if ((role == Qt::ForegroundRole || role == Qt::FontRole) && grid->OnGetCellStyle) {
            QColor colour;
            QFont font = grid->font();
            if (!AskOwner(grid->OnGetCellStyle, col, row, colour, font))
                return {};
            if (role == Qt::FontRole)
                return font == grid->font() ? QVariant() : QVariant(font);
            return colour.isValid() ? QVariant(colour) : QVariant();
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(grid->alignments[grid->Index(col, row)] | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < grid->colCount)
            return grid->DisplayText(section, 0);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void CellChanged(int col, int row)
    {
        if (row == 0)
            emit headerDataChanged(Qt::Horizontal, col, col);
        else
            emit dataChanged(index(row - 1, col), index(row - 1, col));
    }
    void Insert(int first, int last) { beginInsertRows({}, first, last); }
    void InsertDone() { endInsertRows(); }
    void Remove(int first, int last) { beginRemoveRows({}, first, last); }
    void RemoveDone() { endRemoveRows(); }
    void Refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }

private:
    TAdvStringGrid *grid;
};

// Paints cells without a focus rectangle, then lets the owner draw over them.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TAdvStringGrid *grid) : QStyledItemDelegate(grid), grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (grid->OnDrawCell) {
            painter->save();
            // The cell's rectangle with its share of the grid lines, as a
            // cell is measured on screen: Qt's leaves out the line.
            const QRect cell = grid->showGrid() ? option.rect.adjusted(0, 0, 1, 1) : option.rect;
            // Painting cannot stop to report; a failing cell keeps its background.
            AskOwner(grid->OnDrawCell, index.column(), index.row() + 1, cell, *painter);
            painter->restore();
        }
    }

private:
    TAdvStringGrid *grid;
};

TAdvStringGrid::TAdvStringGrid(int colCount, QWidget *parent)
    : QTableView(parent), gridModel(new TGridModel(this)), colCount(colCount),
      cells(static_cast<size_t>(colCount) * 2), alignments(static_cast<size_t>(colCount) * 2, Qt::AlignLeft)
{
    setModel(gridModel);
    setItemDelegate(new TGridDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumSectionSize(22);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetSelectionColor(QColor(166, 202, 240));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (current.isValid())
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                if (OnSelectionChanged && current.isValid())
                    RunHandler([&] { OnSelectionChanged(current.column(), current.row() + 1); });
            });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (OnDblClickCell)
            RunHandler([&] { OnDblClickCell(0, section); });
    });
    EnsureCurrent();
}

size_t TAdvStringGrid::Index(int col, int row) const
{
    return static_cast<size_t>(row) * static_cast<size_t>(colCount) + static_cast<size_t>(col);
}

void TAdvStringGrid::CheckCell(int col, int row) const
{
    if (col < 0 || col >= colCount || row < 0 || row >= rowCount)
        throw Exception(QStringLiteral("Komórka (%1, %2) poza siatką").arg(col).arg(row));
}

const QString &TAdvStringGrid::Cells(int col, int row) const
{
    CheckCell(col, row);
    return cells[Index(col, row)];
}

void TAdvStringGrid::SetCell(int col, int row, const QString &text)
{
    CheckCell(col, row);
    QString &cell = cells[Index(col, row)];
    if (cell == text)
        return;
    cell = text;
    if (updating)
        changed = true;
    else
        gridModel->CellChanged(col, row);
}

void TAdvStringGrid::DisconnectEvents()
{
    OnSelectionChanged = nullptr;
    OnDblClickCell = nullptr;
    OnKeyPress = nullptr;
    OnGetDisplText = nullptr;
    OnGetAccessibleText = nullptr;
    OnDrawCell = nullptr;
    OnGetHint = nullptr;
    OnGetCellStyle = nullptr;
    OnEnter = nullptr;
    OnExit = nullptr;
}

void TAdvStringGrid::EndUpdate()
{
    if (!changed)
        return;
    changed = false;
    emit gridModel->headerDataChanged(Qt::Horizontal, 0, colCount - 1);
    if (rowCount > 1)
        gridModel->Refresh();
}

void TAdvStringGrid::SetAlignment(int col, int row, Qt::Alignment alignment)
{
    CheckCell(col, row);
    Qt::Alignment &current = alignments[Index(col, row)];
    if (current == alignment)
        return;
    current = alignment;
    if (updating)
        changed = true;
    else
        gridModel->CellChanged(col, row);
}

void TAdvStringGrid::SetColWidth(int col, int width)
{
    setColumnWidth(col, width);
}

void TAdvStringGrid::ClearNormalCells()
{
    for (size_t i = Index(0, 1); i < cells.size(); ++i)
        cells[i].clear();
    if (rowCount > 1)
        gridModel->Refresh();
}

void TAdvStringGrid::SetRowCount(int count)
{
    if (count < 1)
        count = 1;
    if (count == rowCount)
        return;
    if (count < rowCount) {
        gridModel->Remove(count - 1, rowCount - 2);
        rowCount = count;
        cells.resize(Index(0, count));
        alignments.resize(Index(0, count));
        gridModel->RemoveDone();
    } else {
        gridModel->Insert(rowCount - 1, count - 2);
        rowCount = count;
        cells.resize(Index(0, count));
        alignments.resize(Index(0, count), Qt::AlignLeft);
        gridModel->InsertDone();
    }
    EnsureCurrent();
}

void TAdvStringGrid::EnsureCurrent()
{
    if (rowCount > 1 && !currentIndex().isValid())
        setCurrentIndex(gridModel->index(0, 0));
}

int TAdvStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int TAdvStringGrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TAdvStringGrid::SetRow(int row)
{
    if (row < 1 || row >= rowCount)
        throw Exception(QStringLiteral("Wiersz %1 poza siatką").arg(row));
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(gridModel->index(row - 1, col));
    scrollTo(currentIndex());
}

void TAdvStringGrid::SetRowShown(int row, bool shown)
{
    // Only a change reaches the header: touching every section on each keystroke costs.
    if (row >= 1 && row < rowCount && isRowHidden(row - 1) == shown)
        setRowHidden(row - 1, !shown);
}

bool TAdvStringGrid::RowShown(int row) const
{
    return row >= 1 && row < rowCount && !isRowHidden(row - 1);
}

void TAdvStringGrid::KeepCurrentShown()
{
    const int current = Row();
    if (current < 1 || RowShown(current))
        return;
    for (int row = 1; row < rowCount; ++row)
        if (RowShown(row)) {
            SetRow(row);
            return;
        }
}

void TAdvStringGrid::SetCol(int col)
{
    if (col < 0 || col >= colCount)
        throw Exception(QStringLiteral("Kolumna %1 poza siatką").arg(col));
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (rowCount > 1)
        setCurrentIndex(gridModel->index(row, col));
}

void TAdvStringGrid::SetSelectionColor(const QColor &colour)
{
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Highlight, colour);
    p.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(p);
    viewport()->update();
}

QColor TAdvStringGrid::SelectionColor() const
{
    return palette().color(QPalette::Active, QPalette::Highlight);
}

QString TAdvStringGrid::DisplayText(int col, int row) const
{
    QString text = cells[Index(col, row)];
    if (OnGetDisplText) {
        try {
            OnGetDisplText(col, row, text);
        } catch (...) {
            // Asked while painting: show the stored text rather than stop.
        }
    }
    return text;
}

QRect TAdvStringGrid::CellRect(int col, int row) const
{
    return visualRect(gridModel->index(row - 1, col));
}

void TAdvStringGrid::ScrollToCell(int col, int row)
{
    CheckCell(col, row);
    if (row > 0)
        scrollTo(gridModel->index(row - 1, col));
}

void TAdvStringGrid::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyPress && event->text().size() == 1) {
        QChar key = event->text().at(0);
        RunHandler([&] { OnKeyPress(key); });
        if (key.isNull()) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TAdvStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (!OnDblClickCell || event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() + 1 : -1;
    const int col = index.isValid() ? index.column() : columnAt(event->position().toPoint().x());
    RunHandler([&] { OnDblClickCell(row, col); });
}

void TAdvStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    if (OnEnter)
        RunHandler(OnEnter);
}

void TAdvStringGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    if (OnExit)
        RunHandler(OnExit);
}
