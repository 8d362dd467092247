/*
 * Shows a table's columns in a grid against UPDATE and REFERENCES and passes each toggle and undo
 * to the owner through callbacks. FormShow does the first Reload, so OnLoad has to be set before
 * the form is shown. Reload replaces Columns with what OnLoad returns and refills the grid; hints,
 * spoken texts and drawing then read Columns. Toggle and undo call the owner and reload, so the
 * grid shows the loaded state and not a guessed one.
 */
#include "privileges/ColumnsView.h"
#include "privileges/GridPictures.h"
#include "ui/Application.h"
#include "ui/Images.h"
#include "ui/StringGrid.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TColumnsView::TColumnsView(QWidget *owner, const TImageList &pictures) : TForm(owner), pictures(pictures)
{
    setObjectName(QStringLiteral("ColumnsView"));
    resize(460, 380);
    auto *layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    SGK = new TAdvStringGrid(3, this);
    SGK->SetCell(0, 0, QStringLiteral("Kolumna"));
    SGK->SetCell(ColumnUpdate, 0, QStringLiteral("Update"));
    SGK->SetCell(ColumnReferences, 0, QStringLiteral("References"));
    SGK->SetColWidth(0, 200);
    SGK->SetColWidth(1, 90);
    SGK->SetColWidth(2, 90);
    SGK->setAccessibleName(QStringLiteral("Kolumny: Update i References"));
    cbxWithGrantOption = new QCheckBox(QStringLiteral("With grant option"), this);
    lblPending = new QLabel(this);
    lblPending->setObjectName(QStringLiteral("lblPending"));
    lblPending->setWordWrap(true);
    btnCofnij = new QPushButton(QStringLiteral("Cofnij (Ctrl+Z)"), this);
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    // Qt lets a dialog's push buttons react to Enter by default; with both properties off, Enter
    // in the grid does not undo or close.
    for (QPushButton *button : {btnCofnij, btnZamknij}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbxWithGrantOption);
    buttons->addStretch(1);
    buttons->addWidget(btnCofnij);
    buttons->addWidget(btnZamknij);
    layout->addWidget(lblInfo);
    layout->addWidget(SGK, 1);
    layout->addWidget(lblPending);
    layout->addLayout(buttons);

    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    // Shared by the button and Ctrl+Z. The shortcut stays active while the button is disabled, so
    // OnUndo can be called with nothing pending.
    auto undo = [this] {
        RunHandler([this] {
            if (OnUndo)
                OnUndo();
            Reload();
        });
    };
    connect(btnCofnij, &QPushButton::clicked, this, undo);
    auto *shortcut = new QShortcut(QKeySequence::Undo, this);
    connect(shortcut, &QShortcut::activated, this, undo);
    // Focus goes back to the grid, so the next Space toggles a cell and not the tick box.
    connect(cbxWithGrantOption, &QCheckBox::clicked, this, [this] { SGK->setFocus(); });

    // The privilege cells hold the state codes "0" and "1" as text; it is blanked here because
    // DrawCell paints a picture for them.
    SGK->OnGetDisplText = [](int col, int row, QString &text) {
        if (col > 0 && row > 0)
            text.clear();
    };
    SGK->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) { DrawCell(col, row, rect, painter); };
    auto describe = [this](int col, int row) {
        return col == 0 ? QStringLiteral("kolumna ") + Columns.Column(row) : Columns.Text(row, col);
    };
    SGK->OnGetAccessibleText = [describe](int col, int row, QString &text) {
        if (row > 0)
            text = describe(col, row);
    };
    SGK->OnGetHint = [describe](int col, int row, QString &hint) {
        if (row > 0 && col > 0)
            hint = describe(col, row);
    };
    SGK->OnDblClickCell = [this](int row, int col) { RunHandler([=] { Toggle(row, col); }); };
    SGK->OnKeyPress = [this](QChar &key) {
        if (key != QLatin1Char(' '))
            return;
        key = QChar();
        RunHandler([this] { Toggle(SGK->Row(), SGK->Col()); });
    };
}

TColumnsView::~TColumnsView()
{
    // The handlers capture this, and the grid, a child widget, is deleted by the base destructor
    // after Columns is already gone; they are cut off first.
    SGK->DisconnectEvents();
}

void TColumnsView::FormShow()
{
    cbxWithGrantOption->setEnabled(GrantOptionAllowed);
    if (!GrantOptionAllowed)
        cbxWithGrantOption->setChecked(false);
    RunHandler([this] { Reload(); });
    SGK->setFocus();
}

void TColumnsView::Reload()
{
    if (!OnLoad)
        return;
    const int row = SGK->Row(), col = SGK->Col();
    Columns = OnLoad();
    const TMatrixObject &table = Columns.Table();
    setWindowTitle(QStringLiteral("Kolumny: ") + table.KindWord() + ' ' + table.Name);
    lblInfo->setText(QStringLiteral("UPDATE i REFERENCES na pojedynczych kolumnach. Nadanie na całą tabelę "
                                    "zmienia się w macierzy i zostaje jedną instrukcją; kolumna nadana osobno "
                                    "to w macierzy klin przy stanie komórki."));
    {
        TAdvStringGrid::TUpdate update(SGK);
        // One heading row plus the columns: 3 columns give 4 rows. An empty list keeps 2, and the
        // line below blanks the name in the spare one.
        SGK->SetRowCount(std::max(2, Columns.RowCount() + 1));
        SGK->SetCell(0, 1, QString());
        for (int r = 1; r <= Columns.RowCount(); ++r) {
            SGK->SetCell(0, r, Columns.Column(r));
            for (int c : {ColumnUpdate, ColumnReferences})
                SGK->SetCell(c, r, Columns.Cell(r, c).State);
        }
    }
    // The cursor returns to where it was, within the new bounds: from row 9, after a load of 5
    // columns (6 rows), it lands on row 5. Column 0 moves to 1, so Space has a privilege to act
    // on.
    SGK->SetRow(std::clamp(row, 1, SGK->RowCount() - 1));
    SGK->SetCol(std::clamp(col, 1, 2));
    const QStringList pending = OnPending ? OnPending() : QStringList();
    lblPending->setText(pending.isEmpty() ? QStringLiteral("Nic nie czeka na zatwierdzenie.")
                                          : QStringLiteral("Czeka na zatwierdzenie w oknie uprawnień: %1 (ostatnia: %2)")
                                                .arg(pending.size())
                                                .arg(pending.last()));
    btnCofnij->setEnabled(!pending.isEmpty());
}

void TColumnsView::Toggle(int row, int col)
{
    // Stops the headings, the name column and the spare row of an empty list before they reach the
    // owner.
    if (row < 1 || row > Columns.RowCount() || (col != ColumnUpdate && col != ColumnReferences) || !OnToggle)
        return;
    OnToggle(row, col, cbxWithGrantOption->isChecked() && GrantOptionAllowed);
    Reload();
}

void TColumnsView::DrawCell(int col, int row, const QRect &rect, QPainter &painter) const
{
    if (row < 1 || col < 1 || row > Columns.RowCount())
        return;
    // Covered by the whole-table grant only: a faint ball.
    const TColumnCell &cell = Columns.Cell(row, col);
    // When the state has a picture of its own, DrawState ignores Faint, so a column held both ways
    // looks like one held by itself.
    DrawState(painter, rect, pictures, CellState(cell.State), cell.ByTable ? TStateMark::Faint : TStateMark::None);
}
