/*
 * Runs the main window: logs in to a server, lists its accounts and adds, changes, blocks or
 * deletes them. Reads and changes go through Accounts, which is the service manager's source or,
 * once a known database opens, an account database that also tells flags, tags and plugin; when
 * that connection is lost the service manager takes over again. AccountList holds the accounts
 * last read and the grid draws its rows from it, so the two have to change together. An add or a
 * delete first reads what the known databases hold for the name, asks, and can revoke it along
 * with the change.
 */
#include "app/Unit1.h"
#include "accounts/AccountLifeRules.h"
#include "accounts/CleanupRunner.h"
#include "accounts/EditRules.h"
#include "accounts/TagRules.h"
#include "server/Errors.h"
#include "accounts/ServiceAccountSource.h"
#include "accounts/SqlAccountSource.h"
#include "accounts/FootprintReader.h"
#include "accounts/Unit_DostepKonta.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/UserManagers.h"
#include "server/Errors.h"
#include "databases/KnownDatabases.h"
#include "accounts/Unit_Polaczenie.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Actions.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {

// What the clean-up did in each database, once the account's change is done.
void ShowCleanupReport(const QString &caption, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QMessageBox box(QMessageBox::Information, caption,
                    QStringLiteral("Uprawnienia w znanych bazach:\n") + lines.join('\n'), QMessageBox::Ok, Form1);
    box.setObjectName(QStringLiteral("CleanupReport"));
    box.exec();
}

// Asks `question` and returns the answer chosen; Nie or Anuluj is the
// default, so Enter alone changes nothing.
TLifeAnswer Ask(QWidget *owner, const TLifeQuestion &question)
{
    QMessageBox box(question.Warning ? QMessageBox::Warning : QMessageBox::Question, question.Caption, question.Text,
                    question.YesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("Question"));
    std::vector<std::pair<QPushButton *, TLifeAnswer>> buttons;
    for (const auto &[answer, text] : question.Answers)
        buttons.push_back({box.addButton(text, answer == TLifeAnswer::Block ? QMessageBox::ActionRole
                                                : answer == TLifeAnswer::CleanUp ? QMessageBox::AcceptRole
                                                                                  : QMessageBox::YesRole),
                           answer});
    // A yes/no question already has its refusing button, No; any other gets Anuluj added. As it is
    // the escape button too, closing the box counts as refusing.
    QAbstractButton *cancel =
        question.YesNo ? box.button(QMessageBox::No) : box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
    box.setDefaultButton(static_cast<QPushButton *>(cancel));
    box.setEscapeButton(cancel);
    TOrdinaryCursor ordinary;
    box.exec();
    for (const auto &[button, answer] : buttons)
        if (box.clickedButton() == button)
            return answer;
    // Yes is a standard button outside the list above, so it is translated here: the account is
    // changed and no rights are cleaned up. Whatever remains is a refusal.
    if (question.YesNo && box.clickedButton() == box.button(QMessageBox::Yes))
        return TLifeAnswer::AccountOnly;
    return TLifeAnswer::Cancel;
}

const QString DeleteCaption = QStringLiteral("Usunięcie użytkownika");
const QString AddCaption = QStringLiteral("Dodanie użytkownika");

} // namespace

// Accounts starts as the service manager's source, because UpdateMainActions calls it without a
// test for null, even before anyone has logged in.
TForm1::TForm1()
    : ImageList16(MakeImageList16()), ImageList16NA(MakeDisabledLook(ImageList16)),
      Accounts(std::make_unique<TServiceAccountSource>(IBSecurityService1)),
      OpenUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setWindowTitle(QStringLiteral("Kandrell :: Vostmark"));
    resize(634, 361);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1_OnTimer(); }); });

    auto action = [this](const TActionLook &look, void (TForm1::*handler)()) {
        // A failure may have cost the attachment: the toolbar and the status
        // bar say at once whether the server is still attached.
        return MakeAction(this, ImageList16, ImageList16NA, look, [this, handler] { (this->*handler)(); },
                          [this](const Exception &) {
                              UpdateStatusBar();
                              UpdateMainActions();
                          });
    };
    aPolacz = action({QStringLiteral("Połącz"), picJoinedPlug, QStringLiteral("Połącz do FIREBIRD"), {}},
                     &TForm1::aPolaczExecute);
    aRozlacz = action({QStringLiteral("Rozłącz"), picSeparatedPlug, QStringLiteral("Rozłącz od FIREBIRD"), {}},
                      &TForm1::aRozlaczExecute);
    aDodaj = action({QStringLiteral("Dodaj"), picAdd, {}, QKeySequence(Qt::CTRL | Qt::Key_Insert)},
                    &TForm1::aDodajExecute);
    aEdytuj = action({QStringLiteral("Edytuj"), picEdit, {}, QKeySequence(Qt::CTRL | Qt::Key_Return)},
                     &TForm1::aEdytujExecute);
    // Qt tells the main Return key from the keypad's Enter, so both are listed; setShortcuts
    // replaces the single one given when the action was made.
    aEdytuj->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    aUsun = action({QStringLiteral("Usuń"), picRedCross, {}, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                   &TForm1::aUsunExecute);
    aUpraw = action({QStringLiteral("Uprawnienia"), picGreenBall, QStringLiteral("Uprawnienia użytkowników"),
                     QKeySequence(Qt::Key_F10)},
                    &TForm1::aUprawExecute);
    aProgramyNZ = action({QStringLiteral("Programy na zamówienie"), picGlobe,
                          QStringLiteral("Vostmark :: Oprogramowanie na zamówienie"), {}},
                         &TForm1::aProgramyNZExecute);

    aDostepKonta = action({QStringLiteral("Dostęp konta…"), picGlobe,
                           QStringLiteral("Uprawnienia, role i obiekty konta we wszystkich znanych bazach (F11)"),
                           QKeySequence(Qt::Key_F11)},
                          &TForm1::aDostepKontaExecute);
    aBazaKont = action({QStringLiteral("Baza kont…"), picJoinedPlug,
                        QStringLiteral("Baza, przez którą widać wszystkie konta serwera: nieaktywne, "
                                       "administratorów i znaczniki"),
                        {}},
                       &TForm1::aBazaKontExecute);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolbar();
    BuildGrid();
    BuildStatusBar();
    layout->addWidget(AdvPanel1);
    layout->addWidget(SG1, 1);
    layout->addWidget(StatusBar1);
}

TForm1::~TForm1()
{
    // The grid outlives this part of the window while its children go.
    SG1->DisconnectEvents();
}

void TForm1::BuildToolbar()
{
    AdvGlowButton1 = new TToolGlowButton(aPolacz, this);
    AdvGlowButton2 = new TToolGlowButton(aRozlacz, this);
    Shape1 = new TShape(this);
    AdvGlowButton3 = new TToolGlowButton(aDodaj, this);
    AdvGlowButton4 = new TToolGlowButton(aEdytuj, this);
    AdvGlowButton5 = new TToolGlowButton(aUsun, this);
    Shape2 = new TShape(this);
    AdvGlowButton6 = new TToolGlowButton(aUpraw, this);
    Shape3 = new TShape(this);
    AdvGlowButton7 = new TToolGlowButton(aProgramyNZ, this);
    AdvGlowButton7->setToolButtonStyle(Qt::ToolButtonTextOnly); // this button shows no picture
    // aDostepKonta and aBazaKont get no button here; they are reached through the grid's menu, and
    // the first also by F11.
    AdvPanel1 = MakeToolbar(this,
                            {AdvGlowButton1, AdvGlowButton2, Shape1, AdvGlowButton3, AdvGlowButton4, AdvGlowButton5,
                             Shape2, AdvGlowButton6, Shape3},
                            AdvGlowButton7);
}

void TForm1::BuildGrid()
{
    SG1 = new TAdvStringGrid(9, this);
    SG1->setAccessibleName(QStringLiteral("Konta serwera"));
    // The order of the columns is a contract: AccountCell switches on these numbers,
    // ShowAccountColumns hides 6, 7 and 8 by number, and ShowUserList centres from 4 on. A column
    // moved or inserted here has to be moved in all of them.
    const char *headers[] = {"User Name", "First Name", "Middle Name", "Last Name", "User ID",
                             "Group ID",  "Aktywne",    "Admin",       "Plugin"};
    const int widths[] = {120, 120, 120, 120, 60, 60, 60, 50, 70};
    for (int col = 0; col < 9; ++col) {
        SG1->SetCell(col, 0, QString::fromUtf8(headers[col]));
        SG1->SetColWidth(col, widths[col]);
    }
    // An inactive account is drawn apart and said so; an admin in bold.
    SG1->OnGetCellStyle = [this](int, int row, QColor &colour, QFont &font) {
        // The header and the blank row of an empty list have no account behind them and keep the
        // plain style.
        if (const TAccount *a = AccountAt(row)) {
            if (!a->Active) {
                colour = Qt::darkGray;
                font.setItalic(true);
            }
            font.setBold(a->Admin);
        }
    };
    // Colour, italics and bold say nothing to a screen reader, so the same facts are added as
    // words, in the name column only, to be heard once per row.
    SG1->OnGetAccessibleText = [this](int col, int row, QString &text) {
        const TAccount *a = AccountAt(row);
        if (!a || col != 0)
            return;
        if (!a->Active)
            text += QStringLiteral(", nieaktywne");
        if (a->Admin)
            text += QStringLiteral(", administrator serwera");
    };
    ShowAccountColumns();
    SG1->OnSelectionChanged = [this](int, int) { RunHandler([this] { SG1_OnSelectionChanged(); }); };
    SG1->OnDblClickCell = [this](int row, int col) { RunHandler([=] { SG1_OnDblClickCell(row, col); }); };
    popmenuSG1 = new QMenu(this);
    popmenuSG1->addAction(aEdytuj);
    popmenuSG1->addAction(aUsun);
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aUpraw);
    popmenuSG1->addAction(aDostepKonta);
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aBazaKont);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popmenuSG1->popup(SG1->viewport()->mapToGlobal(at)); });
}

void TForm1::BuildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {100, 90, 40, 50};
    // Panel 0 shows the login, 1 the caption of the count and 2 the count itself, as
    // UpdateStatusBar fills them. Panel 1 has no frame, so it reads as a label of the one after
    // it.
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QLabel(StatusBar1);
        panels[i]->setFixedWidth(widths[i]);
        panels[i]->setAlignment((i == 0 || i == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (i != 1)
            panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->addWidget(panels[i]);
    }
    panels[4] = new QLabel(StatusBar1);
    panels[4]->setObjectName(QStringLiteral("AccountDatabasePanel"));
    StatusBar1->addWidget(panels[4], 1);
}

QString TForm1::PanelText(int panel) const
{
    // The index is used as it comes, so it has to be 0 to 4.
    return panels[panel]->text();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event again whenever it is shown anew, for example after being
    // minimised; centring it and starting the login belong to the first one only.
    if (shownOnce)
        return;
    shownOnce = true;
    // Half the window is taken off the middle of the usable screen to get its top left corner: 634
    // by 361 on a usable area of 1920 by 1040 at the origin goes to 959 - 316 = 643 and 519 - 180
    // = 339.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RunHandler([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window always ends the program, whatever failed on the way.
    RunHandler([this] { FormClose(); });
    event->accept();
}

void TForm1::FormShow()
{
    UpdateStatusBar();
    UpdateMainActions();
    // The login is left to the timer, so the show event can finish and the window is on screen
    // before the login dialog opens over it.
    Timer1->start();
}

void TForm1::Timer1_OnTimer()
{
    // Stopped before anything else: the timer repeats every 200 ms and the login dialog runs an
    // event loop of its own, in which the next tick would open a second login.
    Timer1->stop();
    ConnectServer();
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::FormClose()
{
    // DisconnectServer reports its own failure and then leaves the grid filled, so the grid is
    // cleared below in any case.
    if (IBSecurityService1.Active())
        DisconnectServer();
    ClearUserGrid();
}

void TForm1::aUprawExecute()
{
    Form_Uprawnienia->ShowModal();
}

void TForm1::aProgramyNZExecute()
{
    OpenUrl(QUrl(QString::fromLatin1(MakerPage)));
}

void TForm1::SG1_OnSelectionChanged()
{
    UpdateMainActions();
}

void TForm1::UpdateMainActions()
{
    const bool attached = IBSecurityService1.Active();
    // Compared as the server folds the names the service manager is given,
    // ASCII letters only; an account database takes names exactly.
    const QString cell = SG1->Cells(0, SG1->Row());
    // Through the service manager a listed jan counts as JAN, so deleting it stays off while JAN
    // is logged in; through an account database jan and JAN are two accounts, and jan can be
    // deleted.
    const QString name = Accounts->SeesWholeAccounts() ? cell : ServiceFoldedName(cell);
    aPolacz->setEnabled(!attached);
    aRozlacz->setEnabled(attached);
    aDodaj->setEnabled(attached);
    aEdytuj->setEnabled(attached);
    // The empty row of an empty list names no account to delete.
    aUsun->setEnabled(attached && !name.isEmpty() && name != QLatin1String("SYSDBA") && name != LoginUser);
    aUpraw->setEnabled(attached);
    aDostepKonta->setEnabled(attached && !SG1->Cells(0, SG1->Row()).isEmpty());
    aBazaKont->setEnabled(attached);
}

void TForm1::UpdateStatusBar()
{
    if (IBSecurityService1.Active()) {
        panels[0]->setText(LoginUser);
        panels[1]->setText(QStringLiteral("Użytkowników:"));
        panels[2]->setText(QString::number(AccountList.size()));
        const QString database = Accounts->AccountDatabase();
        // The reasons come from ChooseAccountDatabase, one for each database that refused, or from
        // LoseAccountDatabase; without any, the plain hint is shown.
        const QString hint = accountDatabaseWhy.isEmpty()
                                 ? QString::fromUtf8(NoAccountDatabaseHint)
                                 : QString::fromUtf8(NoAccountDatabaseHint) + QStringLiteral(" (") + accountDatabaseWhy + ')';
        // A list the login sees only part of is never called the server's accounts.
        const QString partial = Accounts->PartialReading();
        panels[4]->setText(database.isEmpty()  ? hint
                           : partial.isEmpty() ? QStringLiteral("Baza kont: ") + database
                                               : QStringLiteral("Baza %1 nie pokazuje wszystkich kont: %2")
                                                     .arg(database, partial));
    } else {
        for (int i = 0; i < 5; ++i)
            panels[i]->clear();
    }
}

// --- Login ---

void TForm1::ConnectServer()
{
    Form_Polaczenie->ShowModal();
    if (Form_Polaczenie->ModalResult != 1)
        return;
    try {
        IBSecurityService1.Params.clear();
        IBSecurityService1.Params << QStringLiteral("user_name=") + Form_Polaczenie->LoginName;
        IBSecurityService1.Params << QStringLiteral("password=") + Form_Polaczenie->LoginPassword;
        // The role has to be set before Attach, which makes the connection with it.
        IBSecurityService1.RoleName = TSqlAccountSource::AdminRole(LoginServerName(Form_Polaczenie->LoginName));
        {
            TBusyCursor busy;
            IBSecurityService1.Attach();
        }
        // The name the server knows this login by: it upper-cases ASCII
        // letters only, so łukasz logs in as łUKASZ, not ŁUKASZ, and takes a
        // name in double quotes exactly ("jq" is jq).
        LoginUser = LoginServerName(Form_Polaczenie->LoginName);
        // The list is read through the service manager first, so accounts show even if no known
        // database opens; ChooseAccountDatabase reads it again through the first one that does.
        // LoginUser is set by now, as LoginParams needs it for those attachments.
        if (IBSecurityService1.Active()) {
            LoadUserList();
            ChooseAccountDatabase();
            // What an earlier run left prepared is ended before anything is read.
            ResolveLimbo();
        }
    } catch (const Exception &e) {
        ShowErrorReport(QStringLiteral("U1.P.206"), e.Message);
    }
}

void TForm1::DisconnectServer()
{
    try {
        {
            TBusyCursor busy;
            IBSecurityService1.Detach();
        }
        // Reached only when Detach did not throw: after a failed one the login name, the source
        // and the list all stay as they were, matching a connection that may still stand.
        LoginUser.clear();
        Accounts = std::make_unique<TServiceAccountSource>(IBSecurityService1);
        ClearUserGrid();
    } catch (const Exception &e) {
        ShowErrorReport(QStringLiteral("U1.R.221"), e.Message);
    }
}

void TForm1::aPolaczExecute()
{
    ConnectServer();
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::aRozlaczExecute()
{
    DisconnectServer();
    UpdateStatusBar();
    UpdateMainActions();
}

// --- Account list ---

void TForm1::ClearUserRows()
{
    // Rows dropped first, while the list still feeds them: only the one kept
    // is then blanked.
    SG1->SetRowCount(2);
    SG1->ClearNormalCells();
}

void TForm1::ClearUserGrid()
{
    // The grid is emptied before the list, because its cells are drawn from AccountList through
    // the source that ShowUserList gave it.
    ClearUserRows();
    AccountList.clear();
}

const TAccount *TForm1::AccountAt(int row) const
{
    // Row 1 is index 0. With 3 accounts rows 1 to 3 are found; the header, row 4 and the blank row
    // of an empty list give null, which callers have to test.
    if (row < 1 || row > static_cast<int>(AccountList.size()))
        return nullptr;
    // The pointer leads into AccountList and does not outlive the next reading, which is why
    // aEdytujExecute and DeleteAccount copy the account before they reload the list.
    return &AccountList[static_cast<size_t>(row - 1)];
}

void TForm1::ShowAccountColumns()
{
    const bool whole = Accounts->SeesWholeAccounts();
    SG1->setColumnHidden(6, !whole);
    SG1->setColumnHidden(7, !whole);
    // The user manager is worth a column only where accounts of two show;
    // only an account database names it.
    const bool twoPlugins =
        whole && std::any_of(AccountList.begin(), AccountList.end(),
                             [this](const TAccount &a) { return a.Plugin != AccountList.front().Plugin; });
    // For an empty list any_of never calls its test, so front() is not reached and the column
    // stays hidden, as it does when all accounts name the same plugin.
    SG1->setColumnHidden(8, !twoPlugins);
}

QStringList TForm1::LoginParams() const
{
    return TSqlAccountSource::AccountParams(IBSecurityService1.Params, LoginUser);
}

QStringList TForm1::ServiceNames()
{
    IBSecurityService1.DisplayUsers();
    QStringList names;
    for (int i = 0; i < IBSecurityService1.UserInfoCount(); ++i)
        names << IBSecurityService1.UserInfo(i).UserName;
    return names;
}

bool TForm1::UseAccountDatabase(const QString &database, QString *why)
{
    try {
        TBusyCursor busy;
        // Open finishes before the assignment, so if it or ServiceNames throws, Accounts still
        // holds the source in use and the caller can go on with it. `why` is written only on
        // failure and must not be null.
        Accounts = TSqlAccountSource::Open(database, LoginParams(), ServiceNames());
        return true;
    } catch (const Exception &e) {
        *why = e.Message;
        return false;
    }
}

void TForm1::LoseAccountDatabase(const QString &why)
{
    // The text is made before Accounts is replaced, because it names the database of the source
    // being dropped.
    accountDatabaseWhy =
        QStringLiteral("połączenie z bazą kont %1 zostało zerwane: %2").arg(Accounts->AccountDatabase(), why);
    Accounts = std::make_unique<TServiceAccountSource>(IBSecurityService1);
}

void TForm1::ChooseAccountDatabase()
{
    TKnownDatabases known;
    known.Load();
    QStringList refused;
    accountDatabaseWhy.clear();
    // The first database that opens is used and the rest are not tried. The refusals met on the
    // way are then forgotten, since they are kept only in the local list until the loop runs out.
    for (const QString &target : known.Targets()) {
        QString why;
        if (UseAccountDatabase(target, &why)) {
            LoadUserList();
            return;
        }
        refused << why;
    }
    // Reached when none opened. With no known database at all the text is empty, and the status
    // bar shows its hint without a reason.
    accountDatabaseWhy = refused.join(QStringLiteral("; "));
}

void TForm1::aBazaKontExecute()
{
    TKnownDatabases known;
    known.Load();
    bool ok = false;
    // Takes everything after the first colon, so "srv:/data/k.fdb" gives "/data/k.fdb" and
    // "srv:C:\k.fdb" keeps its drive, "C:\k.fdb". A text without a colon gives nothing.
    const QString current = Accounts->AccountDatabase().section(':', 1);
    QStringList targets = known.Targets();
    if (!current.isEmpty() && !targets.contains(current))
        targets.prepend(current);
    // The box is editable, so a database not yet known can be typed. With none in use indexOf
    // gives -1, and max turns that into the first entry.
    const QString chosen =
        QInputDialog::getItem(this, QStringLiteral("Baza kont"),
                              QStringLiteral("Baza na tym serwerze, przez którą widać wszystkie konta:"), targets,
                              std::max(0, static_cast<int>(targets.indexOf(current))), true, &ok)
            .trimmed();
    if (!ok || chosen.isEmpty())
        return;
    QString why;
    // A refusal changes nothing: the source in use, its list and the reason shown in the status
    // bar all stay.
    if (!UseAccountDatabase(chosen, &why)) {
        ShowErrorReport(QStringLiteral("U1.BK.1"), why);
        return;
    }
    accountDatabaseWhy.clear();
    LoadUserList();
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::LoadUserList()
{
    // Only the rows go here. AccountList stays until the reading writes over it, because after a
    // failure UnreadableAccount takes its names from there.
    ClearUserRows();
    try {
        TBusyCursor busy;
        // Read over the list it replaces, whose room and freed names serve
        // the new one.
        try {
            Accounts->ReadAccounts(AccountList);
        } catch (const EIBError &e) {
            // The account database is gone for good (attached again once,
            // in vain): the service manager lists what it can.
            if (!e.ConnectionLost || Accounts->AccountDatabase().isEmpty())
                throw;
            // The source is swapped first, then read. This second reading stands inside the
            // handler, so if it fails too the error goes to the outer catch and is reported there,
            // not tried again.
            LoseAccountDatabase(e.Message);
            Accounts->ReadAccounts(AccountList);
        }
        ShowUserList();
    } catch (const Exception &e) {
        // Worked out before ClearUserGrid, which empties the list UnreadableAccount searches. When
        // no report comes out of it, the server's own message is shown.
        const QString report =
            IsUnreadableTagError(e.Message) ? UnreadableAccountsReport(e.Message, UnreadableAccount()) : QString();
        ClearUserGrid();
        ShowErrorReport(QStringLiteral("U1.PLU.266"), report.isEmpty() ? e.Message : report);
    } catch (...) {
        // Whatever else stops the reading, no half-read list stays behind.
        ClearUserGrid();
        throw;
    }
    // Also run after a reported failure, because the source may have changed on the way and the
    // flag columns have to go with an account database.
    ShowAccountColumns();
}

QString TForm1::UnreadableAccount()
{
    // The accounts of the last reading that are still in the list, and the
    // login; the service manager reads them one at a time.
    QStringList names{LoginUser};
    for (const TAccount &a : AccountList)
        names << a.UserName;
    names.removeDuplicates();
    TBusyCursor busy;
    return FindUnreadableAccount(IBSecurityService1, names);
}

void TForm1::ShowUserList()
{
    // The grid hears of the whole list once.
    TAdvStringGrid::TUpdate update(SG1);
    const int n = static_cast<int>(AccountList.size());
    // The lambda keeps this value until the next ShowUserList, so rows already shown go on being
    // drawn the way they were read even when Accounts is replaced in between.
    const bool whole = Accounts->SeesWholeAccounts();
    // The grid draws from the list itself: thousands of accounts are
    // neither copied into it nor cleared from it again.
    SG1->ShowSource(n, [this, whole](int col, int row) { return AccountCell(col, row, whole); });
    // The IDs and flags centred, a column at a time.
    if (n > 0) {
        // Columns 4 and 5 hold the IDs, 6 and 7 the flags, which show only with an account
        // database; the plugin in column 8 is not centred.
        const int lastCentred = whole ? 7 : 5;
        for (int col = 4; col <= lastCentred; ++col)
            SG1->SetColAlignment(col, Qt::AlignHCenter);
    }
}

QString TForm1::AccountCell(int col, int row, bool whole) const
{
    const TAccount *account = AccountAt(row);
    if (!account)
        return QString();
    switch (col) {
    case 0: return account->UserName;
    case 1: return account->FirstName;
    case 2: return account->MiddleName;
    case 3: return account->LastName;
    case 4: return QString::number(account->UserID);
    case 5: return QString::number(account->GroupID);
    default: break;
    }
    // What only an account database can tell stays blank without one.
    if (!whole)
        return QString();
    switch (col) {
    case 6: return account->Active ? QStringLiteral("tak") : QStringLiteral("nie");
    case 7: return account->Admin ? QStringLiteral("tak") : QString();
    case 8: return account->Plugin;
    default: return QString();
    }
}

// --- Account changes ---

TAccount TForm1::EditedAccount(const TAccount &before) const
{
    const TForm_EdycjaUsera *e = Form_EdycjaUsera;
    // Starts from the account as it was, so whatever the editor cannot change is carried over: the
    // name, the IDs and the plugin, and without an account database the flags and tags as well.
    // The password is not part of it and travels separately.
    TAccount after = before;
    after.FirstName = e->FirstName;
    after.MiddleName = e->MiddleName;
    after.LastName = e->LastName;
    if (e->WholeAccount) {
        after.Active = e->Active;
        after.Admin = e->Admin;
        after.Tags = e->Tags;
    }
    return after;
}

void TForm1::SelectRowOrLast(int row)
{
    // The list may have shrunk meanwhile; then the last row is the nearest.
    SG1->SetRow(std::min(row, SG1->RowCount() - 1));
}

void TForm1::OfferActivation(TAccount inactive)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Dodanie użytkownika"),
                    QStringLiteral("Konto %1 już istnieje i jest nieaktywne.\n\nAktywować je? Zachowa swoje hasło, "
                                   "dane i uprawnienia.")
                        .arg(inactive.UserName),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("Question"));
    QPushButton *activate = box.addButton(QStringLiteral("Aktywuj konto"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != activate)
        return;
    // Only the flag differs between the two accounts, and the empty password leaves the present
    // one in force, as the question promised.
    TAccount active = inactive;
    active.Active = true;
    {
        TBusyCursor busy;
        Accounts->ChangeAccount(inactive, active, QString());
    }
    LoadUserList();
    for (int row = 1; row < SG1->RowCount(); ++row)
        if (SG1->Cells(0, row) == inactive.UserName)
            SG1->SetRow(row);
}

void TForm1::aDodajExecute()
{
    TForm_EdycjaUsera *e = Form_EdycjaUsera;
    e->UserName.clear();
    e->FirstName.clear();
    e->MiddleName.clear();
    e->LastName.clear();
    e->Active = true;
    e->Admin = false;
    e->Tags.clear();
    // Runs once as a rule. A second pass comes only when the account database was lost during the
    // add: KeepTypedAfterLosing then returns true and the editor reopens with what was typed. It
    // passes any other error on, which ends the loop.
    for (bool again = true; again;) {
        again = false;
        // Asked again in each pass, because after a loss the service manager is in use and the
        // flags and tags can no longer be set.
        e->WholeAccount = Accounts->SeesWholeAccounts();
        e->ShowEditor(true);
        try {
            if (e->ModalResult == 1 && AddAccount())
                SG1->SetRow(SG1->RowCount() - 1);
        } catch (const EIBError &error) {
            again = KeepTypedAfterLosing(error);
        }
    }
    UpdateStatusBar();
    UpdateMainActions();
}

bool TForm1::AddAccount()
{
    const TForm_EdycjaUsera *e = Form_EdycjaUsera;
    // The name the server will keep, and whatever the databases still
    // hold for it: the new account would get all of that at once.
    QString problem;
    const QString name = NewAccountName(e->UserName, Accounts->SeesWholeAccounts(), &problem);
    if (!problem.isEmpty())
        throw EIBError(problem);
    // A name the server would refuse is refused before any database is read.
    Accounts->CheckName(Accounts->SeesWholeAccounts() ? name : e->UserName, true);
    // An inactive account already has this name, so activating it is offered instead; false tells
    // the caller that nothing was added.
    if (const TAccount *inactive = TAccountLifeRules::InactiveNamesake(name, AccountList)) {
        OfferActivation(*inactive);
        return false;
    }
    // A blank name is not looked up in the databases; the empty reading lets the steps below run
    // without that search.
    const TFootprintReading reading = name.trimmed().isEmpty() ? TFootprintReading{} : ReadKnownDatabases(name);
    if (reading.Cancelled)
        return false;
    const TLifeQuestion question = TAccountLifeRules::AddQuestion(name, Accounts->SeesWholeAccounts(), reading);
    const TLifePlan plan = TAccountLifeRules::Plan(question.Ask ? Ask(this, question) : TLifeAnswer::AccountOnly);
    if (!plan.ChangeAccount)
        return false;
    TAccount account = EditedAccount(TAccount{});
    // The service manager gets the name as typed, because it folds names itself; an account
    // database takes names exactly, so it gets the one worked out above.
    account.UserName = Accounts->SeesWholeAccounts() ? name : e->UserName;
    TCleanupRunner cleanup(this, AddCaption, name, QString::fromUtf8(AddAnywayText), FootprintDelayMs);
    // The order keeps account and rights in step: the rights are revoked in open transactions,
    // these are prepared, the account is added, and only then is the clean-up committed. A stop at
    // either step returns before the account is touched. Transactions left prepared by a crash
    // stay in limbo in their databases, where ResolveLimbo looks for them after a later login.
    if (plan.CleanUp && !cleanup.Revoke(reading.Footprints, LoginParams(), LoginUser))
        return false;
    // Prepared only now: nothing waits between the prepare and the request.
    if (plan.CleanUp && !cleanup.PrepareCommit(TLimboRule::CommitWhenPresent))
        return false;
    {
        TBusyCursor busy;
        // Refused, the clean-up's transactions roll back with it.
        Accounts->AddAccount(account, e->Password);
    }
    // Reached only when AddAccount did not throw, so no right is lost for good on behalf of an
    // account that was refused.
    if (plan.CleanUp)
        cleanup.Commit();
    LoadUserList();
    if (plan.CleanUp)
        ShowCleanupReport(AddCaption, cleanup.Cleanup().Report(true));
    return true;
}

void TForm1::aEdytujExecute()
{
    // Row and account are kept as copies, because LoadUserList clears the rows and rereads the
    // list before the selection is put back.
    const int row = SG1->Row();
    TAccount before;
    if (const TAccount *a = AccountAt(row))
        before = *a;
    else
        before.UserName = SG1->Cells(0, row);
    TForm_EdycjaUsera *e = Form_EdycjaUsera;
    e->UserName = before.UserName;
    e->FirstName = before.FirstName;
    e->MiddleName = before.MiddleName;
    e->LastName = before.LastName;
    e->Active = before.Active;
    e->Admin = before.Admin;
    e->Tags = before.Tags;
    for (bool again = true; again;) {
        again = false;
        e->WholeAccount = Accounts->SeesWholeAccounts();
        e->Login = LoginUser;
        // Only what the account's user manager keeps is offered.
        const TManagerKeeps keeps = ManagerKeeps(before);
        e->ActiveKept = keeps.Active;
        e->TagsKept = keeps.Tags;
        e->ManagerNote = ManagerNote(AccountList, before);
        e->ShowEditor(false);
        // The same form serves aDodajExecute, which does not set these three, so they go back to
        // their defaults after each showing, whether OK or cancelled.
        e->ActiveKept = e->TagsKept = true;
        e->ManagerNote.clear();
        if (e->ModalResult != 1)
            break;
        try {
            TBusyCursor busy;
            Accounts->ChangeAccount(before, EditedAccount(before), e->Password);
        } catch (const EIBError &error) {
            again = KeepTypedAfterLosing(error);
            continue;
        }
        // Comes before the list is read again, since a source that has to attach anew needs the
        // new password by then. An empty password means none was typed, and the login's parameters
        // stay as they are.
        if (!e->Password.isEmpty() && IsLoginsAccount(before, LoginUser, Accounts->LoginAuthMethod()))
            UseLoginPassword(e->Password);
        LoadUserList();
        SelectRowOrLast(row);
    }
    UpdateStatusBar();
    UpdateMainActions();
}

bool TForm1::KeepTypedAfterLosing(const EIBError &error)
{
    // Only a lost connection to an account database is handled here; with the service manager in
    // use there is nothing to fall back to, and the error goes on to the caller's caller.
    if (!error.ConnectionLost || Accounts->AccountDatabase().isEmpty())
        throw; // called while `error` is being handled
    // Nothing was changed: the editor comes back with what was typed, to be
    // sent through the service manager.
    LoseAccountDatabase(error.Message);
    UpdateStatusBar();
    ShowErrorReport(QStringLiteral("U1.aEE.1"),
                    error.Message + QStringLiteral("\n\nZmiany nie zapisano. Edytor wraca z tym, co wpisano; "
                                                   "bez bazy kont zapisze tylko nazwiska i hasło."));
    // Used up by the next LoadFields, which the caller's loop brings about because of the true
    // returned here.
    Form_EdycjaUsera->KeepTyped = true;
    return true;
}

void TForm1::UseLoginPassword(const QString &password)
{
    // The login's own password changed: every attachment from now on
    // (footprint, clean-up, the privileges window, a new account database)
    // takes the new one.
    for (QString &line : IBSecurityService1.Params)
        if (line.startsWith(QLatin1String("password=")))
            line = QStringLiteral("password=") + password;
    // The source in use is told as well, since it was opened with the parameters from before the
    // change.
    Accounts->SetLoginParams(LoginParams());
}

void TForm1::aUsunExecute()
{
    const int row = SG1->Row();
    try {
        DeleteAccount(row);
    } catch (const Exception &e) {
        // Unlike an add or an edit, a delete has nothing typed that could be lost, so a failure
        // ends in a report and the editor's retry is not needed.
        ShowErrorReport(QStringLiteral("U1.aUE.129"), e.Message);
    }
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::DeleteAccount(int row)
{
    // For a row without an account behind it the defaults stand and the grid gives the name, which
    // may be empty.
    TAccount account;
    if (const TAccount *a = AccountAt(row))
        account = *a;
    account.UserName = SG1->Cells(0, row);
    // A name the service would refuse is refused before any database is read.
    Accounts->CheckName(account.UserName, false);
    // What stays in the databases after the login goes.
    const TFootprintReading reading = ReadKnownDatabases(account.UserName);
    if (reading.Cancelled)
        return;
    const TLifePlan plan = TAccountLifeRules::Plan(
        Ask(this, TAccountLifeRules::DeleteQuestion(account, AccountList, Accounts->SeesWholeAccounts(), reading)));
    // Blocking is the answer that keeps the account: it is only made inactive, with password and
    // rights as they were. It returns before the clean-up is even set up, so nothing is revoked in
    // any database.
    if (plan.Block) {
        TAccount blocked = account;
        blocked.Active = false;
        {
            TBusyCursor busy;
            Accounts->ChangeAccount(account, blocked, QString());
        }
        LoadUserList();
        SelectRowOrLast(row);
        return;
    }
    if (!plan.ChangeAccount)
        return;
    // Made even when no clean-up was chosen; each use below is then skipped, and the account alone
    // is deleted.
    TCleanupRunner cleanup(this, DeleteCaption, account.UserName, QStringLiteral("Usuń mimo to"), FootprintDelayMs);
    // Stopped, or called off at the second question: nothing changes anywhere.
    if (plan.CleanUp && !cleanup.Revoke(reading.Footprints, LoginParams(), LoginUser))
        return;
    // Prepared only now: nothing waits between the prepare and the request.
    if (plan.CleanUp && !cleanup.PrepareCommit(TLimboRule::CommitWhenGone))
        return;
    {
        TBusyCursor busy;
        // Refused, nothing changes anywhere: the revokes roll back with the runner.
        Accounts->DeleteAccount(account);
    }
    // Reached only when DeleteAccount did not throw. Committed earlier, the revokes would stay
    // even if the server then refused the delete, leaving an account without its rights.
    if (plan.CleanUp)
        cleanup.Commit();
    LoadUserList();
    SelectRowOrLast(row);
    if (plan.CleanUp)
        ShowCleanupReport(DeleteCaption, cleanup.Cleanup().Report(true));
}

TFootprintReading TForm1::ReadKnownDatabases(const QString &account)
{
    TKnownDatabases known;
    known.Load();
    TFootprintReading reading =
        TFootprintReader::Read(this, known.Targets(), LoginParams(), account, FootprintDelayMs);
    // Shown before the reading is returned, so the administrator knows of records locked by such
    // transactions before being asked what to do; it is shown after a cancelled reading too.
    ShowLimboReport(TLimboTransactions::Report(reading.Limbo));
    return reading;
}

void TForm1::ResolveLimbo()
{
    TKnownDatabases known;
    known.Load();
    std::vector<TLimboFinding> found;
    {
        TBusyCursor busy;
        // The findings of all databases are gathered first and shown in one box, after the busy
        // cursor's block has ended.
        for (const QString &database : known.Targets()) {
            const std::vector<TLimboFinding> limbo = TLimboTransactions::Resolve(database, LoginParams());
            found.insert(found.end(), limbo.begin(), limbo.end());
        }
    }
    ShowLimboReport(TLimboTransactions::Report(found));
}

void TForm1::ShowLimboReport(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Transakcje w zawieszeniu"),
                    QStringLiteral("W znanych bazach są transakcje w zawieszeniu (przygotowane, niezakończone); "
                                   "dopóki trwają, rekordy, które zmieniły, są zablokowane:\n") +
                        lines.join('\n'),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("LimboReport"));
    TOrdinaryCursor ordinary;
    box.exec();
}

void TForm1::aDostepKontaExecute()
{
    const QString account = SG1->Cells(0, SG1->Row());
    if (account.isEmpty() || !IBSecurityService1.Active())
        return;
    // Null for a row without an account, which the window then treats as active. Inactive is known
    // only from an account database.
    const TAccount *listed = AccountAt(SG1->Row());
    TForm_DostepKonta view(this, account, ReadKnownDatabases(account), listed && !listed->Active);
    view.OnOpenDatabase = [this, account](const QString &database) { OpenPrivilegesOn(database, account); };
    view.exec();
}

void TForm1::OpenPrivilegesOn(const QString &database, const QString &account)
{
    for (int row = 1; row < SG1->RowCount(); ++row)
        if (SG1->Cells(0, row) == account)
            SG1->SetRow(row);
    // The target is set before ShowModal, which returns only once the privileges window is closed;
    // the account's row was selected above for the same reason.
    Form_Uprawnienia->OpenAtShowing(database);
    Form_Uprawnienia->ShowModal();
}

void TForm1::SG1_OnDblClickCell(int row, int col)
{
    // This calls the handler directly, past the action, so the action's state has to be asked
    // here: with no server attached a double click does nothing. Row 0 is the header.
    if (row > 0 && col >= 0 && aEdytuj->isEnabled())
        aEdytujExecute();
}
