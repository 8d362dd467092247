// The privileges window's roles: who holds which, making and dropping a
// role, and undoing the changes of the open transaction step by step.
#include "privileges/Unit_Uprawnienia.h"
#include "app/Unit1.h"
#include "server/Errors.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Dialogs.h"
#include "ui/Exception.h"
#include "ui/Controls.h"
#include "ui/StringGrid.h"
#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char *const AccountRoleText =
    "Uprawnienia roli działają, gdy konto połączy się z tą rolą. RDB$ADMIN czyni konto administratorem tej "
    "bazy, gdy połączy się z tą rolą. Spacja lub dwuklik nadaje albo odbiera rolę; zaznaczone „With grant "
    "option” nadaje ją z opcją administratora.";
const char *const RoleRoleText = "Firebird 3 nadaje role tylko kontom: rola nie posiada innych ról.";
const char *const LeftoverRoleText =
    "Tej nazwy nie ma wśród kont serwera: jej role można tylko odebrać. Uprawnienia roli działają, gdy konto "
    "połączy się z tą rolą.";

} // namespace

// Builds the list of roles with its label and buttons, and the context menu of SG1. The four
// actions and SG1 must exist before this runs, since the buttons take their texts from the actions
// and the menu is attached to SG1.
void TForm_Uprawnienia::BuildRolePanel()
{
    RolePanel = new QWidget(this);
    RolePanel->setObjectName(QStringLiteral("RolePanel"));
    auto *layout = new QVBoxLayout(RolePanel);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    SG3 = new TAdvStringGrid(2, RolePanel);
    SG3->SetCell(0, 0, QStringLiteral("Rola"));
    SG3->SetCell(1, 0, QStringLiteral("Posiada"));
    SG3->SetColWidth(0, 220);
    SG3->SetColWidth(1, 80);
    SG3->horizontalHeader()->setStretchLastSection(true);
    SG3->setAccessibleName(QStringLiteral("Role konta"));
    // The state stays in the cell, where SG3_OnDrawCell reads it, but its text is blanked on
    // display because a picture stands for it.
    SG3->OnGetDisplText = [](int col, int row, QString &text) {
        if (col == 1 && row > 0)
            text.clear();
    };
    SG3->OnDrawCell = [this](int col, int row, const QRect &rect, QPainter &painter) {
        SG3_OnDrawCell(col, row, rect, painter);
    };
    // Row 0 is the header, so row 1 describes Memberships[0]. The range check gives an empty text
    // for the blank row that remains when there are no memberships. The handlers below keep their
    // own copies of this lambda, which outlive this method.
    auto membershipText = [this](int row) {
        return row > 0 && row <= static_cast<int>(Memberships.size())
                   ? MembershipText(Memberships[static_cast<size_t>(row - 1)], Form1->LoginUser)
                   : QString();
    };
    // The picture says nothing to a screen reader, so the state is given in words here.
    SG3->OnGetAccessibleText = [membershipText](int col, int row, QString &text) {
        if (col == 1 && row > 0)
            text = membershipText(row);
    };
    SG3->OnGetHint = [membershipText](int, int row, QString &hint) { hint = membershipText(row); };
    SG3->OnDblClickCell = [this](int row, int) { Handle([this, row] { ToggleMembership(row); }); };
    SG3->OnKeyPress = [this](QChar &key) {
        if (key != QLatin1Char(' '))
            return;
        key = QChar();
        Handle([this] { ToggleMembership(SG3->Row()); });
    };
    SG3->OnEnter = SG3->OnExit = [this] { SGX_OnEnterExit(SG3); };

    lblRole = new QLabel(RolePanel);
    lblRole->setObjectName(QStringLiteral("lblRole"));
    lblRole->setWordWrap(true);
    lblRole->setContentsMargins(4, 0, 4, 0);
    btnNowaRola = new QPushButton(aNowaRola->text(), RolePanel);
    btnUsunRole = new QPushButton(aUsunRole->text(), RolePanel);
    // A click goes through the action, so the button and the menu entry run the same code. The
    // enabled state is not linked here: UpdateRoleControls copies it.
    connect(btnNowaRola, &QPushButton::clicked, aNowaRola, &QAction::trigger);
    connect(btnUsunRole, &QPushButton::clicked, aUsunRole, &QAction::trigger);
    auto *side = new QVBoxLayout;
    side->addWidget(lblRole, 1, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNowaRola);
    buttons->addWidget(btnUsunRole);
    buttons->addStretch(1);
    side->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->addWidget(SG3, 3);
    row->addLayout(side, 2);
    layout->addLayout(row);

    popmenuSG1 = new QMenu(this);
    popmenuSG1->addAction(aNowaRola);
    popmenuSG1->addAction(aUsunRole);
    popmenuSG1->addAction(aOdbierzWszystko);
    popmenuSG1->addSeparator();
    popmenuSG1->addAction(aRaport);
    // Without this policy the grid does not emit the signal connected below. The point it gives is
    // relative to the viewport, hence the mapping from there and not from the grid.
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popmenuSG1->popup(SG1->viewport()->mapToGlobal(at)); });
}

void TForm_Uprawnienia::FillMemberships()
{
    // A role's own records hold no memberships: Firebird 3 gives roles to accounts only.
    // Nothing is shown for records that could not be read.
    Memberships = SelectedType == GranteeRole || !IBDatabase1.Connected() || Access.Account().isEmpty()
                      ? std::vector<TRoleMembership>{}
                      : RoleMemberships(DatabaseRoles, Access.OwnMemberships());
    TAdvStringGrid::TUpdate update(SG3);
    // At least the header and one row are kept: no memberships give 2 rows, three give 4.
    SG3->SetRowCount(std::max<int>(2, static_cast<int>(Memberships.size()) + 1));
    // With no memberships the loop below writes nothing, so row 1 is blanked first, or a role of
    // the grantee shown before could stay in it.
    SG3->SetCell(0, 1, QString());
    SG3->SetCell(1, 1, QString());
    for (size_t i = 0; i < Memberships.size(); ++i) {
        SG3->SetCell(0, static_cast<int>(i) + 1, Memberships[i].Role);
        SG3->SetCell(1, static_cast<int>(i) + 1, Memberships[i].State);
    }
    UpdateRoleControls();
}

// Sets the list, the label and the buttons for the selected grantee. The buttons copy the state of
// their actions, so the actions must be up to date before this is called.
void TForm_Uprawnienia::UpdateRoleControls()
{
    const bool connected = IBDatabase1.Connected();
    const bool role = SelectedType == GranteeRole;
    const bool grantee = GranteeShown();
    SG3->setEnabled(connected && grantee && !role);
    // The kind is tested from the narrowest reason: a role can hold no roles at all, a leftover
    // name can only lose them, and anything else is treated as an account.
    if (!connected || !grantee)
        lblRole->clear();
    else
        lblRole->setText(QString::fromUtf8(role                          ? RoleRoleText
                                           : IsLeftoverRow(SG1->Row()) ? LeftoverRoleText
                                                                       : AccountRoleText));
    btnNowaRola->setEnabled(aNowaRola->isEnabled());
    btnUsunRole->setEnabled(aUsunRole->isEnabled());
}

void TForm_Uprawnienia::SG3_OnDrawCell(int col, int row, const QRect &rect, QPainter &painter)
{
    if (col != 1 || row == 0)
        return;
    // The state comes from the stored cell text, which the display handler hides. A state without
    // a picture leaves the cell as it is.
    const int index = CellState(SG3->Cells(col, row));
    if (!ImageListSG2.Valid(index))
        return;
    // In a cell 80 wide and 24 high the picture starts (80 - 32) / 2 + 10 = 34 from the left and
    // (24 - 16) / 2 = 4 from the top.
    painter.drawPixmap(rect.left() + (rect.width() - 32) / 2 + 10, rect.top() + (rect.height() - 16) / 2,
                       ImageListSG2.Picture(index));
}

// Grants or revokes the role of a row (1-based), as MembershipToggle words it. The upper bound
// matters even for a visible row: with no memberships the blank row 1 can still be double-clicked.
void TForm_Uprawnienia::ToggleMembership(int row)
{
    if (!IBDatabase1.Connected() || !GranteeShown() || SelectedType == GranteeRole || row < 1 ||
        row > static_cast<int>(Memberships.size()))
        return;
    // A copy, so the statements still describe the row the user chose if Memberships is refilled
    // meanwhile.
    const TRoleMembership membership = Memberships[static_cast<size_t>(row - 1)];
    // A name without an account keeps what it holds until revoked; nothing new is given to it.
    if (membership.Grants.empty() && IsLeftoverRow(SG1->Row()))
        return;
    // A toggle may take several statements. They run under one savepoint, so a single undo takes
    // them all back. The first failure stops the rest, but those already executed stay pending and
    // form a step of their own.
    RunChange(QStringLiteral("UU.R.61"), [&] {
        TBusyCursor busy;
        for (const QString &statement :
             MembershipToggle(membership, SelectedUser, Form1->LoginUser, cbxWithGrantOption->isChecked()))
            if (!RunStatement(statement, QStringLiteral("UU.R.61")))
                break;
    });
    // Reloaded after a failure too, since some of the statements may have run.
    ReloadAfterStatement();
    // The reload may leave fewer rows, so the old row is held to the last one: row 5 of a list
    // that now has 4 rows becomes 3.
    SG3->SetRow(std::min(row, SG3->RowCount() - 1));
}

// AccountRows counts the header as well, so a value of 5 gives the names in rows 1 to 4. Rows from
// AccountRows on are left out.
QStringList TForm_Uprawnienia::AccountNames() const
{
    QStringList accounts;
    for (int row = 1; row < AccountRows; ++row)
        accounts << SG1->Cells(0, row);
    return accounts;
}

void TForm_Uprawnienia::aNowaRolaExecute()
{
    if (!IBDatabase1.Connected())
        return;
    bool ok = false;
    const QString name = RoleName(QInputDialog::getText(this, QStringLiteral("Nowa rola"),
                                                        QStringLiteral("Nazwa nowej roli:"), QLineEdit::Normal,
                                                        QString(), &ok));
    if (!ok)
        return;
    // The name is checked against both the roles and the accounts before anything is sent to the
    // server.
    const QString problem = RoleNameProblem(name, DatabaseRoles, AccountNames());
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Nowa rola"), problem, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("RoleNameRefused"));
        box.exec();
        return;
    }
    RunChange(QStringLiteral("UU.R.149"), [&] { RunStatement(QStringLiteral("CREATE ROLE ") + QuoteIdentifier(name), QStringLiteral("UU.R.149")); });
    if (!IBDatabase1.Connected())
        return;
    // The new role is selected, ready for its privileges.
    SelectedUser = name;
    // ReloadGrantees looks for the name and the type together, so both are set before it is
    // called. If the role was not created, it finds no such row and selects the first one.
    SelectedType = GranteeRole;
    ReloadGrantees();
}

void TForm_Uprawnienia::aUsunRoleExecute()
{
    if (!IBDatabase1.Connected() || !GranteeShown() || SelectedType != GranteeRole)
        return;
    // Kept apart from SelectedUser, so that the counts, the question and the statement all name
    // the same role.
    const QString role = SelectedUser;
    sqlRoleCounts.Close();
    sqlRoleCounts.ParamByName(QStringLiteral("ROLA1")).SetAsString(role);
    sqlRoleCounts.ParamByName(QStringLiteral("ROLA2")).SetAsString(role);
    sqlRoleCounts.Open();
    const QString accounts = sqlRoleCounts.FieldByName(QStringLiteral("KONTA")).AsString();
    const QString privileges = sqlRoleCounts.FieldByName(QStringLiteral("UPRAWNIENIA")).AsString();
    // Any count but "0" means PUBLIC holds the role, which adds a warning to the question.
    const bool everyone = sqlRoleCounts.FieldByName(QStringLiteral("PUBLICZNA")).AsString() != QLatin1String("0");
    sqlRoleCounts.Close();
    // One call of arg fills all the places in a single pass, so a role name that itself contains
    // "%2" is not filled in again.
    const QString question =
        QStringLiteral("Usunąć rolę „%1”?\n\nKonta, które ją posiadają: %2.%4\nUprawnienia roli: %3.\n\n"
                       "Po zatwierdzeniu rola, jej nadania kontom i jej uprawnienia znikną z bazy.")
            .arg(role, accounts, privileges,
                 everyone ? QStringLiteral("\nMa ją też PUBLIC, czyli każde konto serwera.") : QString());
    if (AskQuestion(this, question, QStringLiteral("Usuń rolę"), QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) != QMessageBox::Yes)
        return;
    // The drop is only pending in the open transaction: aCofnijExecute can still bring the role
    // back.
    RunChange(QStringLiteral("UU.R.183"), [&] { RunStatement(QStringLiteral("DROP ROLE ") + QuoteIdentifier(role), QStringLiteral("UU.R.183")); });
    if (IBDatabase1.Connected())
        ReloadGrantees();
}

// Runs `change` as one step of undo. A savepoint is set first, then the growth of
// PendingStatements shows whether anything was done. `change` must therefore send its statements
// through RunStatement, or the step would be taken for empty and its savepoint released.
void TForm_Uprawnienia::RunChange(const QString &tag, const std::function<void()> &change)
{
    if (!IBDatabase1.Connected())
        return;
    // The serial rises with every call, also when the step comes to nothing, so a name is not used
    // twice: after serial 4 comes KANDRELL_UNDO_5.
    const QString savepoint = QStringLiteral("KANDRELL_UNDO_%1").arg(++SavepointSerial);
    try {
        sqlQuery1.Close();
        sqlQuery1.SQL = QStringList{QStringLiteral("SAVEPOINT ") + savepoint};
        sqlQuery1.ExecSQL();
    } catch (const Exception &e) {
        // Reported as the change itself would have been.
        DropIfConnectionLost(e);
        // Without its savepoint the change could not be undone, so it is not run at all.
        ShowErrorReport(tag, e.Message);
        UpdatePrivilegeActions();
        return;
    }
    // The length to return to on undo. With 3 statements pending and 2 added by the change, the
    // step keeps 3.
    const qsizetype before = PendingStatements.size();
    change();
    // A lost connection has taken every step with it.
    if (IBDatabase1.Connected() && PendingStatements.size() > before)
        UndoSteps.push_back({savepoint, before});
    else if (IBDatabase1.Connected())
        ReleaseSavepoint(savepoint); // nothing to undo: the server need not keep it
    UpdatePrivilegeActions();
}

// Executes one statement of a change. A database error is reported here and returned as false, not
// thrown, so that RunChange still gets to record what was done before it.
bool TForm_Uprawnienia::RunStatement(const QString &statement, const QString &tag)
{
    try {
        sqlQuery1.Close();
        sqlQuery1.SQL = QStringList{statement};
        sqlQuery1.ExecSQL();
        // Reached only when the statement succeeded, so PendingStatements holds no refused
        // statement.
        ChangesPending = true;
        PendingStatements << statement;
        return true;
    } catch (const Exception &e) {
        // Comes before the report, so the window already knows of a lost connection while the
        // message is shown.
        DropIfConnectionLost(e);
        ShowErrorReport(tag, ReportedText(e));
        return false;
    }
}

// Takes back the newest step. Steps are undone strictly from the last, since rolling back to an
// older savepoint would also undo everything done after it.
void TForm_Uprawnienia::aCofnijExecute()
{
    if (!IBDatabase1.Connected() || UndoSteps.empty())
        return;
    // A copy, because the entry is removed from the list before its fields are last used.
    const TUndoStep step = UndoSteps.back();
    {
        TBusyCursor busy;
        sqlQuery1.Close();
        sqlQuery1.SQL = QStringList{QStringLiteral("ROLLBACK TO SAVEPOINT ") + step.Savepoint};
        sqlQuery1.ExecSQL();
        // Rolled back to, it stays on the server until released; undo is done with it.
        ReleaseSavepoint(step.Savepoint);
    }
    // The lists change only after the server has done its part: if a statement above throws, the
    // step stays and nothing is forgotten.
    UndoSteps.pop_back();
    // Cuts off the statements of the undone step: 5 pending with a step that began at 3 leaves the
    // first 3.
    PendingStatements.resize(step.Pending);
    ChangesPending = !PendingStatements.isEmpty();
    // A role made or dropped in the step comes and goes with it.
    ReloadGrantees();
    UpdatePrivilegeActions();
}

// Drops the savepoint but keeps the changes made since. ONLY limits this to the one named; without
// it Firebird would release the later savepoints as well. Errors go to the caller.
void TForm_Uprawnienia::ReleaseSavepoint(const QString &savepoint)
{
    sqlQuery1.Close();
    sqlQuery1.SQL = QStringList{QStringLiteral("RELEASE SAVEPOINT ") + savepoint + QStringLiteral(" ONLY")};
    sqlQuery1.ExecSQL();
}

// Sends nothing to the server, where savepoints end with their transaction. PendingStatements and
// ChangesPending are left as they are.
void TForm_Uprawnienia::ForgetUndoSteps()
{
    UndoSteps.clear();
}

// Rebuilds the rows after the accounts and selects the same grantee again, or the first row if it
// is gone. Callers that want another grantee selected set SelectedUser and SelectedType
// beforehand.
void TForm_Uprawnienia::ReloadGrantees()
{
    // Remembered first, since changing the rows may move the selection, and its handler loads
    // another grantee.
    const QString name = SelectedUser;
    const int type = SelectedType;
    {
        TAdvStringGrid::TUpdate update(SG1);
        // Cuts the grid back to the account rows, so that LoadGrantees does not add to the old
        // ones. ExtraRows describes the rows cut off and is emptied with them.
        SG1->SetRowCount(AccountRows);
        ExtraRows.clear();
        LoadGrantees();
    }
    // Row 0 is the header, so 0 can stand for "not found". The name alone is not enough for a
    // match: a role and an account may share it.
    int row = 0;
    for (int r = 1; r < SG1->RowCount() && row == 0; ++r)
        if (SG1->Cells(0, r) == name && (RowKind(r) == TGranteeKind::Role) == (type == GranteeRole))
            row = r;
    if (row == 0) // gone with an undo or a drop: the first account
        row = std::min(1, SG1->RowCount() - 1);
    // A grantee the filter hides could not be selected: the matrix would
    // show one grantee while the statements named another.
    if (!SG1->RowShown(row))
        edtFiltrKont->clear();
    if (SG1->Row() != row) {
        SG1->SetRow(row); // its selection handler loads the grantee
    } else {
        // Setting the row that is already current would not run the selection handler, so its work
        // is done here. The name is read again because the row may now hold another grantee.
        SelectedUser = SG1->Cells(0, row);
        SelectedType = RowKind(row) == TGranteeKind::Role ? GranteeRole : GranteeUser;
        LoadPrivileges();
    }
    UpdatePrivilegeActions();
}
