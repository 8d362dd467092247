#pragma once
#include "privileges/PrivilegeRules.h"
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
class TOpenDialog;
class QLabel;
class QMenu;
class QSplitter;
class TAdvStringGrid;
class TShape;
class TAdvPanel;
class TToolGlowButton;

// Table privileges of the server's accounts in one database file.
class TForm_Uprawnienia : public TForm {
    Q_OBJECT
public:
    explicit TForm_Uprawnienia(QWidget *owner);
    ~TForm_Uprawnienia() override;

    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1;
    TIBQuery sqlTabele, sqlUprawnienia, sqlQuery1, sqlGrantees, sqlRole;
    // The open dialog: null until OpenDialog() first builds it.
    TOpenDialog *OpenDialog1 = nullptr;
    TOpenDialog *OpenDialog();
    static constexpr const char *ServerDataFolder = "/var/lib/firebird/3.0/data";
    // How long a statement waits for a record another attachment holds.
    static constexpr int LockTimeoutSeconds = 5;
    QAction *aWyborDB, *aPolacz, *aRozlacz, *aWykonaj, *aGranAll, *aGranAllWGO, *aRevokeAll, *aZatwierdz, *aOdrzuc;
    TAdvPanel *AdvPanel1;
    TToolGlowButton *AdvGlowButton1, *AdvGlowButton2, *AdvGlowButton3, *AdvGlowButton4, *AdvGlowButton5,
        *AdvGlowButton6;
    TShape *Shape1, *Shape2, *Shape3;
    QCheckBox *cbxDlaWTabel, *cbxWithGrantOption;
    QWidget *AdvPanel2;
    QLabel *Label1;
    // The roles the selected account holds.
    QLabel *lblRole;
    QSplitter *AdvSplitter1;
    TAdvStringGrid *SG1, *SG2;
    QMenu *popmenuWykonaj;
    TImageList ImageListSG2;

    bool ChangesPending = false;
    // The statements the server accepted since the last commit, roll-back or
    // connection, in the order run; emptied whenever ChangesPending is cleared.
    QStringList PendingStatements;
    QMenu *popmenuSG2;
    QAction *aKopiujSQL;
    QString DatabaseFile;
    QString SelectedUser;
    // Whether SelectedUser is an account (or a leftover name) or a role.
    int SelectedType = GranteeUser;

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
    // The GRANT statements that give SelectedUser exactly what the matrix shows.
    QStringList PrivilegeScript() const;

    void TogglePrivilege(int col, int row);
    void ExecuteTemplate(const QString &statementTemplate);
    // `column` names the cell a revoke is about (0: the whole row), so that
    // every grantor's record of it is revoked.
    void ExecuteForRows(const QString &statementTemplate, bool allRows, int column = 0);
    void ExecuteForRow(const QString &statementTemplate, int row, const QString &grantor = QString());
    // The rows after the accounts: the database's roles, then the names that
    // hold privileges here but have no account.
    std::vector<TGrantee> ExtraRows;
    TGranteeKind RowKind(int row) const;
    // What the matrix shows of the selected account, from its records.
    TAccountAccess Access;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormClose();
    void BuildToolbar();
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
    void ReloadAfterStatement();
    void FillPrivileges();
    void LoadGrantees();
    void ExecuteForRowGrantors(const QString &statementTemplate, int row, int column);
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

    // The tables of the matrix and the lookup of a record's row.
    TPrivilegeMatrix Matrix;
};

extern TForm_Uprawnienia *Form_Uprawnienia;

