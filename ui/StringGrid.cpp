#include "ui/StringGrid.h"
#include "ui/Application.h"
#include "ui/Exception.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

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

// Shows data rows 1.. of the grid as model rows 0.. (only the shown ones
// while a filter is on); row 0 feeds the header.
class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TAdvStringGrid *grid) : QAbstractTableModel(grid), grid(grid) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : grid->ViewRowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : grid->colCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int col = index.column(), row = grid->DataRow(index.row());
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
            return QVariant::fromValue(grid->Alignment(col, row) | Qt::AlignVCenter);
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
        if (row == 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const int view = grid->ViewRow(row);
        if (view >= 0)
            emit dataChanged(index(view, col), index(view, col));
    }
    // Swaps the shown rows for `next` (empty with `all`), keeping every
    // persistent index (the current cell, the selection) on its data row.
    void Regroup(std::vector<int> next, bool all)
    {
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::vector<int> dataRows;
        dataRows.reserve(static_cast<size_t>(before.size()));
        for (const QModelIndex &index : before)
            dataRows.push_back(grid->DataRow(index.row()));
        grid->filtered = !all;
        grid->shownRows = std::move(next);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int view = grid->ViewRow(dataRows[static_cast<size_t>(i)]);
            after << (view >= 0 ? index(view, before[i].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }
    void Insert(int first, int last) { beginInsertRows({}, first, last); }
    void InsertDone() { endInsertRows(); }
    void Remove(int first, int last) { beginRemoveRows({}, first, last); }
    void RemoveDone() { endRemoveRows(); }
    void Refresh()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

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
            AskOwner(grid->OnDrawCell, index.column(), grid->DataRow(index.row()), cell, *painter);
            painter->restore();
        }
    }

private:
    TAdvStringGrid *grid;
};

// The column header, one line of text at a fixed height. Its size hint
// measures no label: the view asks for it whenever a column or a header text
// changes, and measuring every label each time made up most of building a grid.
class TGridHeader : public QHeaderView {
public:
    explicit TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override
    {
        // What the style gives a one-line label, never below the fixed height.
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        return {length(), std::max(minimumHeight(), fontMetrics().height() + 2 * margin)};
    }
};

TAdvStringGrid::TAdvStringGrid(int colCount, QWidget *parent)
    : QTableView(parent), gridModel(new TGridModel(this)), colCount(colCount),
      cells(static_cast<size_t>(colCount) * 2), colAlignments(static_cast<size_t>(colCount), Qt::AlignLeft)
{
    // The headers are set up before the model comes: a hidden row header is
    // never measured, and the sections are made once, already sized.
    setHorizontalHeader(new TGridHeader(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setMinimumSectionSize(22);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setModel(gridModel);
    setItemDelegate(new TGridDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ShowFocused(true);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (current.isValid())
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                if (OnSelectionChanged && current.isValid())
                    RunHandler([&] { OnSelectionChanged(current.column(), DataRow(current.row())); });
            });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (OnDblClickCell)
            RunHandler([&] { OnDblClickCell(0, section); });
    });
    EnsureCurrent();
}

void TAdvStringGrid::OutsideGrid(int col, int row) const
{
    throw Exception(QStringLiteral("Komórka (%1, %2) poza siatką").arg(col).arg(row));
}

QString TAdvStringGrid::Cells(int col, int row) const
{
    CheckCell(col, row);
    return source && row > 0 ? source(col, row) : OwnCell(col, row);
}

QString TAdvStringGrid::OwnCell(int col, int row) const
{
    // Rows on their way out (the view hears of them before they go) may have
    // no cells left once a source's rows were taken.
    const size_t index = Index(col, row);
    return index < cells.size() ? cells[index] : QString();
}

void TAdvStringGrid::SetCell(int col, int row, const QString &text)
{
    CheckCell(col, row);
    if (source && row > 0)
        TakeSourceRows(rowCount);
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
    // The owner's records go with it: its rows are left blank.
    if (source) {
        source = nullptr;
        cells.resize(Index(0, rowCount));
    }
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

Qt::Alignment TAdvStringGrid::Alignment(int col, int row) const
{
    if (!cellAlignments.empty()) {
        const auto own = cellAlignments.find(Index(col, row));
        if (own != cellAlignments.end())
            return own->second;
    }
    return colAlignments[static_cast<size_t>(col)];
}

void TAdvStringGrid::SetAlignment(int col, int row, Qt::Alignment alignment)
{
    CheckCell(col, row);
    if (Alignment(col, row) == alignment)
        return;
    cellAlignments[Index(col, row)] = alignment;
    if (updating)
        changed = true;
    else
        gridModel->CellChanged(col, row);
}

void TAdvStringGrid::SetColAlignment(int col, Qt::Alignment alignment)
{
    CheckCell(col, 0);
    colAlignments[static_cast<size_t>(col)] = alignment;
    for (auto it = cellAlignments.begin(); it != cellAlignments.end();)
        it = it->first % static_cast<size_t>(colCount) == static_cast<size_t>(col) ? cellAlignments.erase(it)
                                                                                   : std::next(it);
    if (updating)
        changed = true;
    else
        gridModel->Refresh();
}

void TAdvStringGrid::SetColWidth(int col, int width)
{
    setColumnWidth(col, width);
}

void TAdvStringGrid::ClearNormalCells()
{
    // Every text goes, so none is worth taking from the source.
    if (source) {
        source = nullptr;
        cells.resize(Index(0, rowCount));
    }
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
    // Rows come and go unfiltered; the owner filters them again.
    if (filtered)
        ShowRows([](int) { return true; });
    if (source)
        TakeSourceRows(std::min(count, rowCount));
    ChangeRowCount(count);
    EnsureCurrent();
}

void TAdvStringGrid::ShowSource(int count, TCellSource text)
{
    if (count < 1 || !text) {
        SetRowCount(2);
        ClearNormalCells();
        return;
    }
    if (filtered)
        ShowRows([](int) { return true; });
    // Only the header keeps cells of its own.
    source = std::move(text);
    ChangeRowCount(count + 1);
    cells.resize(Index(0, 1));
    if (updating)
        changed = true;
    else
        gridModel->Refresh();
    EnsureCurrent();
}

void TAdvStringGrid::SourceChanged()
{
    if (updating)
        changed = true;
    else
        gridModel->Refresh();
}

void TAdvStringGrid::ChangeRowCount(int count)
{
    if (count == rowCount)
        return;
    // With a source, only the header row has cells.
    const size_t kept = source ? Index(0, 1) : Index(0, count);
    if (count < rowCount) {
        gridModel->Remove(count - 1, rowCount - 2);
        rowCount = count;
        cells.resize(kept);
        // A row added again later starts with its column's alignment.
        cellAlignments.erase(cellAlignments.lower_bound(Index(0, count)), cellAlignments.end());
        gridModel->RemoveDone();
    } else {
        gridModel->Insert(rowCount - 1, count - 2);
        rowCount = count;
        cells.resize(kept);
        gridModel->InsertDone();
    }
}

void TAdvStringGrid::TakeSourceRows(int rows)
{
    // Copied aside first: a source that fails leaves the rows as they were.
    // Only the rows kept get cells; the caller sizes the grid after.
    std::vector<QString> taken(Index(0, std::max(rows, 1)));
    std::copy(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(Index(0, 1)), taken.begin());
    for (int row = 1; row < rows; ++row)
        for (int col = 0; col < colCount; ++col)
            taken[Index(col, row)] = source(col, row);
    cells.swap(taken);
    source = nullptr;
}

void TAdvStringGrid::EnsureCurrent()
{
    if (ViewRowCount() > 0 && !currentIndex().isValid())
        setCurrentIndex(gridModel->index(0, 0));
}

int TAdvStringGrid::Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? DataRow(current.row()) : 0;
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
    // A hidden row cannot be current.
    const int view = ViewRow(row);
    if (view < 0)
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(gridModel->index(view, col));
    scrollTo(currentIndex());
}

int TAdvStringGrid::ViewRowCount() const
{
    return filtered ? static_cast<int>(shownRows.size()) : rowCount - 1;
}

int TAdvStringGrid::DataRow(int viewRow) const
{
    if (!filtered)
        return viewRow + 1;
    return viewRow >= 0 && viewRow < static_cast<int>(shownRows.size()) ? shownRows[static_cast<size_t>(viewRow)] : 0;
}

int TAdvStringGrid::ViewRow(int dataRow) const
{
    if (dataRow < 1 || dataRow >= rowCount)
        return -1;
    if (!filtered)
        return dataRow - 1;
    const auto at = std::lower_bound(shownRows.begin(), shownRows.end(), dataRow);
    return at != shownRows.end() && *at == dataRow ? static_cast<int>(at - shownRows.begin()) : -1;
}

void TAdvStringGrid::ShowRows(const std::function<bool(int row)> &shown)
{
    std::vector<int> next;
    next.reserve(static_cast<size_t>(rowCount));
    for (int row = 1; row < rowCount; ++row)
        if (shown(row))
            next.push_back(row);
    const bool all = static_cast<int>(next.size()) == rowCount - 1;
    if (all ? !filtered : filtered && next == shownRows)
        return;
    const int current = Row();
    if (current >= 1)
        currentWhileHidden = current;
    gridModel->Regroup(all ? std::vector<int>{} : std::move(next), all);
    // The current row went with the filter: the first row shown becomes
    // current, or the old one again once it shows.
    if (currentIndex().isValid() || ViewRowCount() == 0)
        return;
    SetRow(RowShown(currentWhileHidden) ? currentWhileHidden : DataRow(0));
}

bool TAdvStringGrid::RowShown(int row) const
{
    return ViewRow(row) >= 0;
}

void TAdvStringGrid::SetCol(int col)
{
    if (col < 0 || col >= colCount)
        throw Exception(QStringLiteral("Kolumna %1 poza siatką").arg(col));
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (rowCount > 1)
        setCurrentIndex(gridModel->index(row, col));
}

void TAdvStringGrid::ShowFocused(bool focused)
{
    SetSelectionColor(focused ? QColor(166, 202, 240) : QColor(192, 192, 192));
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
    QString text;
    if (source && row > 0) {
        // Asked while painting: a failing source shows a blank cell rather than stop.
        AskOwner([&] { text = source(col, row); });
    } else {
        text = OwnCell(col, row);
    }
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
    const int view = ViewRow(row);
    return view < 0 ? QRect() : visualRect(gridModel->index(view, col));
}

void TAdvStringGrid::ScrollToCell(int col, int row)
{
    CheckCell(col, row);
    const int view = ViewRow(row);
    if (view >= 0)
        scrollTo(gridModel->index(view, col));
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
    const int row = index.isValid() ? DataRow(index.row()) : -1;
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
