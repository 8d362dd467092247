/*
 * Lists a database's mappings in a grid and lets the user drop or create one. ShowFor() binds
 * OnLoad and OnChange to a session, and the window reaches the server through these two callbacks
 * alone. Reload() stores the result in Reading and fills the grid from it, so grid row r stands
 * for Reading.Mappings[r - 1]; DropRow() relies on that match. Once a change has been tried,
 * refused or not, Reload() runs again, so the grid follows the server and not the window's own
 * guess.
 */
#include "privileges/Unit_Mapowania.h"
#include "privileges/PrivilegeSession.h"
#include "privileges/Unit_NoweMapowanie.h"
#include "ui/BusyCursor.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_Mapowania::TForm_Mapowania(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("Form_Mapowania"));
    setWindowTitle(QStringLiteral("Mapowania"));
    resize(820, 380);
    auto *layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    SGM = new TAdvStringGrid(4, this);
    SGM->setAccessibleName(QStringLiteral("Mapowania bazy i serwera"));
    SGM->SetCell(0, 0, QStringLiteral("Mapowanie"));
    SGM->SetCell(1, 0, QStringLiteral("Zasięg"));
    SGM->SetCell(2, 0, QStringLiteral("Kto → kim się staje"));
    SGM->SetCell(3, 0, QStringLiteral("Co to znaczy"));
    SGM->SetColWidth(0, 140);
    SGM->SetColWidth(1, 110);
    SGM->SetColWidth(2, 240);
    SGM->horizontalHeader()->setStretchLastSection(true);
    SGM->OnGetHint = [this](int col, int row, QString &hint) {
        if (row > 0)
            hint = SGM->Cells(col, row);
    };
    btnNowe = new QPushButton(QStringLiteral("Nowe mapowanie…"), this);
    btnUsun = new QPushButton(QStringLiteral("Usuń mapowanie"), this);
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    // QDialog makes its push buttons auto-default, so Enter in the grid would press one of them;
    // with both flags off it presses none.
    for (QPushButton *b : {btnNowe, btnUsun, btnZamknij}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Slots go through RunHandler because an exception must not escape into Qt's event loop.
    connect(btnNowe, &QPushButton::clicked, this, [this] { RunHandler([this] { CreateNew(); }); });
    connect(btnUsun, &QPushButton::clicked, this, [this] { RunHandler([this] { DropRow(SGM->Row()); }); });
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNowe);
    buttons->addWidget(btnUsun);
    buttons->addStretch(1);
    buttons->addWidget(btnZamknij);
    layout->addWidget(lblInfo);
    layout->addWidget(SGM, 1);
    layout->addLayout(buttons);
    // Delete on the list drops the selected mapping, as the button does.
    SGM->installEventFilter(this);
}

bool TForm_Mapowania::eventFilter(QObject *watched, QEvent *event)
{
    // Only a bare Delete counts; Shift+Delete and the like go on to the base class. An empty list
    // needs no check here, as MappingAt() then gives DropRow() nothing.
    if (watched == SGM && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        RunHandler([this] { DropRow(SGM->Row()); });
        return true;
    }
    return TForm::eventFilter(watched, event);
}

// Does nothing without a connection. Both callbacks hold `session` by reference, so it must
// outlive exec(), which blocks until the window closes.
void TForm_Mapowania::ShowFor(QWidget *owner, TPrivilegeSession &session)
{
    if (!session.Connected())
        return;
    TForm_Mapowania view(owner);
    view.OnLoad = [&session] {
        TBusyCursor busy;
        return session.ReadMappings();
    };
    view.OnChange = [&session](const QString &statement) {
        TBusyCursor busy;
        session.ChangeMapping(statement);
    };
    view.exec();
}

TForm_Mapowania::~TForm_Mapowania()
{
    // The grid is a child widget, destroyed only by the base class after this part of the window
    // is gone; its events must not call back into it by then.
    SGM->DisconnectEvents();
}

void TForm_Mapowania::FormShow()
{
    // Shown by Qt: a failure is reported here and goes no further.
    RunHandler([this] { Reload(); });
    // Reached even when the reading failed, so the arrow keys and Delete work on the list at once.
    SGM->setFocus();
}

// Null for the header (row 0) and for the blank row of an empty list. With 3 mappings, rows 1 to 3
// give indexes 0 to 2. The pointer leads into Reading and dies with the next Reload().
const TMapping *TForm_Mapowania::MappingAt(int row) const
{
    if (row < 1 || row > static_cast<int>(Reading.Mappings.size()))
        return nullptr;
    return &Reading.Mappings[static_cast<size_t>(row - 1)];
}

void TForm_Mapowania::Reload()
{
    if (!OnLoad)
        return;
    const int row = SGM->Row();
    // If this throws, Reading and the grid both keep their former contents and still match.
    Reading = OnLoad();
    QString info = QStringLiteral("Mapowanie zmienia, kim jest login: mapowania bazy działają tylko w niej, globalne "
                                  "w każdej bazie serwera; gdy pasuje mapowanie bazy, globalne się nie liczy. "
                                  "Zmiana działa od razu, bez „Zatwierdź”, i „Cofnij” jej nie cofa.");
    // A failed reading of the global mappings comes first: an empty list then does not prove that
    // there are none.
    if (!Reading.GlobalError.isEmpty())
        info += QStringLiteral("\nMapowań globalnych nie odczytano: ") + Reading.GlobalError;
    else if (Reading.Mappings.empty())
        info += QStringLiteral("\nNie ma żadnego mapowania.");
    lblInfo->setText(info);
    TAdvStringGrid::TUpdate update(SGM);
    // At least the header and one blank row: no mappings give max(2, 1) = 2, four give 5. The
    // clamp below needs a row 1 to exist.
    SGM->SetRowCount(std::max<int>(2, static_cast<int>(Reading.Mappings.size()) + 1));
    // Blanked first, since after the last mapping is dropped row 1 stays and nothing below would
    // overwrite its old text.
    for (int r = 1; r < SGM->RowCount(); ++r)
        for (int c = 0; c < SGM->ColCount(); ++c)
            SGM->SetCell(c, r, QString());
    for (size_t i = 0; i < Reading.Mappings.size(); ++i) {
        const TMapping &m = Reading.Mappings[i];
        const int r = static_cast<int>(i) + 1;
        SGM->SetCell(0, r, m.Name);
        SGM->SetCell(1, r, m.Global ? QStringLiteral("globalne") : QStringLiteral("ta baza"));
        SGM->SetCell(2, r, MappingRules::Route(m));
        SGM->SetCell(3, r, MappingRules::Effect(m));
    }
    // Keeps the selection in place: with the last of 4 mappings dropped from row 4, clamp(4, 1, 3)
    // selects row 3.
    SGM->SetRow(std::clamp(row, 1, SGM->RowCount() - 1));
    btnUsun->setEnabled(!Reading.Mappings.empty());
}

void TForm_Mapowania::DropRow(int row)
{
    const TMapping *m = MappingAt(row);
    if (!m || !OnChange)
        return;
    const QString question =
        QStringLiteral("Usunąć %1 (%2)?\n\n%3.\n\nZmiana działa od razu%4 i „Cofnij” jej nie cofa.")
            .arg(MappingRules::Title(*m), MappingRules::Route(*m), MappingRules::Effect(*m),
                 m->Global ? QStringLiteral(" w każdej bazie serwera") : QString());
    // "No" is the default button, so a stray Enter drops nothing.
    if (AskQuestion(this, question, QStringLiteral("Usunięcie mapowania"), QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString statement = MappingRules::DropStatement(*m);
    // A refusal is reported here and goes no further, so the list is read again either way.
    try {
        OnChange(statement);
    } catch (const Exception &e) {
        ShowErrorReport(QStringLiteral("UM.D.1"), e.Message);
    }
    Reload();
}

void TForm_Mapowania::CreateNew()
{
    if (!OnChange)
        return;
    TForm_NoweMapowanie form(this);
    // The same form object is shown each round, so what was typed survives a failed try. Anything
    // but OK ends the loop.
    while (form.ShowModal() == 1) {
        // A mapping from any user touches every login, so it needs a second consent. "No" abandons
        // the whole creation and does not return to the form.
        if (form.cbxKazdy->isChecked() &&
            AskQuestion(this,
                        MappingRules::AnyUserWarning(form.cbxGlobalne->isChecked(),
                                                     form.cbxNaCo->currentIndex() == 1 ? MappingToRole : MappingToUser,
                                                     form.edtNa->text().trimmed()),
                        QStringLiteral("Nowe mapowanie"), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No) != QMessageBox::Yes)
            break;
        // Statement() is called inside the try as well: a missing login is reported like a
        // server's refusal, and the form comes back.
        try {
            OnChange(form.Statement());
            break;
        } catch (const Exception &e) {
            // The form stays filled in, to mend and try again.
            ShowErrorReport(QStringLiteral("UM.N.1"), e.Message);
        }
    }
    Reload();
}
