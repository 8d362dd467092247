/*
 * Shows who has access to one object, in a dialog with a row for every entry of the audit.
 * FormShow runs Reload, which fetches a new Audit through OnLoad and rebuilds the title, the
 * summary and the cells from it. The callbacks for drawing, style, hints and accessibility look
 * entries up in Audit as they are called, so grid row n must stay audit row n-1. A double click or
 * Space goes through Toggle to OnToggle, after which everything is loaded again.
 */
#include "privileges/Unit_Dostep.h"
#include "privileges/GridPictures.h"
#include "ui/Application.h"
#include "ui/Images.h"
#include "ui/StringGrid.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The number of columns is fixed here, the names' column plus the privileges', and Reload fits its
// headings into it. The image list is held by reference and must outlive the form.
TForm_Dostep::TForm_Dostep(QWidget *owner, const TImageList &pictures, int privilegeColumns)
    : TForm(owner), pictures(pictures)
{
    setObjectName(QStringLiteral("Form_Dostep"));
    resize(720, 460);
    auto *layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    SGD = new TAdvStringGrid(privilegeColumns + 1, this);
    SGD->horizontalHeader()->setStretchLastSection(false);
    SGD->setAccessibleName(QStringLiteral("Kto ma dostęp do obiektu"));
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnZamknij);
    layout->addWidget(lblInfo);
    layout->addWidget(SGD, 1);
    layout->addLayout(buttons);

    // State cells hold their state as text, hidden here because DrawCell paints it. The names and
    // the headings stay visible.
    SGD->OnGetDisplText = [](int col, int row, QString &text) {
        if (col > 0 && row > 0)
            text.clear();
    };
    SGD->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) { DrawCell(col, row, rect, painter); };
    // Shared by the hint and the accessible text, so the two always agree. It reads Audit at the
    // time of the call and so follows each Reload; the heading and the blank filler row give an
    // empty string.
    auto describe = [this](int col, int row) {
        if (row < 1 || row > static_cast<int>(Audit.Rows().size()))
            return QString();
        const TAuditRow &r = Audit.Rows()[static_cast<size_t>(row - 1)];
        if (col == 0)
            return NameText(r) + QStringLiteral(" (") + Audit.GranteeText(row - 1) + ')';
        // Every audit row has an Access of its own, which is asked about its row 1 throughout. The
        // grid's row only picks the audit row.
        const int matrixCol = MatrixColumn(col);
        return r.Access.Text(1, matrixCol, r.Access.Keyword(1, matrixCol, SGD->Cells(col, 0)));
    };
    SGD->OnGetAccessibleText = [describe](int col, int row, QString &text) { text = describe(col, row); };
    SGD->OnGetHint = [describe](int col, int row, QString &hint) { hint = describe(col, row); };
    SGD->OnGetCellStyle = [this](int, int row, QColor &colour, QFont &font) {
        if (row < 1 || row > static_cast<int>(Audit.Rows().size()))
            return;
        const TAuditRow &r = Audit.Rows()[static_cast<size_t>(row - 1)];
        // Mapped rows and rows of access through an object return early, so the bold and
        // strike-out below apply to grantee rows alone.
        if (r.Kind == TAuditRow::TKind::Mapped) {
            colour = QColor(20, 90, 90);
            font.setItalic(true);
            return;
        }
        if (r.Kind != TAuditRow::TKind::Grantee) {
            // Access through an object: set apart from the grantees above.
            colour = QColor(90, 60, 20);
            font.setItalic(r.Kind == TAuditRow::TKind::Reach);
            return;
        }
        if (r.Grantee.Kind == TGranteeKind::Role)
            colour = QColor(40, 40, 120);
        else if (r.Grantee.Kind == TGranteeKind::Leftover || r.Grantee.Kind == TGranteeKind::Unknown) {
            colour = Qt::darkGray;
            font.setItalic(true);
        }
        // Bold and strike-out add to the colour chosen above and to each other: an owner whose
        // login is mapped gets both.
        if (r.Owner)
            font.setBold(true);
        // Its login becomes someone else here: its own records give it nothing.
        if (!r.MappedTo.isEmpty())
            font.setStrikeOut(true);
    };
    // The row comes first here, unlike in the drawing and text callbacks.
    SGD->OnDblClickCell = [this](int row, int col) { RunHandler([=] { Toggle(row, col); }); };
    SGD->OnKeyPress = [this](QChar &key) {
        if (key != QLatin1Char(' '))
            return;
        // Blanked before the toggle, so the key is taken even if the handler fails.
        key = QChar();
        RunHandler([this] { Toggle(SGD->Row(), SGD->Col()); });
    };
}

TForm_Dostep::~TForm_Dostep()
{
    // The form's own members are gone by the time its base class deletes the child grid, so the
    // callbacks that read them must be cut off first.
    SGD->DisconnectEvents();
}

void TForm_Dostep::FormShow()
{
    // Shown by Qt: a failure is reported here and goes no further.
    RunHandler([this] { Reload(); });
    SGD->setFocus();
}

// For a relation the grid's columns are the matrix's, so 3 stays 3. Any other object has one
// privilege, and every column past the names maps to ExecuteColumn. The names' column stays 0.
int TForm_Dostep::MatrixColumn(int gridColumn) const
{
    if (gridColumn <= 0)
        return 0;
    return Audit.Object().IsRelation() ? gridColumn : ExecuteColumn;
}

void TForm_Dostep::Reload()
{
    if (!OnLoad)
        return;
    // The position is noted before the rebuild, which may change the number of rows, and is put
    // back at the end.
    const int row = SGD->Row(), col = SGD->Col();
    // If loading throws, the assignment never happens, and the old audit and the grid still match.
    Audit = OnLoad();
    const TMatrixObject &object = Audit.Object();
    setWindowTitle(QStringLiteral("Kto ma dostęp: ") + object.KindWord() + ' ' + object.Name);
    QString info = QStringLiteral("SYSDBA");
    // The database owner is named separately only when known and not SYSDBA. When it is SYSDBA,
    // the sentence further down says so, and an unknown owner adds nothing.
    if (!Audit.DatabaseOwner().isEmpty() && Audit.DatabaseOwner() != QLatin1String("SYSDBA"))
        info += QStringLiteral(", właściciel bazy (") + Audit.DatabaseOwner() + ')';
    info += QStringLiteral(" i konta z rolą RDB$ADMIN (połączone z tą rolą) mogą w tej bazie wszystko");
    if (Audit.DatabaseOwner() == QLatin1String("SYSDBA"))
        info += QStringLiteral("; SYSDBA jest też właścicielem bazy");
    info += QStringLiteral(". ");
    info += Audit.Admins().isEmpty() ? QStringLiteral("Rolę RDB$ADMIN nie ma żadne konto, które może się zalogować.")
                                     : QStringLiteral("RDB$ADMIN mają: ") + Audit.Admins().join(QStringLiteral(", ")) + '.';
    if (!Audit.InactiveAdmins().isEmpty())
        info += QStringLiteral(" Mają ją też konta nieaktywne, które nie mogą się zalogować: ") +
                Audit.InactiveAdmins().join(QStringLiteral(", ")) + '.';
    if (!Audit.MappedAdmins().isEmpty())
        info += QStringLiteral(" Przez mapowanie administratorami są: ") +
                Audit.MappedAdmins().join(QStringLiteral(", ")) + '.';
    for (const QString &note : Audit.MappingNotes())
        info += ' ' + note;
    if (!Audit.Owner().isEmpty())
        info += QStringLiteral(" Właściciel: ") + Audit.Owner() + '.';
    lblInfo->setText(info);
    // An object that is no relation gets one heading made from its privilege, EXECUTE becoming
    // "Execute". The privilege must not be empty, as its first character is taken.
    const QStringList headers = object.IsRelation()
                                    ? QStringList{"Select", "Insert", "Update", "Delete", "References"}
                                    : QStringList{object.OwnPrivilege().at(0) + object.OwnPrivilege().mid(1).toLower()};
    TAdvStringGrid::TUpdate update(SGD);
    SGD->SetCell(0, 0, QStringLiteral("Odbiorca"));
    SGD->SetColWidth(0, 200);
    // Stops at whichever runs out first, the headings or the grid's columns.
    for (int c = 0; c < headers.size() && c + 1 < SGD->ColCount(); ++c) {
        SGD->SetCell(c + 1, 0, headers[c]);
        SGD->SetColWidth(c + 1, 80);
    }
    const int count = static_cast<int>(Audit.Rows().size());
    // Two rows are the least: the heading and a filler, which has no audit row behind it. That is
    // why the callbacks check the row against Audit.
    SGD->SetRowCount(std::max(2, count + 1));
    // All cells below the heading are emptied first, so nothing from the previous load survives in
    // the filler row.
    for (int r = 1; r < SGD->RowCount(); ++r)
        for (int c = 0; c < SGD->ColCount(); ++c)
            SGD->SetCell(c, r, QString());
    for (int r = 1; r <= count; ++r) {
        const TAuditRow &a = Audit.Rows()[static_cast<size_t>(r - 1)];
        SGD->SetCell(0, r, NameText(a));
        for (int c = 1; c < SGD->ColCount(); ++c)
            SGD->SetCell(c, r, a.Access.Cell(1, MatrixColumn(c)).State);
    }
    // Restored only if still in range: after a shrink from 6 rows to 4, a saved row 5 is dropped.
    if (row >= 1 && row < SGD->RowCount())
        SGD->SetRow(row);
    if (col >= 0 && col < SGD->ColCount())
        SGD->SetCol(col);
}

// The kind is checked before the name, so a role that shares an inactive account's name is not
// marked.
QString TForm_Dostep::InactiveMark(const TAuditRow &row) const
{
    return row.Grantee.Kind == TGranteeKind::Account && Audit.Inactive(row.Grantee.Name)
               ? QStringLiteral(" (nieaktywne)")
               : QString();
}

// The kind of row decides the wording: a login A mapped to B reads "A → B", and access through an
// object is indented with an arrow. Mapped and route rows carry no inactive mark.
QString TForm_Dostep::NameText(const TAuditRow &row) const
{
    switch (row.Kind) {
    case TAuditRow::TKind::Route: return RouteWord(row.RouteType) + ' ' + row.Grantee.Name;
    case TAuditRow::TKind::Reach: return QStringLiteral("   ↳ ") + row.Grantee.Name + InactiveMark(row);
    case TAuditRow::TKind::Mapped: return row.Grantee.Name + QStringLiteral(" → ") + row.MappedTo;
    default: return row.Grantee.Name + InactiveMark(row);
    }
}

// Column 0 is let through and reaches the handler as matrix column 0, so it must cope with a
// toggle on the name. The handler gets a zero-based audit row: grid row 1 is passed as 0.
void TForm_Dostep::Toggle(int row, int col)
{
    if (row < 1 || row > static_cast<int>(Audit.Rows().size()) || col < 0 || !OnToggle)
        return;
    OnToggle(Audit, row - 1, MatrixColumn(col));
    // Reloaded whether or not the handler changed anything; if it throws, this is skipped and the
    // old rows stay.
    Reload();
}

void TForm_Dostep::DrawCell(int col, int row, const QRect &rect, QPainter &painter)
{
    if (col == 0 || row == 0 || row > static_cast<int>(Audit.Rows().size()))
        return;
    const TAuditRow &r = Audit.Rows()[static_cast<size_t>(row - 1)];
    const int matrixCol = MatrixColumn(col);
    // The state picks the picture and the look picks the mark on it: columns only, inherited, or
    // both. Any other look is drawn without a mark.
    const TCellLook look = r.Access.Look(1, matrixCol);
    DrawState(painter, rect, pictures, CellState(r.Access.Cell(1, matrixCol).State),
              look == TCellLook::HeldOnColumns        ? TStateMark::Columns
              : look == TCellLook::Inherited          ? TStateMark::Faint
              : look == TCellLook::InheritedOnColumns ? TStateMark::FaintColumns
                                                      : TStateMark::None);
}
