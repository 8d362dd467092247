#pragma once
#include "accounts/TAccountSource.h"
#include "server/TIBSecurityService.h"
#include "ui/Images.h"
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
struct TFootprintReading;
class QLabel;
class QStatusBar;
class QTimer;
class TAdvPanel;
class TAdvStringGrid;
class TShape;
class TToolGlowButton;

// The main window: the server's accounts and the actions on them.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    QTimer *Timer1;
    TIBSecurityService IBSecurityService1;
    TAdvPanel *AdvPanel1;
    TShape *Shape1, *Shape2, *Shape3;
    TToolGlowButton *AdvGlowButton1, *AdvGlowButton2, *AdvGlowButton3, *AdvGlowButton4, *AdvGlowButton5,
        *AdvGlowButton6;
    TImageList ImageList16, ImageList16NA;
    QAction *aPolacz, *aRozlacz, *aDodaj, *aEdytuj, *aUsun, *aUpraw;
    TAdvStringGrid *SG1;
    QStatusBar *StatusBar1;
    TToolGlowButton *AdvGlowButton7;
    QAction *aProgramyNZ;
    // The selected account's privileges, roles and objects in every known database.
    QAction *aDostepKonta;
    QMenu *popmenuSG1;
    // Chooses the database through which the accounts are read and changed.
    QAction *aBazaKont;
    // Where the accounts come from: the service manager, or the account
    // database once one serves; and the accounts last read, one per grid row.
    std::unique_ptr<TAccountSource> Accounts;
    std::vector<TAccount> AccountList;
    // How long reading the known databases runs before its progress shows.
    int FootprintDelayMs = 500;
    QString LoginUser;
    // The login's connection lines for a database attachment, with the role
    // that gives a server administrator its rights there.
    QStringList LoginParams() const;
    // "Transakcje w zawieszeniu": what was found in limbo and what was done; nothing when empty.
    void ShowLimboReport(const QStringList &lines);

    // Opens the maker's page; replaceable where no browser may start.
    std::function<void(const QUrl &)> OpenUrl;
    static constexpr const char *MakerPage = "https://vostmark.pl/";

    QString PanelText(int panel) const;

    void UpdateMainActions();
    void UpdateStatusBar();
    void ConnectServer();
    void DisconnectServer();
    void LoadUserList();
    void ClearUserGrid();
    // Blanks the grid and leaves the account list for the next reading.
    void ClearUserRows();
    // Draws the account list in the grid.
    void ShowUserList();
    // The account shown in a grid row, or none.
    const TAccount *AccountAt(int row) const;
    // The text of the account grid's cell, from the account list.
    QString AccountCell(int col, int row, bool whole) const;
    // Takes the first known database that can serve as the account database.
    void ChooseAccountDatabase();
    // Takes `database` as the account database; false, with the reason
    // in `why`, when it cannot serve.
    bool UseAccountDatabase(const QString &database, QString *why);
    // The account database stopped answering (`why`): the service manager
    // serves from now on, and the status bar says why.
    void LoseAccountDatabase(const QString &why);
    // Why no known database served as the account database, for the status bar.
    QString accountDatabaseWhy;

    void aPolaczExecute();
    void aRozlaczExecute();
    void aDodajExecute();
    void aEdytujExecute();
    void aUsunExecute();
    void aUprawExecute();
    void aProgramyNZExecute();
    void aDostepKontaExecute();
    void aBazaKontExecute();
    // The privileges window on `database`, with `account` selected.
    void OpenPrivilegesOn(const QString &database, const QString &account);
    void SG1_OnDblClickCell(int row, int col);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void Timer1_OnTimer();
    void SG1_OnSelectionChanged();
    void BuildToolbar();
    void BuildGrid();
    void BuildStatusBar();

    void ShowAccountColumns();
    // Offers to activate `inactive` in place of adding an account of its name;
    // a copy, since the reload replaces the list it came from.
    void OfferActivation(TAccount inactive);
    // The editor's new account, after the question the known databases call
    // for; false when nothing was added.
    bool AddAccount();
    // The account of `row`, after the question and with the answer's clean-up.
    void DeleteAccount(int row);
    // The editor's fields and the account it was opened on, as a changed account.
    TAccount EditedAccount(const TAccount &before) const;
    // After a change refused with `error`: when the account database was
    // lost (attached again in vain), the service manager serves from now on,
    // the administrator is told, and the editor is to come back with what
    // was typed (true). Any other error is thrown on.
    bool KeepTypedAfterLosing(const class EIBError &error);
    // The login's own password from now on.
    void UseLoginPassword(const QString &password);
    // Selects `row`, or the last one when the list has shrunk meanwhile.
    void SelectRowOrLast(int row);
    QStringList ServiceNames();
    // The account whose tags the server cannot read, among those known; or empty.
    QString UnreadableAccount();

    // The fifth names the account database, or says what needs one.
    QLabel *panels[5];
    // What `account` holds in every known database.
    TFootprintReading ReadKnownDatabases(const QString &account);
    // Ends Kandrell's transactions left in limbo in every known database, and says so.
    void ResolveLimbo();
    bool shownOnce = false;
};

extern TForm1 *Form1;
