#pragma once
#include "ui/Controls.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// A new mapping of a user's password login: its name, whether it is global,
// from one login or from any, to a user or a role.
class TForm_NoweMapowanie : public TForm {
    Q_OBJECT
public:
    explicit TForm_NoweMapowanie(QWidget *owner);

    QLineEdit *edtNazwa, *edtZ, *edtNa;
    QCheckBox *cbxGlobalne, *cbxKazdy;
    QComboBox *cbxNaCo; // 0 użytkownik, 1 rola
    // The statement for what was typed; throws on an empty name or target.
    QString Statement() const;
};
