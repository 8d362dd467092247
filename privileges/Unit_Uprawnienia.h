#pragma once
#include "privileges/AuditRules.h"
#include "privileges/NameFilter.h"
#include "privileges/PrivilegeRules.h"
#include "privileges/RoleRules.h"
#include "server/TIBDatabase.h"
#include "server/TIBQuery.h"
#include "ui/Controls.h"
#include "ui/Images.h"
#include <QHash>
#include <QMessageBox>
#include <functional>

class Exception;

class QAction;
class QCheckBox;
class QFileDialog;
class TOpenDialog;
class QLabel;
class QPushButton;
class QMenu;
class QSplitter;
class TAdvStringGrid;
class TShape;
class TAdvPanel;
class TFilterEdit;
class TToolGlowButton;

// Table privileges of the server's accounts in one database file.
class TForm_Uprawnienia : public TForm {
    Q_OBJECT
public:
    explicit TForm_Uprawnienia(QWidget *owner);
    ~TForm_Uprawnienia() override;

    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    // The report reads what the server holds, never the pending changes.
    TIBTransaction IBTransactionRaport;
    TIBQuery sqlTabele, sqlUprawnienia, sqlQuery1, sqlGrantees, sqlRole, sqlRoleCounts, sqlRaport, sqlDostep,
        sqlCzlonkowie, sqlWlasciciel, sqlDrogi;
    // The open dialog: null until OpenDialog() first builds it.
    TOpenDialog *OpenDialog1 = nullptr;
    TOpenDialog *OpenDialog();
    // The report's save dialog: null until first used.
    QFileDialog *ReportDialog1 = nullptr;
    QFileDialog *ReportDialog();
    // How long a report runs before its progress dialog shows.
    int ReportProgressDelayMs = 500;
    static constexpr const char *ServerDataFolder = "/var/lib/firebird/3.0/data";
    // How long a statement waits for a record another attachment holds.
    static constexpr int LockTimeoutSeconds = 5;
    QAction *aWyborDB, *aPolacz, *aRozlacz, *aWykonaj, *aGranAll, *aGranAllWGO, *aRevokeAll, *aZatwierdz, *aOdrzuc;
    // Undoes the last change since the last commit or roll-back.
    QAction *aCofnij;
    QAction *aNowaRola, *aUsunRole;
    // Ctrl+F: into the filter above the grid last used.
    QAction *aSzukaj;
    // Every privilege of the database as CSV or a restoring script.
    QAction *aRaport;
    // Who can reach the matrix's current object (F4).
    QAction *aDostep;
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
    // Every role of the database and whether the selected account holds it.
    QWidget *RolePanel;
    TAdvStringGrid *SG3;
    // What a membership gives, or why the list is inert.
    QLabel *lblRole;
    QPushButton *btnNowaRola, *btnUsunRole;
    QMenu *popmenuSG1;
    QMenu *popmenuWykonaj;
    TImageList ImageListSG2;

    bool ChangesPending = false;
    // The statements the server accepted since the last commit, roll-back or
    // connection, in the order run; emptied whenever ChangesPending is cleared.
    QStringList PendingStatements;
    QMenu *popmenuSG2;
    QAction *aKopiujSQL;
    QString DatabaseFile;
    // Opened at the next showing, as a choice in "Wybór DB" would: set by
    // the main window's view of one account's access.
    QString StartDatabase;
    // The drop-down of "Wybór DB": the databases opened before and the
    // server's aliases, each one choice away.
    QMenu *popmenuBazy;
    // Opens a known database (a path or an alias).
    void ChooseKnownDatabase(const QString &target);
    // A name left without an account: every record of it revoked at once.
    QAction *aOdbierzWszystko;
    void aOdbierzWszystkoExecute();
    QString SelectedUser;
    // Whether SelectedUser is an account (or a leftover name) or a role.
    int SelectedType = GranteeUser;

    // Whether a grantee is selected and shown: the only one anything acts on.
    bool GranteeShown() const;
    void UpdateCaption();
    void UpdatePrivilegeActions();
    void ConnectDatabase();
    void DisconnectDatabase();
    QMessageBox::StandardButton AskCommit();
    void CommitChanges();
    void RollbackChanges();
    void LoadTables();
    void LoadPrivileges();
    void ClearPrivilegeGrid();

    void aWyborDBExecute();
    void aPolaczExecute();
    void aRozlaczExecute();
    void aZatwierdzExecute();
    void aOdrzucExecute();
    void aWykonajExecute();
    void aGranAllExecute();
    void aGranAllWGOExecute();
    void aRevokeAllExecute();
    void aKopiujSQLExecute();
    // Says which records a script leaves out, since no statement gives them back.
    void ShowUnwritten(const QStringList &unwritten);
    // The GRANT statements that give SelectedUser exactly what the matrix
    // shows; the records no statement gives back are described in `unwritten`.
    QStringList PrivilegeScript(QStringList *unwritten = nullptr) const;

    // Runs the statements the rules give for toggling cell (row, col) of the
    // selected grantee, as one change.
    void TogglePrivilege(int col, int row);
    // GRANT ALL, GRANT ALL WITH GRANT OPTION or REVOKE ALL on the current row,
    // or on every shown table and view: one undo step.
    void RunRowAct(TAccountAccess::TRowAct act, bool allRows);
    // Runs each statement through the one path (RunStatement), in the open
    // transaction; stops at the first the server refuses. True when all ran.
    bool RunStatements(const QStringList &statements, const QString &tag);
    // The rows after the accounts: the database's roles, then the names that
    // hold privileges here but have no account.
    std::vector<TGrantee> ExtraRows;
    TGranteeKind RowKind(int row) const;
    // What the matrix shows of the selected account, from its records.
    TAccountAccess Access;
    // Every role of the database, RDB$ADMIN included, as read at connecting.
    QStringList DatabaseRoles;
    // Every name that holds privileges here as a user, as read at connecting.
    QStringList GranteeNames;
    // The rows of SG3: the roles with what the selected account holds.
    std::vector<TRoleMembership> Memberships;

    void aCofnijExecute();
    void aSzukajExecute();
    void aRaportExecute();
    void aDostepExecute();
    TObjectAudit ReadAudit(const TMatrixObject &object);
    // Who may use `route` (a procedure, view, trigger…), into `reaches`.
    void ReadRouteReaches(int routeType, const QString &route, std::vector<TRouteReach> &reaches);
    // Toggles matrix column `col` (0: the whole row) of one grantee of the
    // audit, with the matrix's statements, as one undo step.
    void ToggleAudit(const TObjectAudit &audit, int auditRow, int col);
    // Writes the report to `path`; false when cancelled, with no file written.
    bool WriteReport(const QString &path, bool script);
    // Shows the rows whose names the filter text matches; the bulk box says
    // when it acts on the shown rows only.
    void ApplyGranteeFilter();
    void ApplyObjectFilter();
    void aNowaRolaExecute();
    void aUsunRoleExecute();
    // Grants or revokes the role of SG3's `row` to the selected account.
    void ToggleMembership(int row);

    // One step of undo: the savepoint set before a change, and how many
    // statements were pending then.
    struct TUndoStep {
        QString Savepoint;
        qsizetype Pending = 0;
    };
    std::vector<TUndoStep> UndoSteps;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormClose();
    void BuildToolbar();
    void FillKnownDatabases();
    void BuildGrids();
    void SGX_OnEnterExit(TAdvStringGrid *grid);
    void SG1_OnSelectionChanged(int row);
    void SG2_OnGetDisplText(int col, int row, QString &text);
    void SG2_OnGetAccessibleText(int col, int row, QString &text);
    void SG2_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter);
    void SG2_OnDblClickCell(int row, int col);
    void SG2_OnKeyPress(QChar &key);
    void CheckBoxX_OnClick();
    // Runs what Qt calls into this window; a lost connection found on the way is dropped.
    void Handle(const std::function<void()> &handler);
    // After a failure: when the attachment is gone, ends disconnected with
    // nothing pending and the matrix cleared. True when it did.
    bool DropIfConnectionLost(const Exception &e);
    // The failure's text for the error report; a conflict with another
    // attachment says what happened and what to do.
    static QString ReportedText(const Exception &e);
    void ReloadAfterStatement();
    void FillPrivileges();
    void LoadGrantees();
    bool IsLeftoverRow(int row) const;
    QString GranteeHint(int row) const;
    void SG1_OnGetCellStyle(int row, QColor &colour, QFont &font);
    void SG1_OnDrawCell(int row, const QRect &rect, QPainter &painter);
    static void DrawColumnsMark(QPainter &painter, int x, int y);
    static void DrawKindTag(const TMatrixObject &object, const QRect &rect, QPainter &painter);
    // The privilege keyword of a cell: its column's, or the row's own
    // (Execute, Usage) in the last column.
    QString CellKeyword(int row, int col) const;
    // "procedura P", "tabela T": what the name cell of a row stands for.
    QString ObjectHint(int row) const;
    // Rows of SG1 copied from the main window, the header included.
    int AccountRows = 0;
    void UpdatePendingHints();
    void SG2_OnContextMenu(const QPoint &at);
    void BuildRolePanel();
    void FillMemberships();
    void UpdateRoleControls();
    void SG3_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter);
    // Runs a change between a savepoint and the next; a change that the
    // server took any statement of becomes one undo step.
    // A failure to set the savepoint is reported under `tag`, as the change's would be.
    void RunChange(const QString &tag, const std::function<void()> &change);
    // Runs one statement of a change and lists it as pending; a failure is
    // reported under `tag`. True when the server took it.
    bool RunStatement(const QString &statement, const QString &tag);
    void ForgetUndoSteps();
    void ReleaseSavepoint(const QString &savepoint);
    // The filter shows no grantee: nothing is selected, the matrix is empty.
    void ShowNoGrantee();
    // The grantee rows read again after roles were made, dropped or undone;
    // the same name and kind stays selected where it still is.
    void ReloadGrantees();
    int SavepointSerial = 0;
    TNameFilter GranteeFilter, ObjectFilter;
    TAdvStringGrid *LastGrid = nullptr;
    // The filters learn the names anew whenever the rows change.
    void GranteeRowsChanged();
    void ObjectRowsChanged();
    QStringList AccountNames() const;

    // The tables of the matrix and the lookup of a record's row.
    TPrivilegeMatrix Matrix;
};

extern TForm_Uprawnienia *Form_Uprawnienia;

