#include "privileges/Unit_Uprawnienia.h"
#include "privileges/KnownDatabases.h"
#include "privileges/PrivilegeRules.h"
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
#include <QTimer>
#include <QVBoxLayout>

TForm_Uprawnienia *Form_Uprawnienia = nullptr;

namespace {

const QColor SkyBlue(166, 202, 240);
const QColor Silver(192, 192, 192);


} // namespace

TForm_Uprawnienia::TForm_Uprawnienia(QWidget *owner)
    : TForm(owner), IBTransaction1(&IBDatabase1), IBTransactionRaport(&IBDatabase1), sqlTabele(&IBDatabase1, &IBTransaction1),
      sqlUprawnienia(&IBDatabase1, &IBTransaction1), sqlQuery1(&IBDatabase1, &IBTransaction1),
      sqlGrantees(&IBDatabase1, &IBTransaction1), sqlRole(&IBDatabase1, &IBTransaction1),
      sqlRoleCounts(&IBDatabase1, &IBTransaction1), sqlRaport(&IBDatabase1, &IBTransactionRaport),
      sqlDostep(&IBDatabase1, &IBTransaction1), sqlCzlonkowie(&IBDatabase1, &IBTransaction1),
      sqlWlasciciel(&IBDatabase1, &IBTransaction1), sqlDrogi(&IBDatabase1, &IBTransaction1),
      ImageListSG2(MakeImageListSG2())
{
    setWindowTitle(QStringLiteral("Uprawnienia"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(784, 561);

    // Tables and views by name, then the database's own procedures,
    // functions, packages, sequences and exceptions, each kind by name; the
    // letter says the kind. Packaged routines are granted through their package.
    sqlTabele.SQL = QStringList{
        QStringLiteral("select TABELA, RODZAJ from ("),
        QStringLiteral("  select RDB$RELATION_NAME as TABELA, iif(RDB$VIEW_BLR is null, 'T', 'V') as RODZAJ, 0 as GRUPA"),
        QStringLiteral("  from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0"),
        QStringLiteral("  union all select RDB$PROCEDURE_NAME, 'P', 1 from RDB$PROCEDURES"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$FUNCTION_NAME, 'F', 2 from RDB$FUNCTIONS"),
        QStringLiteral("  where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"),
        QStringLiteral("  union all select RDB$PACKAGE_NAME, 'K', 3 from RDB$PACKAGES where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$GENERATOR_NAME, 'S', 4 from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral("  union all select RDB$EXCEPTION_NAME, 'E', 5 from RDB$EXCEPTIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
        QStringLiteral(") order by GRUPA, TABELA")};
    sqlUprawnienia.SQL = QStringList{
        QStringLiteral("select"), QStringLiteral("  RDB$RELATION_NAME as TABELA,"),
        QStringLiteral("  RDB$PRIVILEGE as UPRAW,"), QStringLiteral("  RDB$GRANT_OPTION as WART,"),
        // Who holds it, as what, granted by whom, on which column and kind of
        // object, and why the account has it: its own grant, PUBLIC's, or a
        // role's it holds.
        QStringLiteral("  RDB$USER as GRANTEE, RDB$USER_TYPE as TYP, RDB$GRANTOR as NADAL,"),
        QStringLiteral("  RDB$FIELD_NAME as POLE, 'O' as ZRODLO, RDB$OBJECT_TYPE as OBIEKT"),
        QStringLiteral("from"), QStringLiteral("  RDB$USER_PRIVILEGES"), QStringLiteral("where"),
        // The database's own records, not the system's (one rule with the report).
        QStringLiteral("  RDB$USER = :UserName and ") + DatabaseRecordsCondition(QString()),
        QStringLiteral("union all"),
        QStringLiteral("select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, p.RDB$USER_TYPE,"),
        QStringLiteral("  p.RDB$GRANTOR, p.RDB$FIELD_NAME, 'P', p.RDB$OBJECT_TYPE"),
        QStringLiteral("from RDB$USER_PRIVILEGES p"),
        QStringLiteral("where p.RDB$USER = 'PUBLIC' and p.RDB$USER_TYPE = 8 and ") +
            DatabaseRecordsCondition(QStringLiteral("p")),
        // The privileges of the roles the account holds, and of those every
        // account holds because PUBLIC does: each counts when the account
        // connects with that role.
        QStringLiteral("union all"),
        QStringLiteral("select p.RDB$RELATION_NAME, p.RDB$PRIVILEGE, p.RDB$GRANT_OPTION, p.RDB$USER, p.RDB$USER_TYPE,"),
        QStringLiteral("  p.RDB$GRANTOR, p.RDB$FIELD_NAME, iif(m.RDB$USER = 'PUBLIC', 'Q', 'R'), p.RDB$OBJECT_TYPE"),
        QStringLiteral("from RDB$USER_PRIVILEGES m join RDB$USER_PRIVILEGES p"),
        QStringLiteral("  on p.RDB$USER = m.RDB$RELATION_NAME and p.RDB$USER_TYPE = 13"),
        QStringLiteral("where m.RDB$USER in (:UserName, 'PUBLIC') and m.RDB$USER_TYPE = 8 and m.RDB$PRIVILEGE = 'M'"),
        QStringLiteral("  and ") + DatabaseRecordsCondition(QStringLiteral("p")),
        QStringLiteral("order by"), QStringLiteral("  1")};
    // Names that hold privileges as users, to find those without an account.
    sqlGrantees.SQL = QStringList{
        QStringLiteral("select distinct RDB$USER from RDB$USER_PRIVILEGES where RDB$USER_TYPE = 8")};
    // Every role of the database, RDB$ADMIN included: any of them can be
    // given to an account.
    sqlRole.SQL = QStringList{QStringLiteral("select RDB$ROLE_NAME from RDB$ROLES order by 1")};
    sqlRole.TrimPadding = true;
    // What dropping a role takes with it: the accounts that hold it and its privileges.
    sqlRoleCounts.SQL = QStringList{
        QStringLiteral("select"),
        // PUBLIC is no account but everyone: said apart.
        QStringLiteral("  (select count(distinct RDB$USER) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$RELATION_NAME = :ROLA1 and RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8"),
        QStringLiteral("   and RDB$USER <> 'PUBLIC') as KONTA,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$RELATION_NAME = :ROLA1 and RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8"),
        QStringLiteral("   and RDB$USER = 'PUBLIC') as PUBLICZNA,"),
        QStringLiteral("  (select count(*) from RDB$USER_PRIVILEGES"),
        QStringLiteral("   where RDB$USER = :ROLA2 and RDB$USER_TYPE = 13) as UPRAWNIENIA"),
        QStringLiteral("from RDB$DATABASE")};

    // Every record of a user, role or PUBLIC grantee, on every kind of
    // object; whether a relation is a view, for the report's object kind.
    sqlRaport.SQL = QStringList{
        QStringLiteral("select p.RDB$USER, p.RDB$USER_TYPE, p.RDB$RELATION_NAME, p.RDB$OBJECT_TYPE,"),
        QStringLiteral("  iif(r.RDB$VIEW_BLR is null, 0, 1), p.RDB$PRIVILEGE, p.RDB$FIELD_NAME, p.RDB$GRANT_OPTION,"),
        QStringLiteral("  p.RDB$GRANTOR"),
        QStringLiteral("from RDB$USER_PRIVILEGES p"),
        QStringLiteral("left join RDB$RELATIONS r on p.RDB$OBJECT_TYPE = 0 and r.RDB$RELATION_NAME = p.RDB$RELATION_NAME"),
        // The database's own records, not the system's (one rule with the matrix).
        QStringLiteral("where p.RDB$USER_TYPE in (8, 13) and ") + DatabaseRecordsCondition(QStringLiteral("p")),
        QStringLiteral("order by p.RDB$USER_TYPE, p.RDB$USER, p.RDB$OBJECT_TYPE, p.RDB$RELATION_NAME,"),
        QStringLiteral("  p.RDB$PRIVILEGE, p.RDB$FIELD_NAME, p.RDB$GRANTOR")};
    // Every user and role record on one object, and every role membership.
    sqlDostep.SQL = QStringList{
        QStringLiteral("select RDB$USER, RDB$USER_TYPE, RDB$PRIVILEGE, RDB$GRANT_OPTION, RDB$GRANTOR, RDB$FIELD_NAME"),
        QStringLiteral("from RDB$USER_PRIVILEGES"),
        QStringLiteral("where RDB$RELATION_NAME = :OBIEKT and RDB$OBJECT_TYPE = :TYP"),
        QStringLiteral("  and RDB$USER_TYPE in (8, 13, 1, 2, 5, 15, 18)"),
        QStringLiteral("  and RDB$GRANT_OPTION is not null")};
    sqlCzlonkowie.SQL = QStringList{QStringLiteral(
        "select RDB$USER, RDB$RELATION_NAME from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8")};
    sqlTabele.TrimPadding = sqlUprawnienia.TrimPadding = sqlGrantees.TrimPadding = true;
    // Another administrator's uncommitted change to the same privilege must
    // not freeze the window: the statement fails after this and is reported.
    IBTransaction1.LockTimeout = LockTimeoutSeconds;
    IBTransactionRaport.ReadOnly = true;

    auto action = [this](const QString &caption, int picture, void (TForm_Uprawnienia::*handler)(),
                         const QString &hint = QString()) {
        return MakeAction(
            this, Form1->ImageList16, Form1->ImageList16NA, {caption, picture, hint, {}},
            [this, handler] { (this->*handler)(); }, [this](const Exception &e) { DropIfConnectionLost(e); });
    };
    aWyborDB = action(QStringLiteral("Wybór DB"), picDatabaseDrum, &TForm_Uprawnienia::aWyborDBExecute,
                      QStringLiteral("Wybór bazy danych"));
    aPolacz = action(QStringLiteral("Połącz"), picJoinedPlug, &TForm_Uprawnienia::aPolaczExecute);
    aRozlacz = action(QStringLiteral("Rozłącz"), picSeparatedPlug, &TForm_Uprawnienia::aRozlaczExecute);
    aWykonaj = action(QStringLiteral("Wykonaj"), picGreenTriangle, &TForm_Uprawnienia::aWykonajExecute);
    aGranAll = action(QStringLiteral("GRANT ALL ..."), picGreenBall, &TForm_Uprawnienia::aGranAllExecute);
    aGranAllWGO = action(QStringLiteral("GRANT ALL ... WITH GRANT OPTION"), picRedSquare,
                         &TForm_Uprawnienia::aGranAllWGOExecute);
    aRevokeAll = action(QStringLiteral("REVOKE ALL"), picRedCross, &TForm_Uprawnienia::aRevokeAllExecute);
    aZatwierdz = action(QStringLiteral("Zatwierdź"), picGreenTick, &TForm_Uprawnienia::aZatwierdzExecute);
    aOdrzuc = action(QStringLiteral("Odrzuć"), picGreyBlueCross, &TForm_Uprawnienia::aOdrzucExecute);

    aCofnij = action(QStringLiteral("Cofnij"), picUndo, &TForm_Uprawnienia::aCofnijExecute,
                     QStringLiteral("Cofnij ostatnią zmianę (Ctrl+Z)"));
    aCofnij->setShortcut(QKeySequence::Undo);
    aCofnij->setShortcutContext(Qt::WindowShortcut);
    addAction(aCofnij);
    aNowaRola = action(QStringLiteral("Nowa rola…"), picAdd, &TForm_Uprawnienia::aNowaRolaExecute);
    aSzukaj = action(QStringLiteral("Filtr"), picGlobe, &TForm_Uprawnienia::aSzukajExecute);
    aSzukaj->setShortcut(QKeySequence::Find);
    aSzukaj->setShortcutContext(Qt::WindowShortcut);
    addAction(aSzukaj);
    aRaport = action(QStringLiteral("Raport…"), picDatabaseDrum, &TForm_Uprawnienia::aRaportExecute,
                     QStringLiteral("Wszystkie uprawnienia bazy jako CSV albo skrypt SQL (Ctrl+R)"));
    aRaport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    aRaport->setShortcutContext(Qt::WindowShortcut);
    addAction(aRaport);
    aDostep = action(QStringLiteral("Kto ma dostęp…"), picGlobe, &TForm_Uprawnienia::aDostepExecute,
                     QStringLiteral("Wszyscy, którzy mają lub dostają uprawnienia do tego obiektu (F4)"));
    aDostep->setShortcut(QKeySequence(Qt::Key_F4));
    aDostep->setShortcutContext(Qt::WindowShortcut);
    addAction(aDostep);
    aUsunRole = action(QStringLiteral("Usuń rolę"), picRedCross, &TForm_Uprawnienia::aUsunRoleExecute);

    aKopiujSQL = action(QStringLiteral("Kopiuj uprawnienia jako SQL"), picGreenBall,
                        &TForm_Uprawnienia::aKopiujSQLExecute);
    aOdbierzWszystko = action(QStringLiteral("Odbierz wszystko"), picRedCross, &TForm_Uprawnienia::aOdbierzWszystkoExecute,
                              QStringLiteral("Nazwa bez konta: odbiera jej w tej bazie wszystkie uprawnienia i role, "
                                             "zanim konto o tej nazwie je przejmie"));

    popmenuWykonaj = new QMenu(this);
    popmenuWykonaj->addAction(aGranAll);
    popmenuWykonaj->addAction(aGranAllWGO);
    popmenuWykonaj->addSeparator();
    popmenuWykonaj->addAction(aRevokeAll);
    popmenuWykonaj->addSeparator();
    popmenuWykonaj->addAction(aOdbierzWszystko);
    popmenuSG2 = new QMenu(this);
    popmenuSG2->addAction(aKopiujSQL);
    popmenuSG2->addAction(aDostep);
    popmenuSG2->addAction(aRaport);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolbar();
    BuildGrids();
    BuildRolePanel();
    MatrixSplitter->addWidget(RolePanel);
    MatrixSplitter->setSizes({390, 130});
    MatrixSplitter->setStretchFactor(0, 1);
    layout->addWidget(AdvPanel1);
    layout->addWidget(AdvSplitter1, 1);
    UpdatePrivilegeActions();
}

TForm_Uprawnienia::~TForm_Uprawnienia()
{
    // The grids outlive this part of the window: destroyed while shown, the
    // dialog hides itself and the grids report losing the focus.
    SG1->DisconnectEvents();
    SG2->DisconnectEvents();
    SG3->DisconnectEvents();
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
    return ib && ib->Conflict ? ConflictText(e.Message, false) : e.Message;
}

bool TForm_Uprawnienia::DropIfConnectionLost(const Exception &e)
{
    const auto *ib = dynamic_cast<const EIBError *>(&e);
    if (!ib || !ib->ConnectionLost)
        return false;
    // The server has already discarded the uncommitted work of a lost
    // attachment: nothing is pending any more and nothing is left to close.
    IBDatabase1.Abandon();
    ClearPrivilegeGrid();
    ChangesPending = false;
    PendingStatements.clear();
    ForgetUndoSteps();
    UpdatePrivilegeActions();
    return true;
}

void TForm_Uprawnienia::BuildToolbar()
{
    AdvGlowButton1 = new TToolGlowButton(aWyborDB, this);
    // The arrow beside "Wybór DB": a known database in one choice.
    popmenuBazy = new QMenu(this);
    popmenuBazy->setObjectName(QStringLiteral("popmenuBazy"));
    connect(popmenuBazy, &QMenu::aboutToShow, this, [this] { Handle([this] { FillKnownDatabases(); }); });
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
        connect(box, &QCheckBox::clicked, this, [this] { Handle([this] { CheckBoxX_OnClick(); }); });
}

void TForm_Uprawnienia::BuildGrids()
{
    AdvSplitter1 = new QSplitter(Qt::Horizontal, this);
    SG1 = new TAdvStringGrid(1, this);
    SG1->SetCell(0, 0, QStringLiteral("User Name"));
    SG1->horizontalHeader()->setStretchLastSection(true);
    SG2 = new TAdvStringGrid(MatrixColumnCount + 1, this);
    SG2->SetSelectionColor(Silver);
    const char *headers[] = {"Tabela", "Select", "Insert", "Update", "Delete", "References", "Execute/Usage"};
    const int widths[] = {159, 80, 80, 80, 80, 80, 96};
    for (int col = 0; col <= MatrixColumnCount; ++col) {
        SG2->SetCell(col, 0, QString::fromLatin1(headers[col]));
        SG2->SetColWidth(col, widths[col]);
    }
    edtFiltrKont = new TFilterEdit(QStringLiteral("Filtr kont i ról (Ctrl+F)"), this);
    edtFiltrKont->setAccessibleName(QStringLiteral("Filtr listy kont i ról"));
    edtFiltrObiektow = new TFilterEdit(QStringLiteral("Filtr tabel i obiektów (Ctrl+F)"), this);
    edtFiltrObiektow->setAccessibleName(QStringLiteral("Filtr tabel i obiektów"));
    lblBezOdbiorcy = new QLabel(QStringLiteral("Filtr kont i ról nie pokazuje nikogo: nie ma czyich uprawnień "
                                               "pokazać ani zmienić. Wyczyść filtr (Escape), aby wybrać konto "
                                               "albo rolę."),
                                this);
    lblBezOdbiorcy->setObjectName(QStringLiteral("lblBezOdbiorcy"));
    lblBezOdbiorcy->setWordWrap(true);
    lblBezOdbiorcy->setContentsMargins(4, 2, 4, 2);
    lblBezOdbiorcy->hide();
    auto pane = [this](QWidget *filter, QWidget *grid, QWidget *note) {
        auto *widget = new QWidget(this);
        auto *box = new QVBoxLayout(widget);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(1);
        box->addWidget(filter);
        if (note)
            box->addWidget(note);
        box->addWidget(grid, 1);
        return widget;
    };
    MatrixSplitter = new QSplitter(Qt::Vertical, AdvSplitter1);
    MatrixSplitter->addWidget(pane(edtFiltrObiektow, SG2, lblBezOdbiorcy));
    MatrixSplitter->setChildrenCollapsible(false);
    AdvSplitter1->addWidget(pane(edtFiltrKont, SG1, nullptr));
    AdvSplitter1->addWidget(MatrixSplitter);
    connect(edtFiltrKont, &QLineEdit::textChanged, this, [this] { Handle([this] { ApplyGranteeFilter(); }); });
    connect(edtFiltrObiektow, &QLineEdit::textChanged, this, [this] { Handle([this] { ApplyObjectFilter(); }); });
    AdvSplitter1->setSizes({177, 600});
    AdvSplitter1->setStretchFactor(1, 1);

    SG1->OnEnter = SG1->OnExit = [this] { SGX_OnEnterExit(SG1); };
    SG2->OnEnter = SG2->OnExit = [this] { SGX_OnEnterExit(SG2); };
    SG1->OnSelectionChanged = [this](int, int row) { Handle([this, row] { SG1_OnSelectionChanged(row); }); };
    SG2->OnGetDisplText = [this](int col, int row, QString &text) { SG2_OnGetDisplText(col, row, text); };
    SG2->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) {
        SG2_OnDrawCell(col, row, rect, painter);
    };
    SG2->OnGetAccessibleText = [this](int col, int row, QString &text) { SG2_OnGetAccessibleText(col, row, text); };
    SG2->OnGetHint = [this](int col, int row, QString &hint) {
        if (row > 0)
            hint = col > 0 ? Access.Hint(row, col, CellKeyword(row, col)) : ObjectHint(row);
    };
    SG1->OnGetCellStyle = [this](int, int row, QColor &colour, QFont &font) { SG1_OnGetCellStyle(row, colour, font); };
    SG1->OnGetHint = [this](int, int row, QString &hint) { hint = GranteeHint(row); };
    SG1->OnDrawCell = [this](int, int row, const QRect &rect, QPainter &painter) { SG1_OnDrawCell(row, rect, painter); };
    SG1->OnGetAccessibleText = [this](int, int row, QString &text) {
        const QString hint = GranteeHint(row);
        if (!hint.isEmpty())
            text += QStringLiteral(" (") + hint + ')';
    };
    SG1->setAccessibleName(QStringLiteral("Konta"));
    SG2->setAccessibleName(
        QStringLiteral("Uprawnienia konta do tabel, widoków, procedur, funkcji, pakietów, sekwencji i wyjątków"));
    SG2->OnDblClickCell = [this](int row, int col) { Handle([=] { SG2_OnDblClickCell(row, col); }); };
    SG2->OnKeyPress = [this](QChar &key) { Handle([this, &key] { SG2_OnKeyPress(key); }); };
    // Right click or the menu key.
    SG2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { Handle([this, at] { SG2_OnContextMenu(at); }); });
}

// --- Showing and closing ---

void TForm_Uprawnienia::FormShow()
{
    IBDatabase1.SetParams(Form1->IBSecurityService1.Params);
    UpdateCaption();
    // Every opening starts with the whole lists: a filter left from the last
    // time would hide the account the window was opened for.
    edtFiltrKont->clear();
    edtFiltrObiektow->clear();
    SG1->SetRowCount(Form1->SG1->RowCount());
    for (int row = 0; row < SG1->RowCount(); ++row)
        SG1->SetCell(0, row, Form1->SG1->Cells(0, row));
    AccountRows = SG1->RowCount();
    GranteeRowsChanged();
    SG1->SetRow(Form1->SG1->Row());
    // Never the header's text: row 0 is no grantee.
    SelectedUser = SG1->Row() >= 1 ? SG1->Cells(0, SG1->Row()) : QString();
    SelectedType = GranteeUser;
    ChangesPending = false;
    PendingStatements.clear();
    SG1->setFocus();
    // While the window is hidden, moving the focus sends no events to the grids.
    SGX_OnEnterExit(SG1);
    SGX_OnEnterExit(SG2);
    UpdatePrivilegeActions();
    if (!StartDatabase.isEmpty()) {
        // Asked for a database: opened once the window shows.
        const QString target = StartDatabase;
        StartDatabase.clear();
        QTimer::singleShot(0, this, [this, target] { Handle([this, target] { ChooseKnownDatabase(target); }); });
    }
}

void TForm_Uprawnienia::closeEvent(QCloseEvent *event)
{
    RunHandler([this] { FormClose(); }, [this](const Exception &e) { DropIfConnectionLost(e); });
    // Cancel in the question, or a failure on a live connection, keeps the
    // connection and its pending statements: closing now would strand them.
    // A lost connection has been dropped, so the closing completes.
    if (IBDatabase1.Connected()) {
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
    if (IBDatabase1.Connected())
        DisconnectDatabase();
}

bool TForm_Uprawnienia::GranteeShown() const
{
    const int row = SG1->Row();
    return !SelectedUser.isEmpty() && row >= 1 && SG1->RowShown(row);
}

void TForm_Uprawnienia::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Uprawnienia  -  [") + DatabaseFile + QStringLiteral("]"));
}

void TForm_Uprawnienia::UpdatePrivilegeActions()
{
    const bool connected = IBDatabase1.Connected();
    const bool pending = ChangesPending;
    const bool grantee = connected && GranteeShown();
    aWyborDB->setEnabled(!connected);
    aPolacz->setEnabled(!connected && !DatabaseFile.isEmpty());
    aRozlacz->setEnabled(connected);
    aWykonaj->setEnabled(grantee);
    for (QAction *action : {aGranAll, aGranAllWGO, aRevokeAll})
        action->setEnabled(grantee);
    aZatwierdz->setEnabled(connected && pending);
    aOdrzuc->setEnabled(connected && pending);
    aCofnij->setEnabled(connected && !UndoSteps.empty());
    aNowaRola->setEnabled(connected);
    aUsunRole->setEnabled(grantee && SelectedType == GranteeRole);
    cbxDlaWTabel->setEnabled(aWykonaj->isEnabled());
    cbxWithGrantOption->setEnabled(aWykonaj->isEnabled());
    aKopiujSQL->setEnabled(grantee);
    aOdbierzWszystko->setEnabled(grantee && IsLeftoverRow(SG1->Row()));
    aRaport->setEnabled(connected);
    aDostep->setEnabled(connected);
    UpdatePendingHints();
    UpdateRoleControls();
}

void TForm_Uprawnienia::FillKnownDatabases()
{
    popmenuBazy->clear();
    TKnownDatabases known;
    known.Load();
    for (const TKnownDatabase &entry : known.Entries()) {
        QAction *open = popmenuBazy->addAction(entry.Label());
        const QString target = entry.Target;
        connect(open, &QAction::triggered, this, [this, target] { Handle([this, target] { ChooseKnownDatabase(target); }); });
    }
    if (known.Entries().empty())
        popmenuBazy->addAction(QStringLiteral("(nie ma jeszcze znanych baz)"))->setEnabled(false);
    // A configuration that could not be read is said here, never in an error box.
    for (const QString &note : known.Notes())
        popmenuBazy->addAction(note)->setEnabled(false);
    const QStringList recent = TKnownDatabases::Recent();
    if (!recent.isEmpty()) {
        QMenu *forget = popmenuBazy->addMenu(QStringLiteral("Zapomnij"));
        for (const QString &target : recent) {
            QAction *entry = forget->addAction(target);
            connect(entry, &QAction::triggered, this, [target] { TKnownDatabases::Forget(target); });
        }
    }
    popmenuBazy->addSeparator();
    popmenuBazy->addAction(QStringLiteral("Inny plik…"), aWyborDB, &QAction::trigger);
}

void TForm_Uprawnienia::ChooseKnownDatabase(const QString &target)
{
    if (IBDatabase1.Connected() || target.isEmpty())
        return;
    DatabaseFile = target;
    IBDatabase1.DatabaseName = QStringLiteral("localhost:") + DatabaseFile;
    UpdateCaption();
    ConnectDatabase();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aOdbierzWszystkoExecute()
{
    if (!IBDatabase1.Connected() || !GranteeShown() || !IsLeftoverRow(SG1->Row()))
        return;
    const QString name = SelectedUser;
    RunChange(QStringLiteral("UU.W.419"), [&] {
        TBusyCursor busy;
        RunStatement(RevokeEverythingStatement(name), QStringLiteral("UU.W.419"));
    });
    if (IBDatabase1.Connected())
        ReloadGrantees();
}

// --- Connection and transaction ---

void TForm_Uprawnienia::aWyborDBExecute()
{
    QFileDialog *dialog = OpenDialog();
    if (!DatabaseFile.isEmpty())
        dialog->selectFile(DatabaseFile);
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        DatabaseFile = dialog->selectedFiles().first();
        IBDatabase1.DatabaseName = QStringLiteral("localhost:") + DatabaseFile;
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
        IBDatabase1.Open();
        // Known from now on: the next time it is one choice away.
        TKnownDatabases::Remember(DatabaseFile);
        LoadTables();
        LoadGrantees();
        LoadPrivileges();
    } catch (const Exception &e) {
        DropIfConnectionLost(e);
        ShowErrorReport(QStringLiteral("UU.PDB.169"), e.Message);
    }
}

void TForm_Uprawnienia::DisconnectDatabase()
{
    if (AskCommit() == QMessageBox::Cancel)
        return;
    {
        TBusyCursor busy;
        IBDatabase1.Close();
    }
    ClearPrivilegeGrid();
}

QMessageBox::StandardButton TForm_Uprawnienia::AskCommit()
{
    if (!ChangesPending)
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
    try {
        TBusyCursor busy;
        // Ended for real: the next read starts a new transaction and shows
        // what other attachments committed meanwhile.
        IBTransaction1.Commit();
    } catch (const EIBError &e) {
        if (!e.Conflict)
            throw;
        EIBError explained(ConflictText(e.Message, true), e.SQLCode);
        explained.Conflict = true;
        throw explained;
    }
    ChangesPending = false;
    PendingStatements.clear();
    ForgetUndoSteps();
}

void TForm_Uprawnienia::RollbackChanges()
{
    {
        TBusyCursor busy;
        IBTransaction1.Rollback();
    }
    ChangesPending = false;
    PendingStatements.clear();
    ForgetUndoSteps();
}

void TForm_Uprawnienia::aZatwierdzExecute()
{
    CommitChanges();
    LoadPrivileges();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::aOdrzucExecute()
{
    RollbackChanges();
    LoadPrivileges();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::SGX_OnEnterExit(TAdvStringGrid *grid)
{
    if (focusWidget() == grid)
        LastGrid = grid;
    // The window's focus widget, not the application's: a message box or a
    // popup deactivating the window does not take the keyboard off the grid.
    grid->SetSelectionColor(focusWidget() == grid ? SkyBlue : Silver);
}

void TForm_Uprawnienia::SG1_OnSelectionChanged(int row)
{
    SelectedUser = SG1->Cells(0, row);
    SelectedType = RowKind(row) == TGranteeKind::Role ? GranteeRole : GranteeUser;
    if (IBDatabase1.Connected())
        LoadPrivileges();
    // "Usuń rolę" and the role list follow the kind of the row.
    UpdatePrivilegeActions();
}

// --- The matrix ---

void TForm_Uprawnienia::LoadTables()
{
    TBusyCursor busy;
    sqlTabele.Open();
    sqlTabele.FetchAll();
    std::vector<TMatrixObject> objects;
    objects.reserve(static_cast<size_t>(sqlTabele.RecordCount()));
    const TIBField name = sqlTabele.FieldByName(QStringLiteral("TABELA"));
    const TIBField kind = sqlTabele.FieldByName(QStringLiteral("RODZAJ"));
    while (!sqlTabele.Eof()) {
        objects.push_back({WithoutPadding(name.AsString()), TMatrixObject::KindFromCode(kind.AsString())});
        sqlTabele.Next();
    }
    sqlTabele.Close();
    Matrix.SetObjects(std::move(objects));
    TAdvStringGrid::TUpdate update(SG2);
    SG2->SetRowCount(Matrix.RowCount() + 1);
    for (int row = 1; row <= Matrix.RowCount(); ++row)
        SG2->SetCell(0, row, Matrix.Object(row).Name);
    ObjectRowsChanged();
}

void TForm_Uprawnienia::LoadPrivileges()
{
    TBusyCursor busy;
    TAdvStringGrid::TUpdate update(SG2);
    try {
        FillPrivileges();
    } catch (...) {
        // A failed reload leaves no state that the server did not just
        // confirm: neither in the grid nor in the records behind the hints,
        // the faint balls and the script.
        for (int row = 1; row < SG2->RowCount(); ++row)
            for (int col = 1; col < SG2->ColCount(); ++col)
                SG2->SetCell(col, row, QString());
        Access.Clear();
        FillMemberships();
        throw;
    }
}

void TForm_Uprawnienia::FillPrivileges()
{
    sqlUprawnienia.Close();
    sqlUprawnienia.ParamByName(QStringLiteral("username")).SetAsString(SelectedUser);
    sqlUprawnienia.Open();
    const TIBField tableField = sqlUprawnienia.FieldByName(QStringLiteral("TABELA"));
    const TIBField codeField = sqlUprawnienia.FieldByName(QStringLiteral("UPRAW"));
    const TIBField valueField = sqlUprawnienia.FieldByName(QStringLiteral("WART"));
    const TIBField granteeField = sqlUprawnienia.FieldByName(QStringLiteral("GRANTEE"));
    const TIBField typeField = sqlUprawnienia.FieldByName(QStringLiteral("TYP"));
    const TIBField grantorField = sqlUprawnienia.FieldByName(QStringLiteral("NADAL"));
    const TIBField columnField = sqlUprawnienia.FieldByName(QStringLiteral("POLE"));
    const TIBField sourceField = sqlUprawnienia.FieldByName(QStringLiteral("ZRODLO"));
    const TIBField objectField = sqlUprawnienia.FieldByName(QStringLiteral("OBIEKT"));
    std::vector<TPrivilegeRecord> records;
    while (!sqlUprawnienia.Eof()) {
        const QString source = sourceField.AsString();
        records.push_back({WithoutPadding(tableField.AsString()), TrimControls(codeField.AsString()),
                           valueField.AsString(), WithoutPadding(granteeField.AsString()),
                           typeField.AsString().toInt(), WithoutPadding(grantorField.AsString()),
                           WithoutPadding(columnField.AsString()),
                           source.isEmpty() ? TRecordSource::Own : static_cast<TRecordSource>(source.at(0).toLatin1()),
                           objectField.AsString().toInt()});
        sqlUprawnienia.Next();
    }
    Access.Load(Matrix, SelectedUser, Form1->LoginUser, std::move(records), SelectedType);
    FillMemberships();
    // Every state cell is written, so none needs blanking first.
    for (int row = 1; row < SG2->RowCount(); ++row)
        for (int col = 1; col < SG2->ColCount(); ++col)
            SG2->SetCell(col, row, Access.Cell(row, col).State);
}

void TForm_Uprawnienia::ClearPrivilegeGrid()
{
    TAdvStringGrid::TUpdate update(SG2);
    for (int row = 1; row < SG2->RowCount(); ++row)
        for (int col = 0; col < SG2->ColCount(); ++col)
            SG2->SetCell(col, row, QString());
    SG2->SetRowCount(2);
    Matrix.Clear();
    Access.Clear();
    DatabaseRoles.clear();
    GranteeNames.clear();
    // Names without an account belong to the database just left.
    if (AccountRows > 0 && SG1->RowCount() > AccountRows)
        SG1->SetRowCount(AccountRows);
    ExtraRows.clear();
    GranteeRowsChanged();
    ObjectRowsChanged();
    SelectedType = GranteeUser;
    // Savepoints belong to the transaction just ended.
    ForgetUndoSteps();
    FillMemberships();
}

void TForm_Uprawnienia::SG2_OnGetDisplText(int col, int row, QString &text)
{
    if (col != 0 && row != 0)
        text.clear();
}

void TForm_Uprawnienia::SG2_OnGetAccessibleText(int col, int row, QString &text)
{
    // The pictures say it on screen; a screen reader gets it in words.
    if (row == 0)
        return;
    text = col == 0 ? ObjectHint(row) : Access.Text(row, col, CellKeyword(row, col));
}

QString TForm_Uprawnienia::CellKeyword(int row, int col) const
{
    return Access.Keyword(row, col, SG2->Cells(col, 0));
}

QString TForm_Uprawnienia::ObjectHint(int row) const
{
    const TMatrixObject &object = Matrix.Object(row);
    if (object.Name.isEmpty())
        return QString();
    return object.KindWord() + ' ' + object.Name;
}

void TForm_Uprawnienia::SG2_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter)
{
    if (row == 0)
        return;
    if (col == 0) {
        DrawKindTag(Matrix.Object(row), rect, painter);
        return;
    }
    if (!Matrix.Object(row).Takes(col)) {
        // A privilege this kind of object does not take: a plain grey cell.
        painter.fillRect(rect.adjusted(1, 1, -1, -1), QColor(236, 236, 236));
        return;
    }
    const int index = CellState(SG2->Cells(col, row));
    const int x = rect.left() + (rect.width() - 32) / 2 + 10;
    const int y = rect.top() + (rect.height() - 16) / 2;
    if (!ImageListSG2.Valid(index)) {
        // Not its own, but reached through PUBLIC or a role: a faint ball.
        if (Access.Look(row, col) == TCellLook::Inherited) {
            painter.setOpacity(0.3);
            painter.drawPixmap(x, y, ImageListSG2.Picture(0));
        }
        return;
    }
    painter.drawPixmap(x, y, ImageListSG2.Picture(index));
    if (Access.Look(row, col) == TCellLook::HeldOnColumns)
        DrawColumnsMark(painter, x, y);
}

// --- Grant and revoke ---

void TForm_Uprawnienia::aWykonajExecute()
{
    popmenuWykonaj->popup(AdvGlowButton4->mapToGlobal(QPoint(0, AdvGlowButton4->height())));
}

void TForm_Uprawnienia::aGranAllExecute()
{
    RunRowAct(TAccountAccess::TRowAct::GrantAll, cbxDlaWTabel->isChecked());
}

void TForm_Uprawnienia::aGranAllWGOExecute()
{
    RunRowAct(TAccountAccess::TRowAct::GrantAllWithOption, cbxDlaWTabel->isChecked());
}

void TForm_Uprawnienia::aRevokeAllExecute()
{
    RunRowAct(TAccountAccess::TRowAct::RevokeAll, cbxDlaWTabel->isChecked());
}

void TForm_Uprawnienia::RunRowAct(TAccountAccess::TRowAct act, bool allRows)
{
    if (!GranteeShown())
        return;
    RunChange(QStringLiteral("UU.W.419"), [&] {
        // Busy for the whole run; a failing row's report shows the ordinary cursor.
        TBusyCursor busy;
        if (allRows) {
            // The bulk run covers tables and views: a procedure, sequence and
            // the like is granted on its own row. With a filter on, only the
            // rows shown. A lost connection ends the run: every further row
            // would fail the same way.
            for (int row = 1; row < SG2->RowCount() && IBDatabase1.Connected(); ++row)
                if (Matrix.Object(row).IsRelation() && SG2->RowShown(row))
                    RunStatements(Access.RowStatements(row, act), QStringLiteral("UU.W.419"));
        } else if (SG2->Row() >= 1 && SG2->RowShown(SG2->Row())) {
            RunStatements(Access.RowStatements(SG2->Row(), act), QStringLiteral("UU.W.419"));
        }
    });
    ReloadAfterStatement();
}

bool TForm_Uprawnienia::RunStatements(const QStringList &statements, const QString &tag)
{
    // A statement the server refused ends the list: the rest would build on it.
    for (const QString &statement : statements)
        if (!IBDatabase1.Connected() || !RunStatement(statement, tag))
            return false;
    return true;
}

void TForm_Uprawnienia::TogglePrivilege(int col, int row)
{
    if (!GranteeShown())
        return;
    TBusyCursor busy;
    RunStatements(Access.ToggleStatements(row, col, cbxWithGrantOption->isChecked()), QStringLiteral("UU.W.419"));
}

void TForm_Uprawnienia::SG2_OnDblClickCell(int row, int col)
{
    if (row <= 0 || col < 0)
        return;
    if (!IBDatabase1.Connected() || !GranteeShown())
        return;
    RunChange(QStringLiteral("UU.W.419"), [=] { TogglePrivilege(col, row); });
    ReloadAfterStatement();
}

void TForm_Uprawnienia::SG2_OnKeyPress(QChar &key)
{
    if (key != QLatin1Char(' ') || !IBDatabase1.Connected() || !GranteeShown())
        return;
    key = QChar();
    const int col = SG2->Col(), row = SG2->Row();
    if (row <= 0)
        return;
    RunChange(QStringLiteral("UU.W.419"), [=] { TogglePrivilege(col, row); });
    ReloadAfterStatement();
}

void TForm_Uprawnienia::CheckBoxX_OnClick()
{
    SG2->setFocus();
}

void TForm_Uprawnienia::ReloadAfterStatement()
{
    // After a lost connection there is nothing to reload and it was reported once already.
    if (IBDatabase1.Connected())
        LoadPrivileges();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::UpdatePendingHints()
{
    // The commit and roll-back buttons tell what they are about to act on.
    const int shown = 20;
    QStringList lines = PendingStatements.mid(0, shown);
    if (PendingStatements.size() > shown)
        lines << QStringLiteral("… i %1 więcej").arg(PendingStatements.size() - shown);
    const QString hint = lines.join('\n');
    SetActionHint(aZatwierdz, hint);
    SetActionHint(aOdrzuc, hint);
}

void TForm_Uprawnienia::SG2_OnContextMenu(const QPoint &at)
{
    popmenuSG2->popup(SG2->viewport()->mapToGlobal(at));
}

QStringList TForm_Uprawnienia::PrivilegeScript(QStringList *unwritten) const
{
    // The account whose records were read, which after a failed reload is none.
    return GrantScript(Access.Account(), Form1->LoginUser, Matrix.Tables(), Access.OwnRecords(), Access.GranteeType(),
                       unwritten);
}

void TForm_Uprawnienia::aKopiujSQLExecute()
{
    if (!IBDatabase1.Connected() || !GranteeShown())
        return;
    QStringList unwritten;
    QStringList script = PrivilegeScript(&unwritten);
    for (const QString &record : unwritten)
        script << QStringLiteral("-- nie do odtworzenia skryptem: ") + record;
    QGuiApplication::clipboard()->setText(script.isEmpty() ? QString() : script.join('\n') + '\n');
    if (!unwritten.isEmpty())
        ShowUnwritten(unwritten);
}

void TForm_Uprawnienia::ShowUnwritten(const QStringList &unwritten)
{
    const int shown = 15;
    QStringList lines = unwritten.mid(0, shown);
    if (unwritten.size() > shown)
        lines << QStringLiteral("… i %1 więcej").arg(unwritten.size() - shown);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Skrypt uprawnień"),
                    QStringLiteral("Skrypt nie odtworzy tych rekordów, bo żadna instrukcja GRANT ich nie nadaje; są "
                                   "w nim opisane w komentarzach:\n\n") +
                        lines.join('\n'),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("UnwrittenRecords"));
    box.exec();
}

// --- Names without an account ---

namespace {

// Every value of a one-column query, without padding.
QStringList ReadNames(TIBQuery &query)
{
    query.Open();
    QStringList names;
    const TIBField name = query.Fields(0);
    while (!query.Eof()) {
        names << WithoutPadding(name.AsString());
        query.Next();
    }
    query.Close();
    return names;
}

} // namespace

void TForm_Uprawnienia::LoadGrantees()
{
    GranteeNames = ReadNames(sqlGrantees);
    DatabaseRoles = ReadNames(sqlRole);
    ExtraRows = ExtraGrantees(DatabaseRoles, GranteeNames, AccountNames());
    {
        TAdvStringGrid::TUpdate update(SG1);
        const int first = SG1->RowCount();
        SG1->SetRowCount(first + static_cast<int>(ExtraRows.size()));
        for (size_t i = 0; i < ExtraRows.size(); ++i)
            SG1->SetCell(0, first + static_cast<int>(i), ExtraRows[i].Name);
    }
    GranteeRowsChanged();
}

TGranteeKind TForm_Uprawnienia::RowKind(int row) const
{
    const int extra = row - AccountRows;
    if (extra < 0 || extra >= static_cast<int>(ExtraRows.size()) || row >= SG1->RowCount())
        return TGranteeKind::Account;
    return ExtraRows[static_cast<size_t>(extra)].Kind;
}

bool TForm_Uprawnienia::IsLeftoverRow(int row) const
{
    return RowKind(row) == TGranteeKind::Leftover;
}

QString TForm_Uprawnienia::GranteeHint(int row) const
{
    if (RowKind(row) == TGranteeKind::Role)
        return QStringLiteral("rola: jej uprawnienia ma konto, które ją posiada, gdy połączy się z tą rolą");
    if (IsLeftoverRow(row))
        return QStringLiteral("brak konta na serwerze: uprawnienia zostały w bazie po usuniętym koncie; konto "
                              "o tej nazwie założone później dostanie je od razu");
    if (row > 0 && row < SG1->RowCount() && SG1->Cells(0, row) == QLatin1String("PUBLIC"))
        return QStringLiteral("PUBLIC to wszyscy: uprawnienia nadane PUBLIC ma każde konto");
    return QString();
}

void TForm_Uprawnienia::SG1_OnGetCellStyle(int row, QColor &colour, QFont &font)
{
    if (IsLeftoverRow(row)) {
        colour = Qt::darkGray;
        font.setItalic(true);
    } else if (RowKind(row) == TGranteeKind::Role) {
        colour = QColor(40, 40, 120);
    } else if (!GranteeHint(row).isEmpty()) {
        font.setBold(true);
    }
}

void TForm_Uprawnienia::SG1_OnDrawCell(int row, const QRect &rect, QPainter &painter)
{
    if (RowKind(row) != TGranteeKind::Role)
        return;
    // A role's badge at the right end of its row: a small dark-blue tag with an R.
    const QRect badge(rect.right() - 17, rect.top() + (rect.height() - 14) / 2, 14, 14);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 120));
    painter.drawRoundedRect(badge, 3, 3);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("R"));
}

void TForm_Uprawnienia::DrawKindTag(const TMatrixObject &object, const QRect &rect, QPainter &painter)
{
    // Tables are the plain rows; every other kind has a short tag at the right.
    static const char *const tags[] = {"", "widok", "proc", "fun", "pakiet", "sekw", "wyjątek"};
    const QString tag = QString::fromUtf8(tags[static_cast<int>(object.Kind)]);
    if (tag.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const int width = QFontMetrics(font).horizontalAdvance(tag) + 6;
    const QRect badge(rect.right() - width - 2, rect.top() + (rect.height() - 13) / 2, width, 13);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(object.IsRelation() ? QColor(90, 110, 90) : QColor(130, 70, 20));
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, tag);
}

void TForm_Uprawnienia::DrawColumnsMark(QPainter &painter, int x, int y)
{
    // A small dark wedge in the picture's lower right: held on some columns only.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(40, 40, 120));
    const QPoint wedge[] = {QPoint(x + 15, y + 9), QPoint(x + 15, y + 15), QPoint(x + 9, y + 15)};
    painter.drawPolygon(wedge, 3);
}

// --- Filters ---

void TForm_Uprawnienia::aSzukajExecute()
{
    TFilterEdit *filter = LastGrid == SG1 || focusWidget() == edtFiltrKont ? edtFiltrKont : edtFiltrObiektow;
    filter->setFocus(Qt::ShortcutFocusReason);
    filter->selectAll();
}

void TForm_Uprawnienia::GranteeRowsChanged()
{
    QStringList names;
    for (int row = 1; row < SG1->RowCount(); ++row)
        names << SG1->Cells(0, row);
    GranteeFilter.SetNames(names);
    ApplyGranteeFilter();
}

void TForm_Uprawnienia::ObjectRowsChanged()
{
    QStringList names;
    for (int row = 1; row <= Matrix.RowCount(); ++row)
        names << Matrix.Object(row).Name;
    ObjectFilter.SetNames(names);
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
    GranteeFilter.SetText(edtFiltrKont->text());
    // The selection moves only when its row is no longer shown; then the
    // first shown grantee is loaded. With none shown, none is selected.
    ShowFiltered(SG1, GranteeFilter);
    const bool none = SG1->Row() < 1;
    lblBezOdbiorcy->setVisible(none);
    if (none && !SelectedUser.isEmpty())
        ShowNoGrantee();
}

void TForm_Uprawnienia::ShowNoGrantee()
{
    SelectedUser.clear();
    SelectedType = GranteeUser;
    {
        TAdvStringGrid::TUpdate update(SG2);
        for (int row = 1; row < SG2->RowCount(); ++row)
            for (int col = 1; col < SG2->ColCount(); ++col)
                SG2->SetCell(col, row, QString());
    }
    Access.Clear();
    FillMemberships();
    UpdatePrivilegeActions();
}

void TForm_Uprawnienia::ApplyObjectFilter()
{
    ObjectFilter.SetText(edtFiltrObiektow->text());
    ShowFiltered(SG2, ObjectFilter);
    const bool narrowed = ObjectFilter.Active();
    cbxDlaWTabel->setText(narrowed ? QStringLiteral("Dla pokazanych tabel") : QStringLiteral("Dla wszystkich tabel"));
}
