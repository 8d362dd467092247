#pragma once
#include "privileges/AuditRules.h"
#include "ui/Controls.h"
#include <functional>

class QLabel;
class QPushButton;
class TAdvStringGrid;
class TImageList;

// Who can reach one object: every grantee with its privileges on it and
// where each comes from. Toggles run through the privileges window, in its
// open transaction.
class TForm_Dostep : public TForm {
    Q_OBJECT
public:
    // `privilegeColumns`: 5 for a table or view, 1 for the other kinds.
    TForm_Dostep(QWidget *owner, const TImageList &pictures, int privilegeColumns);
    ~TForm_Dostep() override;

    // Reads the object's audit anew; runs at showing and after each toggle.
    std::function<TObjectAudit()> OnLoad;
    // Toggles matrix column `col` (0: the whole row) of the audit's `row`.
    std::function<void(const TObjectAudit &audit, int row, int col)> OnToggle;

    QLabel *lblInfo;
    TAdvStringGrid *SGD;
    QPushButton *btnZamknij;
    TObjectAudit Audit;

    void Reload();
    // The matrix column of a grid column: 1 to 5 for a relation, 6 for the others.
    int MatrixColumn(int gridColumn) const;

protected:
    void FormShow() override;

private:
    const TImageList &pictures;
    void Toggle(int row, int col);
    // The name cell: a grantee's name, "procedura P", or "↳ BOB" under it.
    QString NameText(const TAuditRow &row) const;
    QString InactiveMark(const TAuditRow &row) const;
    void DrawCell(int col, int row, const QRect &rect, QPainter &painter);
};
