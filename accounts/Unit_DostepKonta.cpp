/*
 * Shows what one account holds in the known databases: a text of general remarks above a grid with
 * a row per database. The constructor takes over a finished reading, builds the widgets and calls
 * Fill, which writes both from it; nothing is read from a server here. Grid row r stands for
 * Footprints[r - 1], and Open relies on that to turn a double click back into a database name,
 * which it hands to OnOpenDatabase after closing the window.
 */
#include "accounts/Unit_DostepKonta.h"
#include "ui/Application.h"
#include "ui/StringGrid.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm_DostepKonta::TForm_DostepKonta(QWidget *owner, const QString &name, TFootprintReading read, bool isInactive)
    : TForm(owner), account(name), reading(std::move(read)), inactive(isInactive)
{
    setObjectName(QStringLiteral("Form_DostepKonta"));
    setWindowTitle(QStringLiteral("Dostęp konta: ") + account);
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    SGK = new TAdvStringGrid(3, this);
    SGK->setAccessibleName(QStringLiteral("Dostęp konta w znanych bazach"));
    SGK->SetCell(0, 0, QStringLiteral("Baza"));
    SGK->SetCell(1, 0, QStringLiteral("Stan"));
    SGK->SetCell(2, 0, QStringLiteral("Co ma konto"));
    SGK->SetColWidth(0, 220);
    SGK->SetColWidth(1, 90);
    SGK->horizontalHeader()->setStretchLastSection(true);
    SGK->OnGetHint = [this](int col, int row, QString &hint) {
        if (row > 0 && col == 2)
            hint = SGK->Cells(col, row);
    };
    SGK->OnDblClickCell = [this](int row, int) { RunHandler([this, row] { Open(row); }); };
    btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnZamknij);
    layout->addWidget(lblInfo);
    layout->addWidget(SGK, 1);
    layout->addLayout(buttons);
    Fill();
}

TForm_DostepKonta::~TForm_DostepKonta()
{
    // The handlers capture this window, and the grid, a child widget, is deleted only after this
    // destructor has run; cut off here, it cannot call into members already gone.
    SGK->DisconnectEvents();
}

void TForm_DostepKonta::Fill()
{
    QString info = QStringLiteral("Firebird trzyma uprawnienia, role i własność obiektów w każdej bazie, nie przy "
                                  "koncie. Dwuklik otwiera okno uprawnień tej bazy.");
    if (inactive)
        info += QStringLiteral(" Konto jest nieaktywne: nie może się zalogować, więc nie korzysta z niczego, co "
                               "tu ma, dopóki ktoś go nie uaktywni.");
    if (reading.Cancelled)
        info += QStringLiteral(" Czytanie przerwano: pokazano bazy odczytane do tej chwili.");
    if (reading.Footprints.empty() && !reading.Cancelled)
        info += QStringLiteral(" Kandrell nie zna jeszcze żadnej bazy: otwórz ją przez „Wybór DB” w oknie uprawnień.");
    const QStringList global = reading.GlobalLines();
    if (!global.isEmpty())
        info += QStringLiteral("\n\nMapowania globalne (w każdej bazie serwera): ") + global.join(QStringLiteral("; "));
    lblInfo->setText(info);
    TAdvStringGrid::TUpdate update(SGK);
    // One row is the header and at least one more is kept, so 3 databases give 4 rows and none
    // give 2, the second one blank.
    SGK->SetRowCount(std::max<int>(2, static_cast<int>(reading.Footprints.size()) + 1));
    for (int row = 1; row < SGK->RowCount(); ++row)
        for (int col = 0; col < 3; ++col)
            SGK->SetCell(col, row, QString());
    for (size_t i = 0; i < reading.Footprints.size(); ++i) {
        const TAccountFootprint &f = reading.Footprints[i];
        const int row = static_cast<int>(i) + 1;
        SGK->SetCell(0, row, f.Database);
        SGK->SetCell(1, row, !f.Opened ? QStringLiteral("nie otwarto") : QStringLiteral("otwarto"));
        const QStringList lines = f.Lines();
        // The first case that fits wins. The opened test stands first so that a database that
        // could not be opened shows its error and not "nic", which would say the account holds
        // nothing there.
        SGK->SetCell(2, row, !f.Opened            ? f.Error
                             : !f.SameAs.isEmpty() ? QStringLiteral("ta sama baza co ") + f.SameAs
                             : !f.OtherAccounts.isEmpty() ? f.OtherAccountsNote()
                             : lines.isEmpty()     ? QStringLiteral("nic")
                             : inactive ? QStringLiteral("konto nieaktywne, nie może się zalogować; ma: ") +
                                              lines.join(QStringLiteral("; "))
                                        : lines.join(QStringLiteral("; ")));
    }
}

void TForm_DostepKonta::Open(int row)
{
    // In the blank row of an empty reading, row 1 is greater than size 0, so the click does
    // nothing.
    if (row < 1 || row > static_cast<int>(reading.Footprints.size()) || !OnOpenDatabase)
        return;
    const QString database = reading.Footprints[static_cast<size_t>(row - 1)].Database;
    // The callback runs while this window's exec is still on the stack; accept hides the window
    // first, so what the callback shows does not open over it.
    accept();
    OnOpenDatabase(database);
}
