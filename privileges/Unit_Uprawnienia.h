#pragma once
#include "privileges/GranteeList.h"
#include "privileges/KnownDatabasesMenu.h"
#include "privileges/NameFilter.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/PrivilegeSession.h"
#include "ui/Controls.h"
#include "ui/Images.h"
#include <QMessageBox>
#include <functional>
#include <memory>

class Exception;

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSplitter;
class TAdvPanel;
class TAdvStringGrid;
class TFilterEdit;
class TGranteeActs;

class TOpenDialog;
class TReportExport;
class TRolePanel;
class TShape;
class TToolGlowButton;

// The privileges accounts and roles hold in one database file. The window
// builds, wires and draws: the session reads and runs, the rules decide.
class TForm_Uprawnienia : public TForm {
    Q_OBJECT
public:
    explicit TForm_Uprawnienia(QWidget *owner);
    ~TForm_Uprawnienia() override;

    // The database, its transaction, the reads and the changes.
    TPrivilegeSession &Session() { return session; }
    const TPrivilegeSession &Session() const { return session; }
    // The grantee every act targets: set only when a shown row is selected.
    const TGrantee &Selected() const { return selected; }
    // What the matrix shows of the selected grantee, from its records.
    const TAccountAccess &Access() const { return access; }
    // The file (or alias) chosen last.
    const QString &DatabaseFile() const { return databaseFile; }
    // Opens a known database (a path or an alias), as a choice in "Wybór DB" would.
    void ChooseKnownDatabase(const QString &target);
    // Opened at the next showing: set by the main window's view of one account's access.
    void OpenAtShowing(const QString &target) { startDatabase = target; }
    // The GRANT statements that give the selected grantee exactly what the
    // matrix shows; the records no statement gives back go to `unwritten`.
    QStringList PrivilegeScript(QStringList *unwritten = nullptr) const;
    // Reads the selected grantee's records again and draws them.
    void LoadPrivileges();
    // Empties the matrix and forgets what the database held.
    void ClearPrivilegeGrid();
    // The names read at connecting: those holding privileges as users, and the roles.
    const QStringList &GranteeNames() const { return granteeNames; }
    const QStringList &DatabaseRoles() const { return databaseRoles; }
    // The accounts the window knows, read on connect where the database can tell them.
    const std::vector<TAccount> &Accounts() const { return grantees.Accounts(); }

    static constexpr const char *ServerDataFolder = "/var/lib/firebird/3.0/data";
    // The open dialog: null until OpenDialog() first builds it.
    TOpenDialog *OpenDialog1 = nullptr;
    TOpenDialog *OpenDialog();

    QAction *aWyborDB, *aPolacz, *aRozlacz, *aWykonaj, *aGranAll, *aGranAllWGO, *aRevokeAll, *aZatwierdz, *aOdrzuc;
    // Undoes the last change since the last commit or roll-back.
    QAction *aCofnij;
    QAction *aNowaRola, *aUsunRole;
    // F5: the grantees, the roles and the matrix read again; pending changes stay.
    QAction *aOdswiez;
    // Ctrl+F: into the filter above the grid last used.
    QAction *aSzukaj;
    // Every privilege of the database as CSV or a restoring script.
    QAction *aRaport;
    // Who can reach the matrix's current object (F4).
    QAction *aDostep;
    QAction *aMapowania;
    QAction *aKopiujSQL;
    // F6: the current table's columns against UPDATE and REFERENCES.
    QAction *aKolumny;
    // A name left without an account, or code: every record of it revoked at once.
    QAction *aOdbierzWszystko;
    TAdvPanel *AdvPanel1;
    TToolGlowButton *AdvGlowButton1, *AdvGlowButton2, *AdvGlowButton3, *AdvGlowButton4, *AdvGlowButton5,
        *AdvGlowButton6, *AdvGlowButton7;
    TShape *Shape1, *Shape2, *Shape3;
    QCheckBox *cbxDlaWTabel, *cbxWithGrantOption;
    QWidget *AdvPanel2;
    QLabel *Label1;
    QSplitter *AdvSplitter1, *MatrixSplitter;
    TAdvStringGrid *SG1, *SG2;
    // Narrow the grantee list and the matrix to the names that contain the text.
    TFilterEdit *edtFiltrKont, *edtFiltrObiektow;
    // Above the matrix while the grantee filter shows no one: why it is empty.
    QLabel *lblBezOdbiorcy;
    // Above the matrix while PUBLIC is selected: its changes reach everyone.
    QLabel *lblPublic;
    // Above the grantees while neither this database nor the main window
    // sees inactive accounts: a name without an account may be one.
    QLabel *lblBezKontNieaktywnych;
    // Every role of the database and whether the selected account holds it.
    TRolePanel *RolePanel;
    // The states' pictures: the ball, the square.
    TImageList ImageListSG2;
    // "Raport…", with its save dialog and progress.
    TReportExport *Report;
    QMenu *popmenuSG1, *popmenuSG2, *popmenuWykonaj;
    // The drop-down of "Wybór DB": the databases opened before and the
    // server's aliases, each one choice away.
    TKnownDatabasesMenu *popmenuBazy;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // --- Building ---
    void BuildActions();
    void BuildToolbar();
    void BuildGrids();
    void BuildRolePanel();

    // --- Connection and transaction ---
    void FormClose();
    void ConnectDatabase();
    void DisconnectDatabase();
    // The accounts, objects, grantees and the selected grantee's records.
    // Stopped by a transaction in limbo: with `endLimbo`, Kandrell's own is
    // ended by its rule and the reading runs once more; another's is named.
    void ReadDatabase(bool endLimbo);
    QMessageBox::StandardButton AskCommit();
    void CommitChanges();
    void RollbackChanges();
    void aWyborDBExecute();
    void aPolaczExecute();
    void aRozlaczExecute();
    void aZatwierdzExecute();
    void aOdrzucExecute();
    void aCofnijExecute();
    void aOdswiezExecute();

    // --- What is shown ---
    void UpdateCaption();
    void UpdatePrivilegeActions();
    void UpdatePendingHints();
    void UpdateRoleControls();
    void LoadTables();
    void LoadGrantees();
    void ClearStates();
    // The grantee rows read again after roles were made, dropped or undone;
    // `keep` stays selected where it still is. A copy: the reading moves
    // the selection, and with it `selected`.
    void ReloadGrantees(TGrantee keep);
    // The objects, the grantees, the roles and the selected grantee's states,
    // read again; the matrix's current object stays current where it still is.
    void ReloadAll();
    void ReloadAfterChange();
    // Whether a grantee is selected and shown: the only one anything acts on.
    bool GranteeShown() const;
    QString CellKeyword(int row, int col) const;
    // A matrix cell's text: the object's name, or the state of its records.
    QString MatrixText(int col, int row) const;
    // "procedura P", "tabela T": what the name cell of a row stands for.
    QString ObjectHint(int row) const;
    QStringList AccountNames() const;
    // The grantee of SG1's `row`: its name and kind.
    TGrantee RowGrantee(int row) const;
    // SG1's rows as the grantee list has them.
    void FillGranteeGrid();
    // The account rows: the main window's list where it is every account
    // of the security database this one uses; else the names and active
    // flags read through this window's own attachment, or the main window's
    // list where this database cannot tell them.
    void LoadAccounts();
    // Whether the main window's list is every account that can use this database.
    bool MainListServes();
    // `list` as the account rows, the selected account kept where it is
    // listed; the rows show it, not a copy, until the next call.
    void ShowAccounts(const std::vector<TAccount> &list);
    // The filter shows no grantee: nothing is selected, the matrix is empty.
    void ShowNoGrantee();
    void ApplyGranteeFilter();
    void ApplyObjectFilter();
    void GranteeRowsChanged();
    void ObjectRowsChanged();

    // --- Acts: each asks the rules for its statements and runs them ---
    // Runs `groups` as one change through the session; a refusal is reported
    // under `tag`, or, with `refusals`, kept there (each text once) for the caller to say.
    void RunChange(const QString &tag, const std::vector<QStringList> &groups, QStringList *refusals = nullptr);
    void TogglePrivilege(int col, int row);
    // GRANT ALL, GRANT ALL WITH GRANT OPTION or REVOKE ALL on the current row,
    // or on every shown table and view: one undo step.
    void RunRowAct(TAccountAccess::TRowAct act, bool allRows);
    void ToggleMembership(int row);
    void ToggleAudit(const TObjectAudit &audit, int auditRow, int col);
    void aWykonajExecute();
    void aKopiujSQLExecute();
    void aKolumnyExecute();
    void aOdbierzWszystkoExecute();
    void aNowaRolaExecute();
    void aUsunRoleExecute();
    void aSzukajExecute();
    void aRaportExecute();
    void aDostepExecute();

    // --- Events ---
    void SGX_OnEnterExit(TAdvStringGrid *grid);
    void SG1_OnSelectionChanged(int row);
    void SG1_OnGetCellStyle(int row, QColor &colour, QFont &font);
    void SG1_OnDrawCell(int row, const QRect &rect, QPainter &painter);
    void SG2_OnGetAccessibleText(int col, int row, QString &text);
    void SG2_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter);
    void SG2_OnDblClickCell(int row, int col);
    void SG2_OnKeyPress(QChar &key);

    // Runs what Qt calls into this window; a lost connection found on the way is dropped.
    void Handle(const std::function<void()> &handler);
    // After a failure: when the attachment is gone, ends disconnected with
    // nothing pending and the matrix cleared. True when it did.
    bool DropIfConnectionLost(const Exception &e);
    // The failure's text for the error report; a conflict with another
    // attachment says what happened and what to do.
    QString ReportedText(const Exception &e);

    TPrivilegeSession session;
    // New role, drop role, "Odbierz wszystko": their questions and statements.
    std::unique_ptr<TGranteeActs> Acts;
    QString databaseFile;
    QString startDatabase;
    TGrantee selected;
    TAccountAccess access;
    // The tables of the matrix and the lookup of a record's row.
    TPrivilegeMatrix matrix;
    // Every role of the database, RDB$ADMIN included, and every name that
    // holds privileges here as a user, as read at connecting.
    QStringList databaseRoles, granteeNames;
    // SG1's rows: the accounts, then the database's roles, PUBLIC, its code
    // and the names that hold privileges here but have no account.
    TGranteeList grantees;
    // The accounts read here where the main window's list does not serve
    // (the grantee list shows them, or the main window's list, in place).
    std::vector<TAccount> ownAccounts;
    // Neither this database nor the main window sees inactive accounts.
    bool inactiveUnseen = false;
    // SG1's accounts are every account that can use the database: only then
    // is a name without an account left over after a deleted one.
    bool accountsWhole = true;
    // The account rows are the main window's list, taken when connecting or
    // refreshing: an account made since elsewhere is not among them.
    bool takenAccounts = false;
    // While the account rows are read again, a selection moved among them
    // reads no records: the reader reads the selected grantee's afterwards.
    bool accountRowsChanging = false;
    TNameFilter granteeFilter, objectFilter;
    TAdvStringGrid *lastGrid = nullptr;
};

extern TForm_Uprawnienia *Form_Uprawnienia;
