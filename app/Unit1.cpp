#include "app/Unit1.h"
#include "accounts/AccountCleanup.h"
#include "accounts/FootprintReader.h"
#include "accounts/Unit_DostepKonta.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "privileges/KnownDatabases.h"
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

// What to do with an account's leftover records: the box names "first"
// (act on them too), "second" (the account alone) and Anuluj, the default.
enum class TLeftoverAnswer { First, Second, Cancel };
TLeftoverAnswer AskAboutLeftovers(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text,
                                  const QString &first, const QString &second)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("Question"));
    QPushButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton *secondButton = box.addButton(second, QMessageBox::YesRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == firstButton    ? TLeftoverAnswer::First
           : box.clickedButton() == secondButton ? TLeftoverAnswer::Second
                                                 : TLeftoverAnswer::Cancel;
}

} // namespace

TForm1::TForm1()
    : ImageList16(MakeImageList16()), ImageList16NA(MakeDisabledLook(ImageList16)),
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
    AdvPanel1 = MakeToolbar(this,
                            {AdvGlowButton1, AdvGlowButton2, Shape1, AdvGlowButton3, AdvGlowButton4, AdvGlowButton5,
                             Shape2, AdvGlowButton6, Shape3},
                            AdvGlowButton7);
}

void TForm1::BuildGrid()
{
    SG1 = new TAdvStringGrid(6, this);
    SG1->setAccessibleName(QStringLiteral("Konta serwera"));
    const char *headers[] = {"User Name", "First Name", "Middle Name", "Last Name", "User ID", "Group ID"};
    const int widths[] = {120, 120, 120, 120, 60, 60};
    for (int col = 0; col < 6; ++col) {
        SG1->SetCell(col, 0, QString::fromLatin1(headers[col]));
        SG1->SetColWidth(col, widths[col]);
    }
    SG1->OnSelectionChanged = [this](int, int) { RunHandler([this] { SG1_OnSelectionChanged(); }); };
    SG1->OnDblClickCell = [this](int row, int col) { RunHandler([=] { SG1_OnDblClickCell(row, col); }); };
    popmenuSG1 = new QMenu(this);
    popmenuSG1->addAction(aEdytuj);
    popmenuSG1->addAction(aUsun);
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aUpraw);
    popmenuSG1->addAction(aDostepKonta);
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
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QLabel(StatusBar1);
        panels[i]->setFixedWidth(widths[i]);
        panels[i]->setAlignment((i == 0 || i == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (i != 1)
            panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->addWidget(panels[i]);
    }
}

QString TForm1::PanelText(int panel) const
{
    return panels[panel]->text();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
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
    Timer1->start();
}

void TForm1::Timer1_OnTimer()
{
    Timer1->stop();
    ConnectServer();
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::FormClose()
{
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
    // Compared as the server folds names: ASCII letters only.
    const QString name = ServiceFoldedName(SG1->Cells(0, SG1->Row()));
    aPolacz->setEnabled(!attached);
    aRozlacz->setEnabled(attached);
    aDodaj->setEnabled(attached);
    aEdytuj->setEnabled(attached);
    // The empty row of an empty list names no account to delete.
    aUsun->setEnabled(attached && !name.isEmpty() && name != QLatin1String("SYSDBA") && name != LoginUser);
    aUpraw->setEnabled(attached);
    aDostepKonta->setEnabled(attached && !SG1->Cells(0, SG1->Row()).isEmpty());
}

void TForm1::UpdateStatusBar()
{
    if (IBSecurityService1.Active()) {
        panels[0]->setText(LoginUser);
        panels[1]->setText(QStringLiteral("Użytkowników:"));
        panels[2]->setText(QString::number(IBSecurityService1.UserInfoCount()));
    } else {
        for (int i = 0; i < 3; ++i)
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
        {
            TBusyCursor busy;
            IBSecurityService1.Attach();
        }
        // The name the server knows this login by: it upper-cases ASCII
        // letters only, so "łukasz" logs in as łUKASZ, not ŁUKASZ.
        LoginUser = ServiceFoldedName(Form_Polaczenie->LoginName);
        if (IBSecurityService1.Active())
            LoadUserList();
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
        LoginUser.clear();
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

void TForm1::ClearUserGrid()
{
    SG1->ClearNormalCells();
    SG1->SetRowCount(2);
}

namespace {

// A number as text, the last one made kept for the next that is the same.
class TNumberText {
public:
    const QString &Text(int value)
    {
        if (text.isNull() || value != number) {
            number = value;
            text = QString::number(value);
        }
        return text;
    }

private:
    int number = 0;
    QString text;
};

} // namespace

void TForm1::LoadUserList()
{
    ClearUserGrid();
    try {
        TBusyCursor busy;
        // The grid hears of the whole list once, not cell by cell.
        TAdvStringGrid::TUpdate update(SG1);
        IBSecurityService1.DisplayUsers();
        const int n = IBSecurityService1.UserInfoCount();
        SG1->SetRowCount(n > 0 ? n + 1 : 2);
        // Most accounts share their IDs (0): each number is written once.
        TNumberText ids;
        for (int i = 0; i < n; ++i) {
            const TUserInfo &user = IBSecurityService1.UserInfo(i);
            const int row = i + 1;
            SG1->SetCell(0, row, user.UserName);
            SG1->SetCell(1, row, user.FirstName);
            SG1->SetCell(2, row, user.MiddleName);
            SG1->SetCell(3, row, user.LastName);
            SG1->SetCell(4, row, ids.Text(user.UserID));
            SG1->SetCell(5, row, ids.Text(user.GroupID));
            SG1->SetAlignment(4, row, Qt::AlignHCenter);
            SG1->SetAlignment(5, row, Qt::AlignHCenter);
        }
    } catch (const Exception &e) {
        ShowErrorReport(QStringLiteral("U1.PLU.266"), e.Message);
    }
}

// --- Account changes ---

void TForm1::CopyEditorToService()
{
    IBSecurityService1.UserName = Form_EdycjaUsera->UserName;
    IBSecurityService1.SetFirstName(Form_EdycjaUsera->FirstName);
    IBSecurityService1.SetMiddleName(Form_EdycjaUsera->MiddleName);
    IBSecurityService1.SetLastName(Form_EdycjaUsera->LastName);
    IBSecurityService1.SetUserID(0);
    IBSecurityService1.SetGroupID(0);
    IBSecurityService1.SetPassword(Form_EdycjaUsera->Password);
}

void TForm1::aDodajExecute()
{
    Form_EdycjaUsera->UserName.clear();
    Form_EdycjaUsera->FirstName.clear();
    Form_EdycjaUsera->MiddleName.clear();
    Form_EdycjaUsera->LastName.clear();
    Form_EdycjaUsera->ShowEditor(true);
    if (Form_EdycjaUsera->ModalResult == 1) {
        // A name the server would refuse is refused before any database is read.
        IBSecurityService1.CheckRequestName(Form_EdycjaUsera->UserName, true);
        // The name the server will keep, and whatever the databases still
        // hold for it: the new account would get all of that at once.
        const QString name = ServiceFoldedName(Form_EdycjaUsera->UserName);
        TAccountCleanup cleanup;
        bool clean = false;
        if (!name.trimmed().isEmpty()) {
            const TFootprintReading reading = ReadKnownDatabases(name);
            if (reading.Cancelled)
                return;
            if (reading.HoldsAnything()) {
                const TLeftoverAnswer answer = AskAboutLeftovers(
                    this, QMessageBox::Warning, QStringLiteral("Dodanie użytkownika"),
                    QStringLiteral("Konto o tej nazwie dostanie od razu: ") + '\n' +
                        (reading.Lines() + reading.Unopened()).join('\n'),
                    QStringLiteral("Najpierw odbierz wszystko"), QStringLiteral("Dodaj mimo to"));
                if (answer == TLeftoverAnswer::Cancel)
                    return;
                clean = answer == TLeftoverAnswer::First;
            }
            if (clean) {
                TBusyCursor busy;
                cleanup.Prepare(reading.Footprints, IBSecurityService1.Params, LoginUser);
            }
        }
        CopyEditorToService();
        {
            TBusyCursor busy;
            // Refused, the cleanup's transactions roll back with it.
            IBSecurityService1.AddUser();
        }
        if (clean) {
            TBusyCursor busy;
            cleanup.CommitAll();
        }
        LoadUserList();
        SG1->SetRow(SG1->RowCount() - 1);
        if (clean)
            ShowCleanupReport(QStringLiteral("Dodanie użytkownika"), cleanup.Report(true));
    }
    UpdateStatusBar();
    UpdateMainActions();
}

void TForm1::aEdytujExecute()
{
    int row = SG1->Row();
    Form_EdycjaUsera->UserName = SG1->Cells(0, row);
    Form_EdycjaUsera->FirstName = SG1->Cells(1, row);
    Form_EdycjaUsera->MiddleName = SG1->Cells(2, row);
    Form_EdycjaUsera->LastName = SG1->Cells(3, row);
    Form_EdycjaUsera->ShowEditor(false);
    if (Form_EdycjaUsera->ModalResult == 1) {
        CopyEditorToService();
        {
            TBusyCursor busy;
            IBSecurityService1.ModifyUser();
        }
        LoadUserList();
        // The list may have shrunk meanwhile; then the last row is the nearest.
        if (row >= SG1->RowCount())
            row = SG1->RowCount() - 1;
        SG1->SetRow(row);
    }
    UpdateMainActions();
}

void TForm1::aUsunExecute()
{
    int row = SG1->Row();
    const QString name = SG1->Cells(0, row);
    try {
        // A name the service would refuse is refused before any database is read.
        IBSecurityService1.CheckRequestName(name, false);
    } catch (const Exception &e) {
        ShowErrorReport(QStringLiteral("U1.aUE.129"), e.Message);
        UpdateStatusBar();
        UpdateMainActions();
        return;
    }
    // What stays in the databases after the login goes.
    const TFootprintReading reading = ReadKnownDatabases(name);
    if (reading.Cancelled)
        return;
    QString question = QStringLiteral("Na pewno usunąć użytkownika: ") + name;
    const QStringList held = reading.Lines(), unopened = reading.Unopened();
    if (!held.isEmpty())
        question += QStringLiteral("\n\nW bazach zostaje po nim:\n") + held.join('\n');
    for (const TAccountFootprint &f : reading.Footprints)
        if (!f.OwnedWarning().isEmpty())
            question += QStringLiteral("\n") + f.Database + QStringLiteral(": ") + f.OwnedWarning();
    const bool gaveAny = std::any_of(reading.Footprints.begin(), reading.Footprints.end(),
                                     [](const TAccountFootprint &f) { return !f.Given.empty(); });
    if (gaveAny)
        question += QStringLiteral("\n\nOdebranie uprawnień zabiera też to, co konto nadało innym: serwer odbiera "
                                   "je razem z jego prawem nadawania.");
    if (!unopened.isEmpty())
        question += QStringLiteral("\n\nTych baz nie otwarto:\n") + unopened.join('\n');
    bool yes = false, clean = false;
    if (!reading.HoldsAnything()) {
        yes = AskQuestion(this, question, QStringLiteral("Usunięcie użytkownika"), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
    } else {
        const TLeftoverAnswer answer =
            AskAboutLeftovers(this, QMessageBox::Question, QStringLiteral("Usunięcie użytkownika"), question,
                              QStringLiteral("Usuń konto i odbierz uprawnienia"), QStringLiteral("Usuń tylko konto"));
        clean = answer == TLeftoverAnswer::First;
        yes = answer != TLeftoverAnswer::Cancel;
    }
    if (yes) {
        TAccountCleanup cleanup;
        try {
            if (clean) {
                TBusyCursor busy;
                cleanup.Prepare(reading.Footprints, IBSecurityService1.Params, LoginUser);
            }
            IBSecurityService1.UserName = name;
            {
                TBusyCursor busy;
                // Refused, nothing changes anywhere: the revokes roll back.
                IBSecurityService1.DeleteUser();
            }
            if (clean) {
                TBusyCursor busy;
                cleanup.CommitAll();
            }
            LoadUserList();
            if (row >= SG1->RowCount())
                row = SG1->RowCount() - 1;
            SG1->SetRow(row);
            if (clean)
                ShowCleanupReport(QStringLiteral("Usunięcie użytkownika"), cleanup.Report(true));
        } catch (const Exception &e) {
            cleanup.RollbackAll();
            ShowErrorReport(QStringLiteral("U1.aUE.129"), e.Message);
        }
    }
    UpdateStatusBar();
    UpdateMainActions();
}

TFootprintReading TForm1::ReadKnownDatabases(const QString &account)
{
    TKnownDatabases known;
    known.Load();
    return TFootprintReader::Read(this, known.Targets(), IBSecurityService1.Params, account, FootprintDelayMs);
}

void TForm1::aDostepKontaExecute()
{
    const QString account = SG1->Cells(0, SG1->Row());
    if (account.isEmpty() || !IBSecurityService1.Active())
        return;
    TForm_DostepKonta view(this, account, ReadKnownDatabases(account));
    view.OnOpenDatabase = [this, account](const QString &database) { OpenPrivilegesOn(database, account); };
    view.exec();
}

void TForm1::OpenPrivilegesOn(const QString &database, const QString &account)
{
    for (int row = 1; row < SG1->RowCount(); ++row)
        if (SG1->Cells(0, row) == account)
            SG1->SetRow(row);
    Form_Uprawnienia->OpenAtShowing(database);
    Form_Uprawnienia->ShowModal();
}

void TForm1::SG1_OnDblClickCell(int row, int col)
{
    if (row > 0 && col >= 0 && aEdytuj->isEnabled())
        aEdytujExecute();
}
