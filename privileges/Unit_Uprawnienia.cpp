#include "privileges/Unit_Uprawnienia.h"
#include "databases/KnownDatabases.h"
#include "databases/LimboTransactions.h"
#include "privileges/ColumnsView.h"
#include "privileges/GranteeActs.h"
#include "privileges/GridPictures.h"
#include "privileges/KnownDatabasesMenu.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/ReportExport.h"
#include "privileges/RolePanel.h"
#include "privileges/RoleRules.h"
#include "privileges/Unit_Dostep.h"
#include "privileges/Unit_Mapowania.h"
#include "accounts/AccountFootprint.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "server/Errors.h"
#include "ui/Actions.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TForm_Uprawnienia *Form_Uprawnienia = nullptr;

TForm_Uprawnienia::TForm_Uprawnienia(QWidget *owner)
    : TForm(owner), ImageListSG2(MakeImageListSG2())
{
    setWindowTitle(QStringLiteral("Uprawnienia"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(784, 561);
    BuildActions();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolbar();
    BuildGrids();
    BuildRolePanel();
    Report = new TReportExport(this, session);
    Acts = std::make_unique<TGranteeActs>(
        this, session, [this](const QString &tag, const std::vector<QStringList> &groups, QStringList *refusals) {
            RunChange(tag, groups, refusals);
        });
    layout->addWidget(AdvPanel1);
    layout->addWidget(AdvSplitter1, 1);
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::BuildActions()
{
    auto action = [this](const QString &caption, int picture, const std::function<void()> &handler,
                         const QString &hint = QString()) {
        return MakeAction(this, Form1->ImageList16, Form1->ImageList16NA, {caption, picture, hint, {}}, handler,
                          [this](const Exception &e) { DropIfConnectionLost(e); });
    };
    aWyborDB = action(QStringLiteral("Wybór DB"), picDatabaseDrum, [this] { aWyborDBExecute(); },
                      QStringLiteral("Wybór bazy danych"));
    aPolacz = action(QStringLiteral("Połącz"), picJoinedPlug, [this] { aPolaczExecute(); });
    aRozlacz = action(QStringLiteral("Rozłącz"), picSeparatedPlug, [this] { aRozlaczExecute(); });
    aWykonaj = action(QStringLiteral("Wykonaj"), picGreenTriangle, [this] { aWykonajExecute(); });
    aGranAll = action(QStringLiteral("GRANT ALL ..."), picGreenBall, [this] { RunRowAct(TAccountAccess::TRowAct::GrantAll, cbxDlaWTabel->isChecked()); });
    aGranAllWGO = action(QStringLiteral("GRANT ALL ... WITH GRANT OPTION"), picRedSquare,
                         [this] { RunRowAct(TAccountAccess::TRowAct::GrantAllWithOption, cbxDlaWTabel->isChecked()); });
    aRevokeAll = action(QStringLiteral("REVOKE ALL"), picRedCross, [this] { RunRowAct(TAccountAccess::TRowAct::RevokeAll, cbxDlaWTabel->isChecked()); });
    aZatwierdz = action(QStringLiteral("Zatwierdź"), picGreenTick, [this] { aZatwierdzExecute(); });
    aOdrzuc = action(QStringLiteral("Odrzuć"), picGreyBlueCross, [this] { aOdrzucExecute(); });

    aCofnij = action(QStringLiteral("Cofnij"), picUndo, [this] { aCofnijExecute(); },
                     QStringLiteral("Cofnij ostatnią zmianę (Ctrl+Z)"));
    aCofnij->setShortcut(QKeySequence::Undo);
    aCofnij->setShortcutContext(Qt::WindowShortcut);
    addAction(aCofnij);
    aOdswiez = action(QStringLiteral("Odśwież"), picGlobe, [this] { aOdswiezExecute(); },
                      QStringLiteral("Wczytaj od nowa konta, role i uprawnienia; zmiany czekające na zatwierdzenie "
                                     "zostają (F5)"));
    aOdswiez->setShortcut(QKeySequence(Qt::Key_F5));
    aOdswiez->setShortcutContext(Qt::WindowShortcut);
    addAction(aOdswiez);
    aNowaRola = action(QStringLiteral("Nowa rola…"), picAdd, [this] { aNowaRolaExecute(); });
    aSzukaj = action(QStringLiteral("Filtr"), picGlobe, [this] { aSzukajExecute(); });
    aSzukaj->setShortcut(QKeySequence::Find);
    aSzukaj->setShortcutContext(Qt::WindowShortcut);
    addAction(aSzukaj);
    aRaport = action(QStringLiteral("Raport…"), picDatabaseDrum, [this] { aRaportExecute(); },
                     QStringLiteral("Wszystkie uprawnienia bazy jako CSV albo skrypt SQL (Ctrl+R)"));
    aRaport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    aRaport->setShortcutContext(Qt::WindowShortcut);
    addAction(aRaport);
    aDostep = action(QStringLiteral("Kto ma dostęp…"), picGlobe, [this] { aDostepExecute(); },
                     QStringLiteral("Wszyscy, którzy mają lub dostają uprawnienia do tego obiektu (F4)"));
    aDostep->setShortcut(QKeySequence(Qt::Key_F4));
    aDostep->setShortcutContext(Qt::WindowShortcut);
    addAction(aDostep);
    aMapowania = action(QStringLiteral("Mapowania…"), picGlobe, [this] { TForm_Mapowania::ShowFor(this, session); },
                        QStringLiteral("Kto loguje się jako kto: mapowania tej bazy i serwera (Ctrl+M)"));
    aMapowania->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    aMapowania->setShortcutContext(Qt::WindowShortcut);
    addAction(aMapowania);
    aUsunRole = action(QStringLiteral("Usuń rolę"), picRedCross, [this] { aUsunRoleExecute(); });
    aKolumny = action(QStringLiteral("Kolumny…"), picEdit, [this] { aKolumnyExecute(); },
                      QStringLiteral("UPDATE i REFERENCES na pojedynczych kolumnach tej tabeli albo widoku (F6)"));
    aKolumny->setShortcut(QKeySequence(Qt::Key_F6));
    aKolumny->setShortcutContext(Qt::WindowShortcut);
    addAction(aKolumny);

    aKopiujSQL = action(QStringLiteral("Kopiuj uprawnienia jako SQL"), picGreenBall,
                        [this] { aKopiujSQLExecute(); });
    aOdbierzWszystko = action(QStringLiteral("Odbierz wszystko"), picRedCross, [this] { aOdbierzWszystkoExecute(); },
                              QStringLiteral("Nazwa bez konta, procedura, funkcja, pakiet, wyzwalacz albo widok: "
                                             "odbiera w tej bazie wszystkie jego uprawnienia (nazwie bez konta także "
                                             "role, zanim konto o tej nazwie je przejmie)"));

    popmenuWykonaj = new QMenu(this);
    popmenuWykonaj->addAction(aGranAll);
    popmenuWykonaj->addAction(aGranAllWGO);
    popmenuWykonaj->addSeparator();
    popmenuWykonaj->addAction(aRevokeAll);
    popmenuWykonaj->addSeparator();
    popmenuWykonaj->addAction(aOdbierzWszystko);
    popmenuSG2 = new QMenu(this);
    popmenuSG2->addAction(aKolumny);
    popmenuSG2->addAction(aKopiujSQL);
    popmenuSG2->addAction(aDostep);
    popmenuSG2->addAction(aMapowania);
    popmenuSG2->addAction(aRaport);
    popmenuSG2->addSeparator();
    popmenuSG2->addAction(aOdswiez);

}

TForm_Uprawnienia::~TForm_Uprawnienia()
{
    // The grids outlive this part of the window: destroyed while shown, the
    // dialog hides itself and the grids report losing the focus.
    SG1->DisconnectEvents();
    SG2->DisconnectEvents();
}

TOpenDialog *TForm_Uprawnienia::OpenDialog()
{
    // Built at its first use: start-up does not pay for a dialog that only
    // "Wybór DB" shows. Kept afterwards, so it remembers the last file.
    if (OpenDialog1)
        return OpenDialog1;
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setNameFilters({QStringLiteral("Pliki FDB (*.fdb)"), QStringLiteral("Wszystkie pliki (*)")});
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // Until a file is chosen, start where the local server keeps its
    // databases; a user outside the server's group cannot list that folder.
    OpenDialog1->setDirectory(TOpenDialog::StartFolder(QString::fromLatin1(ServerDataFolder)));
    // Enter in the file-name box accepts the dialog while its completion list
    // may still show; left open, that list would swallow the next click.
    connect(OpenDialog1, &QDialog::finished, this, [this] {
        for (QCompleter *completer : OpenDialog1->findChildren<QCompleter *>())
            if (completer->popup())
                completer->popup()->hide();
    });
    return OpenDialog1;
}

void TForm_Uprawnienia::Handle(const std::function<void()> &handler)
{
    RunHandler(handler, [this](const Exception &e) { DropIfConnectionLost(e); });
}

QString TForm_Uprawnienia::ReportedText(const Exception &e)
{
    const auto *ib = dynamic_cast<const EIBError *>(&e);
    return ib && ib->Conflict ? session.ConflictReport(e, false) : e.Message;
}

bool TForm_Uprawnienia::DropIfConnectionLost(const Exception &e)
{
    if (!session.DropIfLost(e))
        return false;
    ClearPrivilegeGrid();
    UpdatePrivilegeActions();
    return true;
}

void TForm_Uprawnienia::BuildToolbar()
{
    AdvGlowButton1 = new TToolGlowButton(aWyborDB, this);
    // The arrow beside "Wybór DB": a known database in one choice.
    popmenuBazy = new TKnownDatabasesMenu(this, aWyborDB);
    popmenuBazy->OnChoose = [this](const QString &target) { Handle([this, target] { ChooseKnownDatabase(target); }); };
    connect(popmenuBazy, &QMenu::aboutToShow, this, [this] { Handle([this] { popmenuBazy->Fill(); }); });
    AdvGlowButton1->setMenu(popmenuBazy);
    AdvGlowButton1->setPopupMode(QToolButton::MenuButtonPopup);
    AdvGlowButton2 = new TToolGlowButton(aPolacz, this);
    AdvGlowButton3 = new TToolGlowButton(aRozlacz, this);
    Shape1 = new TShape(this);
    AdvGlowButton4 = new TToolGlowButton(aWykonaj, this);
    cbxDlaWTabel = new QCheckBox(QStringLiteral("Dla wszystkich tabel"), this);
    cbxDlaWTabel->setChecked(true);
    // Procedures, functions, packages, sequences and exceptions are granted row by row.
    cbxDlaWTabel->setToolTip(QStringLiteral("GRANT ALL i REVOKE ALL z menu „Wykonaj” dla wszystkich tabel i "
                                            "widoków; procedury, funkcje, pakiety, sekwencje i wyjątki zmienia "
                                            "się w ich wierszach"));
    Shape2 = new TShape(this);
    AdvGlowButton5 = new TToolGlowButton(aZatwierdz, this);
    AdvGlowButton6 = new TToolGlowButton(aOdrzuc, this);
    AdvGlowButton7 = new TToolGlowButton(aCofnij, this);
    Shape3 = new TShape(this);
    AdvPanel2 = new QWidget(this);
    AdvPanel2->setFixedWidth(165);
    auto *options = new QVBoxLayout(AdvPanel2);
    options->setContentsMargins(4, 0, 0, 0);
    options->setSpacing(0);
    cbxWithGrantOption = new QCheckBox(QStringLiteral("With grant option"), AdvPanel2);
    Label1 = new QLabel(QStringLiteral("Przy zmianie myszką/spacją"), AdvPanel2);
    QPalette grey = Label1->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    Label1->setPalette(grey);
    // Both lines must fit the 41-pixel toolbar.
    cbxWithGrantOption->setFixedHeight(19);
    Label1->setFixedHeight(15);
    options->addWidget(cbxWithGrantOption);
    options->addWidget(Label1);
    AdvPanel1 = MakeToolbar(this, {AdvGlowButton1, AdvGlowButton2, AdvGlowButton3, Shape1, AdvGlowButton4,
                                   cbxDlaWTabel, Shape2, AdvGlowButton5, AdvGlowButton6, AdvGlowButton7, Shape3,
                                   AdvPanel2});
    for (QCheckBox *box : {cbxDlaWTabel, cbxWithGrantOption})
        connect(box, &QCheckBox::clicked, this, [this] { SG2->setFocus(); });
}

void TForm_Uprawnienia::BuildGrids()
{
    AdvSplitter1 = new QSplitter(Qt::Horizontal, this);
    SG1 = new TAdvStringGrid(1, this);
    SG1->SetCell(0, 0, QStringLiteral("User Name"));
    SG1->horizontalHeader()->setStretchLastSection(true);
    SG2 = new TAdvStringGrid(MatrixColumnCount + 1, this);
    SG2->ShowFocused(false);
    const char *headers[] = {"Tabela", "Select", "Insert", "Update", "Delete", "References", "Execute/Usage"};
    const int widths[] = {159, 80, 80, 80, 80, 80, 96};
    for (int col = 0; col <= MatrixColumnCount; ++col) {
        SG2->SetCell(col, 0, QString::fromLatin1(headers[col]));
        SG2->SetColWidth(col, widths[col]);
    }
    edtFiltrKont = new TFilterEdit(QStringLiteral("Filtr kont, ról i obiektów (Ctrl+F)"), this);
    edtFiltrKont->setAccessibleName(QStringLiteral("Filtr listy odbiorców: kont, ról, PUBLIC i obiektów"));
    edtFiltrObiektow = new TFilterEdit(QStringLiteral("Filtr tabel i obiektów (Ctrl+F)"), this);
    edtFiltrObiektow->setAccessibleName(QStringLiteral("Filtr tabel i obiektów"));
    lblBezOdbiorcy = new QLabel(QStringLiteral("Filtr listy odbiorców nie pokazuje nikogo: nie ma czyich "
                                               "uprawnień pokazać ani zmienić. Wyczyść filtr (Escape), aby wybrać "
                                               "konto, rolę albo obiekt."),
                                this);
    lblBezOdbiorcy->setObjectName(QStringLiteral("lblBezOdbiorcy"));
    lblBezOdbiorcy->setWordWrap(true);
    lblBezOdbiorcy->setContentsMargins(4, 2, 4, 2);
    lblBezOdbiorcy->hide();
    lblPublic = new QLabel(QStringLiteral("PUBLIC to wszyscy: każda zmiana jego uprawnień dotyczy każdego konta "
                                          "serwera, także tych założonych później."),
                           this);
    lblPublic->setObjectName(QStringLiteral("lblPublic"));
    lblPublic->setWordWrap(true);
    lblPublic->setContentsMargins(4, 2, 4, 2);
    lblPublic->setStyleSheet(QStringLiteral("color: #8a3c00"));
    lblPublic->hide();
    lblBezKontNieaktywnych = new QLabel(this);
    lblBezKontNieaktywnych->setObjectName(QStringLiteral("lblBezKontNieaktywnych"));
    lblBezKontNieaktywnych->setWordWrap(true);
    lblBezKontNieaktywnych->setContentsMargins(4, 2, 4, 2);
    lblBezKontNieaktywnych->hide();
    auto pane = [this](QWidget *filter, QWidget *grid, std::initializer_list<QWidget *> notes) {
        auto *widget = new QWidget(this);
        auto *box = new QVBoxLayout(widget);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(1);
        box->addWidget(filter);
        for (QWidget *note : notes)
            box->addWidget(note);
        box->addWidget(grid, 1);
        return widget;
    };
    MatrixSplitter = new QSplitter(Qt::Vertical, AdvSplitter1);
    MatrixSplitter->addWidget(pane(edtFiltrObiektow, SG2, {lblBezOdbiorcy, lblPublic}));
    MatrixSplitter->setChildrenCollapsible(false);
    AdvSplitter1->addWidget(pane(edtFiltrKont, SG1, {lblBezKontNieaktywnych}));
    AdvSplitter1->addWidget(MatrixSplitter);
    connect(edtFiltrKont, &QLineEdit::textChanged, this, [this] { Handle([this] { ApplyGranteeFilter(); }); });
    connect(edtFiltrObiektow, &QLineEdit::textChanged, this, [this] { Handle([this] { ApplyObjectFilter(); }); });
    AdvSplitter1->setSizes({177, 600});
    AdvSplitter1->setStretchFactor(1, 1);

    SG1->OnEnter = SG1->OnExit = [this] { SGX_OnEnterExit(SG1); };
    SG2->OnEnter = SG2->OnExit = [this] { SGX_OnEnterExit(SG2); };
    SG1->OnSelectionChanged = [this](int, int row) { Handle([this, row] { SG1_OnSelectionChanged(row); }); };
    // The states are drawn from the records; the cell text only mirrors them.
    SG2->OnGetDisplText = [](int col, int row, QString &text) {
        if (col != 0 && row != 0)
            text.clear();
    };
    SG2->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) {
        SG2_OnDrawCell(col, row, rect, painter);
    };
    SG2->OnGetAccessibleText = [this](int col, int row, QString &text) { SG2_OnGetAccessibleText(col, row, text); };
    SG2->OnGetHint = [this](int col, int row, QString &hint) {
        if (row > 0)
            hint = col > 0 ? access.Hint(row, col, CellKeyword(row, col)) : ObjectHint(row);
    };
    SG1->OnGetCellStyle = [this](int, int row, QColor &colour, QFont &font) { SG1_OnGetCellStyle(row, colour, font); };
    SG1->OnGetHint = [this](int, int row, QString &hint) { hint = grantees.Hint(row, inactiveUnseen); };
    SG1->OnDrawCell = [this](int, int row, const QRect &rect, QPainter &painter) { SG1_OnDrawCell(row, rect, painter); };
    SG1->OnGetAccessibleText = [this](int, int row, QString &text) {
        // "procedura P_RAPORT": the kind the tag shows, in words.
        if (row > 0)
            text = GranteeSpoken(RowGrantee(row));
        const QString hint = grantees.Hint(row, inactiveUnseen);
        if (!hint.isEmpty())
            text += QStringLiteral(" (") + hint + ')';
    };
    SG1->setAccessibleName(QStringLiteral("Odbiorcy uprawnień: konta, role, PUBLIC i obiekty bazy"));
    SG2->setAccessibleName(
        QStringLiteral("Uprawnienia konta do tabel, widoków, procedur, funkcji, pakietów, sekwencji i wyjątków"));
    SG2->OnDblClickCell = [this](int row, int col) { Handle([=] { SG2_OnDblClickCell(row, col); }); };
    SG2->OnKeyPress = [this](QChar &key) { Handle([this, &key] { SG2_OnKeyPress(key); }); };
    // Right click or the menu key.
    SG2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popmenuSG2->popup(SG2->viewport()->mapToGlobal(at)); });
}

void TForm_Uprawnienia::BuildRolePanel()
{
    RolePanel = new TRolePanel(this, ImageListSG2, aNowaRola, aUsunRole);
    RolePanel->OnToggle = [this](int row) { Handle([this, row] { ToggleMembership(row); }); };
    MatrixSplitter->addWidget(RolePanel);
    MatrixSplitter->setSizes({390, 130});
    MatrixSplitter->setStretchFactor(0, 1);
    popmenuSG1 = new QMenu(this);
    popmenuSG1->addAction(aNowaRola);
    popmenuSG1->addAction(aUsunRole);
    popmenuSG1->addAction(aOdbierzWszystko);
    popmenuSG1->addAction(aMapowania);
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aRaport);
    popmenuSG1->addAction(aOdswiez);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popmenuSG1->popup(SG1->viewport()->mapToGlobal(at)); });
}

// --- Showing and closing ---

void TForm_Uprawnienia::FormShow()
{
    session.IBDatabase1.SetParams(Form1->LoginParams());
    UpdateCaption();
    // Every opening starts with the whole lists: a filter left from the last
    // time would hide the account the window was opened for.
    edtFiltrKont->clear();
    edtFiltrObiektow->clear();
    // Until a database is open, the main window's accounts.
    ShowAccounts(Form1->AccountList);
    inactiveUnseen = false;
    accountsWhole = true;
    lblBezKontNieaktywnych->hide();
    SG1->SetRow(Form1->SG1->Row());
    // Never the header's text: row 0 is no grantee.
    selected = RowGrantee(SG1->Row());
    SG1->setFocus();
    // While the window is hidden, moving the focus sends no events to the grids.
    SGX_OnEnterExit(SG1);
    SGX_OnEnterExit(SG2);
    UpdatePrivilegeActions();
    if (!startDatabase.isEmpty()) {
        // Asked for a database: opened once the window shows.
        const QString target = startDatabase;
        startDatabase.clear();
        QTimer::singleShot(0, this, [this, target] { Handle([this, target] { ChooseKnownDatabase(target); }); });
    }
}

void TForm_Uprawnienia::closeEvent(QCloseEvent *event)
{
    RunHandler([this] { FormClose(); }, [this](const Exception &e) { DropIfConnectionLost(e); });
    // Cancel in the question, or a failure on a live connection, keeps the
    // connection and its pending statements: closing now would strand them.
    // A lost connection has been dropped, so the closing completes.
    if (session.Connected()) {
        event->ignore();
        return;
    }
    TForm::closeEvent(event);
}

void TForm_Uprawnienia::keyPressEvent(QKeyEvent *event)
{
    // The window closes only through its close box, never by Esc.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    TForm::keyPressEvent(event);
}

void TForm_Uprawnienia::FormClose()
{
    if (session.Connected())
        DisconnectDatabase();
}

void TForm_Uprawnienia::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Uprawnienia  -  [") + databaseFile + QStringLiteral("]"));
}

void TForm_Uprawnienia::UpdatePrivilegeActions()
{
    const bool connected = session.Connected();
    const bool pending = session.ChangesPending();
    const bool grantee = connected && GranteeShown();
    aWyborDB->setEnabled(!connected);
    aPolacz->setEnabled(!connected && !databaseFile.isEmpty());
    aRozlacz->setEnabled(connected);
    aWykonaj->setEnabled(grantee);
    for (QAction *action : {aGranAll, aGranAllWGO, aRevokeAll})
        action->setEnabled(grantee);
    aZatwierdz->setEnabled(connected && pending);
    aOdrzuc->setEnabled(connected && pending);
    aCofnij->setEnabled(connected && !session.UndoSteps().empty());
    aOdswiez->setEnabled(connected);
    aNowaRola->setEnabled(connected);
    aUsunRole->setEnabled(grantee && selected.Kind == TGranteeKind::Role);
    cbxDlaWTabel->setEnabled(aWykonaj->isEnabled());
    cbxWithGrantOption->setEnabled(aWykonaj->isEnabled() && TakesGrantOption(selected));
    aKopiujSQL->setEnabled(grantee);
    aKolumny->setEnabled(grantee);
    aOdbierzWszystko->setEnabled(grantee && RevokesEverything(selected));
    // Firebird 3 gives code no grant option.
    aGranAllWGO->setEnabled(grantee && TakesGrantOption(selected));
    lblPublic->setVisible(grantee && selected.Kind == TGranteeKind::Public);
    aRaport->setEnabled(connected);
    aDostep->setEnabled(connected);
    aMapowania->setEnabled(connected);
    UpdatePendingHints();
    UpdateRoleControls();
}

void TForm_Uprawnienia::UpdatePendingHints()
{
    // The commit and roll-back buttons tell what they are about to act on.
    const QString hint = FirstLines(session.PendingStatements(), 20).join('\n');
    SetActionHint(aZatwierdz, hint);
    SetActionHint(aOdrzuc, hint);
}

void TForm_Uprawnienia::UpdateRoleControls()
{
    RolePanel->ShowGrantee(session.Connected() && GranteeShown(), selected.Kind);
}

// --- Connection and transaction ---

void TForm_Uprawnienia::ChooseKnownDatabase(const QString &target)
{
    if (session.Connected() || target.isEmpty())
        return;
    databaseFile = target;
    session.IBDatabase1.DatabaseName = QStringLiteral("localhost:") + databaseFile;
    UpdateCaption();
    ConnectDatabase();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aWyborDBExecute()
{
    QFileDialog *dialog = OpenDialog();
    if (!databaseFile.isEmpty())
        dialog->selectFile(databaseFile);
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        databaseFile = dialog->selectedFiles().first();
        session.IBDatabase1.DatabaseName = QStringLiteral("localhost:") + databaseFile;
        UpdateCaption();
        ConnectDatabase();
    }
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aPolaczExecute()
{
    ConnectDatabase();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aRozlaczExecute()
{
    DisconnectDatabase();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::ConnectDatabase()
{
    try {
        TBusyCursor busy;
        session.Open();
        // Known from now on: the next time it is one choice away.
        TKnownDatabases::Remember(databaseFile);
        ReadDatabase(true);
    } catch (const Exception &e) {
        DropIfConnectionLost(e);
        ShowErrorReport(QStringLiteral("UU.PDB.169"), e.Message);
    }
}

void TForm_Uprawnienia::ReadDatabase(bool endLimbo)
{
    try {
        LoadAccounts();
        LoadTables();
        LoadGrantees();
        LoadPrivileges();
    } catch (const EIBError &e) {
        if (!e.Holds(isc_rec_in_limbo) || !session.Connected())
            throw;
        const int64_t id = e.NumberOf(isc_rec_in_limbo);
        if (endLimbo) {
            // Kandrell's own clean-up ends by its rule, as at login; another's is named and left.
            const std::vector<TLimboFinding> found = TLimboTransactions::Resolve(databaseFile, Form1->LoginParams());
            Form1->ShowLimboReport(TLimboTransactions::Report(found));
            if (std::any_of(found.begin(), found.end(), [](const TLimboFinding &f) { return f.Committed || f.RolledBack; })) {
                // Read again once, in a new transaction: the old one still sees the limbo.
                if (session.IBTransaction1.InTransaction() && !session.ChangesPending())
                    session.Rollback();
                ReadDatabase(false);
                return;
            }
        }
        EIBError plain(LimboReadText(id, e.Message), e.SQLCode);
        plain.Codes = e.Codes;
        throw plain;
    }
}

void TForm_Uprawnienia::DisconnectDatabase()
{
    if (AskCommit() == QMessageBox::Cancel)
        return;
    {
        TBusyCursor busy;
        session.Close();
    }
    ClearPrivilegeGrid();
}

QMessageBox::StandardButton TForm_Uprawnienia::AskCommit()
{
    if (!session.ChangesPending())
        return QMessageBox::NoButton;
    const auto answer = AskQuestion(this, QStringLiteral("Czy zatwierdzić transakcje?"), QStringLiteral("Transakcje"),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        CommitChanges();
    else if (answer == QMessageBox::No)
        RollbackChanges();
    return answer;
}

void TForm_Uprawnienia::CommitChanges()
{
    TBusyCursor busy;
    session.Commit();
}

void TForm_Uprawnienia::RollbackChanges()
{
    TBusyCursor busy;
    session.Rollback();
}

void TForm_Uprawnienia::aZatwierdzExecute()
{
    CommitChanges();
    try {
        // Others' accounts, objects, roles and grantees, committed meanwhile, show too.
        ReloadAll();
    } catch (const EIBError &e) {
        // The changes are in the database whatever the reload met: said first.
        EIBError told(ReloadAfterCommitText(e.Message), e.SQLCode);
        told.ConnectionLost = e.ConnectionLost;
        throw told;
    }
}

void TForm_Uprawnienia::aOdrzucExecute()
{
    RollbackChanges();
    // A role made, dropped or emptied by the rolled-back changes comes and goes
    // with them; accounts and objects made meanwhile appear.
    ReloadAll();
}

void TForm_Uprawnienia::aOdswiezExecute()
{
    if (!session.Connected())
        return;
    // Another tool may have made or dropped accounts since the main window
    // read its list: asked to read again, it reads that list again too.
    if (takenAccounts)
        Form1->LoadUserList();
    ReloadAll();
}

void TForm_Uprawnienia::ReloadAll()
{
    // A copy: the account rows read again move the selection.
    const TGrantee keep = selected;
    const int current = SG2->Row();
    const TMatrixObject object = current >= 1 ? matrix.Object(current) : TMatrixObject{};
    // The accounts again: read where the main window's list cannot serve
    // (made, dropped, blocked or activated meanwhile), else taken from it.
    LoadAccounts();
    LoadTables();
    int row = 0;
    for (int r = 1; r <= matrix.RowCount() && row == 0; ++r)
        if (matrix.Object(r) == object)
            row = r;
    if (row > 0)
        SG2->SetRow(row);
    ReloadGrantees(keep);
}

void TForm_Uprawnienia::aCofnijExecute()
{
    if (!session.Connected() || session.UndoSteps().empty())
        return;
    {
        TBusyCursor busy;
        session.Undo();
    }
    // A role made or dropped in the step comes and goes with it.
    ReloadGrantees(selected);
}

// --- The grantees ---

TGrantee TForm_Uprawnienia::RowGrantee(int row) const
{
    // An account's row is the name it shows.
    TGrantee grantee = grantees.Grantee(row);
    if (grantee.Kind == TGranteeKind::Account && row >= 1 && row < SG1->RowCount())
        grantee.Name = SG1->Cells(0, row);
    return grantee;
}

bool TForm_Uprawnienia::GranteeShown() const
{
    const int row = SG1->Row();
    return !selected.Name.isEmpty() && row >= 1 && SG1->RowShown(row);
}

void TForm_Uprawnienia::SG1_OnSelectionChanged(int row)
{
    selected = SG1->RowShown(row) ? RowGrantee(row) : TGrantee{};
    if (session.Connected() && !accountRowsChanging)
        LoadPrivileges();
    // "Usuń rolę" and the role list follow the kind of the row.
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::LoadGrantees()
{
    granteeNames = session.ReadGranteeNames();
    databaseRoles = session.ReadRoles();
    grantees.SetExtra(ExtraGrantees(databaseRoles, granteeNames, AccountNames(), accountsWhole,
                                    session.ReadCodeGrantees(), true));
    FillGranteeGrid();
}

void TForm_Uprawnienia::FillGranteeGrid()
{
    {
        TAdvStringGrid::TUpdate update(SG1);
        // Drawn from the list: thousands of account names are not copied into cells.
        SG1->ShowSource(grantees.Count(), [this](int, int row) { return grantees.Name(row); });
    }
    GranteeRowsChanged();
}

void TForm_Uprawnienia::ReloadGrantees(TGrantee keep)
{
    {
        TAdvStringGrid::TUpdate update(SG1);
        grantees.ClearExtra();
        LoadGrantees();
    }
    // None was selected (the filter shows no one): the filter stays as set.
    if (keep.Name.isEmpty()) {
        UpdatePrivilegeActions();
        return;
    }
    int row = grantees.Find(keep);
    if (row == 0) // gone with an undo or a drop: the first account
        row = std::min(1, SG1->RowCount() - 1);
    // A grantee the filter hides could not be selected: the matrix would
    // show one grantee while the statements named another.
    if (!SG1->RowShown(row))
        edtFiltrKont->clear();
    if (SG1->Row() != row) {
        SG1->SetRow(row); // its selection handler loads the grantee
    } else {
        selected = RowGrantee(row);
        LoadPrivileges();
    }
    UpdatePrivilegeActions();
}

QStringList TForm_Uprawnienia::AccountNames() const
{
    return grantees.AccountNames();
}

void TForm_Uprawnienia::ShowAccounts(const std::vector<TAccount> &list)
{
    grantees.ShowAccounts(list);
    FillGranteeGrid();
}

bool TForm_Uprawnienia::MainListServes()
{
    // The main window reads every account of the server's security database
    // through its account database and reads them again after every change
    // it makes, and at F5 here. A reading that showed the login only its own
    // rows is not every account, whatever the source, and an empty list is a
    // failed reading: a server always has SYSDBA.
    if (Form1->AccountList.empty() || !Form1->Accounts->SeesWholeAccounts() ||
        !Form1->Accounts->PartialReading().isEmpty())
        return false;
    try {
        return session.UsesServerSecurity();
    } catch (const EIBError &e) {
        // Unanswered, the accounts are read here, which says why where it fails.
        if (e.ConnectionLost)
            throw;
        return false;
    }
}

void TForm_Uprawnienia::LoadAccounts()
{
    const TGrantee keep = selected;
    takenAccounts = MainListServes();
    if (takenAccounts) {
        // The main window's list is every account that can use this
        // database: taken as it is, nothing more is read.
        ShowAccounts(Form1->AccountList);
        accountsWhole = true;
        inactiveUnseen = false;
        lblBezKontNieaktywnych->setText(QString());
    } else {
        // Read here, through the window's own attachment, every account that
        // can use this database counts, inactive ones too, whatever security
        // database it uses and whatever the main window could read. A login
        // that sees only itself there leaves the main window's list where
        // that is every active account of the server's security database;
        // else no name can be told left over.
        std::vector<TAccount> own;
        QString why;
        bool ownSecurity = false;
        const bool whole = session.ReadAccounts(own, why, ownSecurity);
        // Judged by what the main window's last reading held, not by its source.
        const bool mainWhole = !ownSecurity && Form1->Accounts->PartialReading().isEmpty();
        ownAccounts = std::move(own);
        ShowAccounts(whole ? ownAccounts : Form1->AccountList);
        accountsWhole = whole || mainWhole;
        inactiveUnseen = !whole && mainWhole && !Form1->Accounts->SeesWholeAccounts();
        lblBezKontNieaktywnych->setText(
            !accountsWhole ? QStringLiteral("Nie widać stąd wszystkich kont: %1. Nazwa bez widocznego konta może "
                                            "należeć do konta, którego ten login nie widzi.")
                                 .arg(why)
            : inactiveUnseen ? QStringLiteral("Kont nieaktywnych tu nie widać: %1, a okno główne nie ma bazy kont. "
                                              "Nazwa bez konta może należeć do konta nieaktywnego.")
                                   .arg(why)
                             : QString());
    }
    lblBezKontNieaktywnych->setVisible(!accountsWhole || inactiveUnseen);
    // Both callers read the selected grantee's records once every row is
    // there: moving the selection here reads nothing.
    const QScopedValueRollback<bool> quiet(accountRowsChanging, true);
    int row = 0;
    if (keep.Kind == TGranteeKind::Account)
        row = grantees.Find(keep);
    SG1->SetRow(row > 0 ? row : std::clamp(SG1->Row(), 1, SG1->RowCount() - 1));
    selected = SG1->RowShown(SG1->Row()) ? RowGrantee(SG1->Row()) : TGrantee{};
}

void TForm_Uprawnienia::SG1_OnGetCellStyle(int row, QColor &colour, QFont &font)
{
    switch (grantees.Look(row)) {
    case TGranteeList::TLook::Faded:
        colour = Qt::darkGray;
        font.setItalic(true);
        break;
    case TGranteeList::TLook::Role: colour = QColor(40, 40, 120); break;
    case TGranteeList::TLook::Code: colour = QColor(110, 60, 20); break;
    case TGranteeList::TLook::Inactive: colour = Qt::darkGray; break;
    case TGranteeList::TLook::Marked: font.setBold(true); break;
    case TGranteeList::TLook::Plain: break;
    }
}

void TForm_Uprawnienia::SG1_OnDrawCell(int row, const QRect &rect, QPainter &painter)
{
    // The kind's tag at the right end of its row: dark blue for a role, brown for code.
    const TGrantee grantee = RowGrantee(row);
    DrawTag(painter, rect, GranteeTag(grantee),
            grantee.Kind == TGranteeKind::Role ? QColor(40, 40, 120)
            : grantee.Gone                     ? QColor(150, 150, 150)
                                               : QColor(130, 70, 20),
            grantee.Kind == TGranteeKind::Role);
}

void TForm_Uprawnienia::SGX_OnEnterExit(TAdvStringGrid *grid)
{
    if (focusWidget() == grid)
        lastGrid = grid;
    // The window's focus widget, not the application's: a message box or a
    // popup deactivating the window does not take the keyboard off the grid.
    grid->ShowFocused(focusWidget() == grid);
}

// --- The matrix ---

void TForm_Uprawnienia::LoadTables()
{
    TBusyCursor busy;
    matrix.SetObjects(session.ReadObjects());
    TAdvStringGrid::TUpdate update(SG2);
    // The matrix draws from the objects and the records read for them: tens
    // of thousands of objects are neither copied into cells nor cleared.
    if (matrix.RowCount() > 0)
        SG2->ShowSource(matrix.RowCount(), [this](int col, int row) { return MatrixText(col, row); });
    else
        SG2->SetRowCount(1);
    ObjectRowsChanged();
}

void TForm_Uprawnienia::LoadPrivileges()
{
    TBusyCursor busy;
    TAdvStringGrid::TUpdate update(SG2);
    try {
        std::vector<TPrivilegeRecord> records = access.TakeRecords();
        session.ReadRecords(selected.Name, records);
        access.Load(matrix, selected.Name, Form1->LoginUser, std::move(records), selected.Type());
    } catch (...) {
        // A failed reload leaves no state that the server did not just
        // confirm: neither in the grid nor in the records behind the hints,
        // the faint balls and the script.
        ClearStates();
        throw;
    }
    // The cells show the records' states as they are now.
    SG2->SourceChanged();
    // A role's own records hold no memberships: Firebird 3 gives roles to accounts only.
    RolePanel->ShowMemberships(!TakesRoles(selected) || access.Account().isEmpty()
                                   ? std::vector<TRoleMembership>{}
                                   : RoleMemberships(databaseRoles, access.OwnMemberships()),
                               Form1->LoginUser);
}

QString TForm_Uprawnienia::MatrixText(int col, int row) const
{
    return col == 0 ? matrix.Object(row).Name : access.Cell(row, col).State;
}

void TForm_Uprawnienia::ClearStates()
{
    access.Clear();
    SG2->SourceChanged();
    RolePanel->ShowMemberships({}, Form1->LoginUser);
}

void TForm_Uprawnienia::ClearPrivilegeGrid()
{
    TAdvStringGrid::TUpdate update(SG2);
    SG2->SetRowCount(2);
    SG2->ClearNormalCells();
    matrix.Clear();
    access.Clear();
    databaseRoles.clear();
    granteeNames.clear();
    // Names without an account and the code belong to the database just left.
    grantees.ClearExtra();
    FillGranteeGrid();
    ObjectRowsChanged();
    if (selected.Kind != TGranteeKind::Account)
        selected = {};
    RolePanel->ShowMemberships({}, Form1->LoginUser);
}

void TForm_Uprawnienia::SG2_OnGetAccessibleText(int col, int row, QString &text)
{
    // The pictures say it on screen; a screen reader gets it in words.
    if (row == 0)
        return;
    text = col == 0 ? ObjectHint(row) : access.Text(row, col, CellKeyword(row, col));
}

QString TForm_Uprawnienia::CellKeyword(int row, int col) const
{
    return access.Keyword(row, col, SG2->Cells(col, 0));
}

QString TForm_Uprawnienia::ObjectHint(int row) const
{
    const TMatrixObject &object = matrix.Object(row);
    if (object.Name.isEmpty())
        return QString();
    return object.KindWord() + ' ' + object.Name;
}

void TForm_Uprawnienia::SG2_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter)
{
    if (row == 0)
        return;
    const TMatrixObject &object = matrix.Object(row);
    if (col == 0) {
        // Tables are the plain rows; every other kind has a short tag at the right.
        static const char *const tags[] = {"", "widok", "proc", "fun", "pakiet", "sekw", "wyjątek"};
        DrawTag(painter, rect, QString::fromUtf8(tags[static_cast<int>(object.Kind)]),
                object.IsRelation() ? QColor(90, 110, 90) : QColor(130, 70, 20));
    } else if (!object.Takes(col)) {
        // A privilege this kind of object does not take: a plain grey cell.
        painter.fillRect(rect.adjusted(1, 1, -1, -1), QColor(236, 236, 236));
    } else {
        // Reached through PUBLIC or a role only: a faint ball.
        const TCellLook look = access.Look(row, col);
        DrawState(painter, rect, ImageListSG2, CellState(access.Cell(row, col).State),
                  look == TCellLook::HeldOnColumns        ? TStateMark::Columns
                  : look == TCellLook::Inherited          ? TStateMark::Faint
                  : look == TCellLook::InheritedOnColumns ? TStateMark::FaintColumns
                                                          : TStateMark::None);
    }
}

// --- Acts: the rules give the statements, the session runs them ---

void TForm_Uprawnienia::RunChange(const QString &tag, const std::vector<QStringList> &groups, QStringList *refusals)
{
    {
        // Busy for the whole run; a refusal's report shows the ordinary cursor.
        TBusyCursor busy;
        session.RunChange(groups, [this, &tag, refusals](const Exception &e) {
            // A lost attachment has taken everything pending with it.
            if (!session.Connected())
                ClearPrivilegeGrid();
            else if (refusals) {
                if (!refusals->contains(e.Message))
                    *refusals << e.Message;
                return;
            }
            ShowErrorReport(tag, ReportedText(e));
        });
    }
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::ReloadAfterChange()
{
    // After a lost connection there is nothing to reload and it was reported once already.
    if (session.Connected())
        LoadPrivileges();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aWykonajExecute()
{
    popmenuWykonaj->popup(AdvGlowButton4->mapToGlobal(QPoint(0, AdvGlowButton4->height())));
}

void TForm_Uprawnienia::RunRowAct(TAccountAccess::TRowAct act, bool allRows)
{
    if (!session.Connected() || !GranteeShown())
        return;
    std::vector<QStringList> groups;
    if (allRows) {
        // The bulk run covers tables and views: a procedure, sequence and
        // the like is granted on its own row. With a filter on, only the
        // rows shown. A refused row does not stop the next.
        for (int row = 1; row < SG2->RowCount(); ++row)
            if (matrix.Object(row).IsRelation() && SG2->RowShown(row))
                groups.push_back(access.RowStatements(row, act));
    } else if (SG2->Row() >= 1 && SG2->RowShown(SG2->Row())) {
        groups.push_back(access.RowStatements(SG2->Row(), act));
    }
    RunChange(QStringLiteral("UU.W.419"), groups);
    ReloadAfterChange();
}

void TForm_Uprawnienia::TogglePrivilege(int col, int row)
{
    if (!session.Connected() || !GranteeShown() || row <= 0 || col < 0)
        return;
    RunChange(QStringLiteral("UU.W.419"), {access.ToggleStatements(row, col, cbxWithGrantOption->isChecked())});
    ReloadAfterChange();
}

void TForm_Uprawnienia::SG2_OnDblClickCell(int row, int col)
{
    TogglePrivilege(col, row);
}

void TForm_Uprawnienia::SG2_OnKeyPress(QChar &key)
{
    if (key != QLatin1Char(' ') || !session.Connected() || !GranteeShown())
        return;
    key = QChar();
    TogglePrivilege(SG2->Col(), SG2->Row());
}

void TForm_Uprawnienia::ToggleMembership(int row)
{
    const std::vector<TRoleMembership> &memberships = RolePanel->Memberships();
    if (!session.Connected() || !GranteeShown() || !TakesRoles(selected) || row < 1 ||
        row > static_cast<int>(memberships.size()))
        return;
    const TRoleMembership membership = memberships[static_cast<size_t>(row - 1)];
    // A name without an account keeps what it holds until revoked; nothing new is given to it.
    if (membership.Grants.empty() && selected.Kind == TGranteeKind::Leftover)
        return;
    RunChange(QStringLiteral("UU.R.61"), {MembershipToggle(membership, selected.Name, Form1->LoginUser,
                                                            cbxWithGrantOption->isChecked())});
    ReloadAfterChange();
    RolePanel->SG3->SetRow(std::min(row, RolePanel->SG3->RowCount() - 1));
}

void TForm_Uprawnienia::aOdbierzWszystkoExecute()
{
    if (!session.Connected() || !GranteeShown() || !RevokesEverything(selected))
        return;
    Acts->RevokeEverything(selected, Form1->LoginUser, takenAccounts);
    if (session.Connected())
        ReloadGrantees(selected);
}

void TForm_Uprawnienia::aNowaRolaExecute()
{
    if (!session.Connected())
        return;
    const QString name = Acts->NewRole(databaseRoles, AccountNames());
    // The new role is selected, ready for its privileges.
    if (!name.isEmpty() && session.Connected())
        ReloadGrantees({name, TGranteeKind::Role});
}

void TForm_Uprawnienia::aUsunRoleExecute()
{
    if (!session.Connected() || !GranteeShown() || selected.Kind != TGranteeKind::Role)
        return;
    if (Acts->DropRole(selected.Name) && session.Connected())
        ReloadGrantees(selected);
}

QStringList TForm_Uprawnienia::PrivilegeScript(QStringList *unwritten) const
{
    // The grantee whose records were read, which after a failed reload is none.
    return GrantScript(access.Account(), Form1->LoginUser, matrix.Tables(), access.OwnRecords(), access.GranteeType(),
                       unwritten);
}

void TForm_Uprawnienia::aKopiujSQLExecute()
{
    if (!session.Connected() || !GranteeShown())
        return;
    QStringList unwritten;
    QStringList script = PrivilegeScript(&unwritten);
    for (const QString &record : unwritten)
        script << QStringLiteral("-- nie do odtworzenia skryptem: ") + record;
    QGuiApplication::clipboard()->setText(script.isEmpty() ? QString() : script.join('\n') + '\n');
    if (!unwritten.isEmpty())
        TReportExport::ShowUnwritten(this, unwritten);
}

void TForm_Uprawnienia::aKolumnyExecute()
{
    const int row = SG2->Row();
    if (!session.Connected() || !GranteeShown() || row < 1 || !SG2->RowShown(row) || !matrix.Object(row).IsRelation())
        return;
    const TMatrixObject table = matrix.Object(row);
    const QStringList columns = session.ReadColumns(table.Name);
    TColumnsView view(this, ImageListSG2);
    view.GrantOptionAllowed = TakesGrantOption(selected);
    view.cbxWithGrantOption->setChecked(cbxWithGrantOption->isChecked());
    // The records the matrix was just drawn from, read again after each change.
    view.OnLoad = [this, table, columns] {
        TColumnAccess shown;
        shown.Load(table, columns, access.Account(), access.GranteeType(), Form1->LoginUser, access.OwnRecords());
        return shown;
    };
    view.OnToggle = [this, &view](int r, int c, bool withGrantOption) {
        RunChange(QStringLiteral("UU.W.419"), {view.Columns.ToggleStatements(r, c, withGrantOption)});
        ReloadAfterChange();
    };
    view.OnUndo = [this] { aCofnijExecute(); };
    view.OnPending = [this] { return session.PendingStatements(); };
    view.exec();
    ReloadAfterChange();
}

void TForm_Uprawnienia::aRaportExecute()
{
    if (!session.Connected())
        return;
    Report->Run(databaseFile, [this] {
        CommitChanges();
        LoadPrivileges();
        UpdatePrivilegeActions();
    });
}

void TForm_Uprawnienia::aDostepExecute()
{
    const int row = SG2->Row();
    if (!session.Connected() || row < 1 || !SG2->RowShown(row) || matrix.Object(row).Name.isEmpty())
        return;
    const TMatrixObject object = matrix.Object(row);
    TForm_Dostep view(this, ImageListSG2, object.IsRelation() ? PrivilegeColumnCount : 1);
    view.OnLoad = [this, object] {
        try {
            TBusyCursor busy;
            TObjectAudit audit = session.ReadAudit(object, Form1->LoginUser, AccountNames(), accountsWhole);
            QStringList inactive;
            for (const TAccount &account : Accounts())
                if (!account.Active)
                    inactive << account.UserName;
            audit.SetInactiveAccounts(inactive);
            return audit;
        } catch (const Exception &e) {
            DropIfConnectionLost(e);
            throw;
        }
    };
    view.OnToggle = [this](const TObjectAudit &audit, int auditRow, int col) { ToggleAudit(audit, auditRow, col); };
    view.exec();
    // Back at the same grantee and row, with what the view changed.
    ReloadAfterChange();
}

void TForm_Uprawnienia::ToggleAudit(const TObjectAudit &audit, int auditRow, int col)
{
    if (!session.Connected() || auditRow < 0 || auditRow >= static_cast<int>(audit.Rows().size()))
        return;
    const TAuditRow &row = audit.Rows()[static_cast<size_t>(auditRow)];
    // A procedure's or view's row, and those under it, say who reaches the
    // object that way; they are changed where they are granted.
    if (row.Kind != TAuditRow::TKind::Grantee)
        return;
    RunChange(QStringLiteral("UU.W.419"), {row.Access.ToggleStatements(1, col, cbxWithGrantOption->isChecked())});
}

// --- Filters ---

void TForm_Uprawnienia::aSzukajExecute()
{
    TFilterEdit *filter = lastGrid == SG1 || focusWidget() == edtFiltrKont ? edtFiltrKont : edtFiltrObiektow;
    filter->setFocus(Qt::ShortcutFocusReason);
    filter->selectAll();
}

void TForm_Uprawnienia::GranteeRowsChanged()
{
    // The names the rows show, asked for only once a filter text needs them.
    granteeFilter.SetNames(SG1->RowCount() - 1, [this](int index) { return grantees.Name(index + 1); });
    ApplyGranteeFilter();
}

void TForm_Uprawnienia::ObjectRowsChanged()
{
    objectFilter.SetNames(matrix.RowCount(), [this](int index) { return matrix.Object(index + 1).Name; });
    ApplyObjectFilter();
}

namespace {

void ShowFiltered(TAdvStringGrid *grid, const TNameFilter &filter)
{
    grid->ShowRows([&filter](int row) { return row > filter.Count() || filter.Shows(row - 1); });
}

} // namespace

void TForm_Uprawnienia::ApplyGranteeFilter()
{
    granteeFilter.SetText(edtFiltrKont->text());
    // The selection moves only when its row is no longer shown; then the
    // first shown grantee is loaded. With none shown, none is selected.
    ShowFiltered(SG1, granteeFilter);
    const bool none = SG1->Row() < 1;
    lblBezOdbiorcy->setVisible(none);
    if (none && !selected.Name.isEmpty())
        ShowNoGrantee();
}

void TForm_Uprawnienia::ShowNoGrantee()
{
    selected = {};
    ClearStates();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::ApplyObjectFilter()
{
    objectFilter.SetText(edtFiltrObiektow->text());
    ShowFiltered(SG2, objectFilter);
    const bool narrowed = objectFilter.Active();
    cbxDlaWTabel->setText(narrowed ? QStringLiteral("Dla pokazanych tabel") : QStringLiteral("Dla wszystkich tabel"));
}
