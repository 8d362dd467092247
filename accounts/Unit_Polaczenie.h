#pragma once
#include "ui/Controls.h"

class QComboBox;
class QFrame;
class QCheckBox;

// Asks for the credentials of a service login.
class TForm_Polaczenie : public TForm {
    Q_OBJECT
public:
    explicit TForm_Polaczenie(QWidget *owner);

    QComboBox *AdvComboBox1;
    TAdvEdit *AdvEdit1;
    QFrame *Bevel1;
    QWidget *Panel1;
    TAdvGlowButton *btnOK;
    TAdvGlowButton *btnAnuluj;
    QCheckBox *cbxPokazHaslo;
    QString LoginName;
    QString LoginPassword;

protected:
    void FormShow() override;

private:
    void AdvComboBox1_OnChange();
    void cbxPokazHaslo_OnClick();
    void btnOK_OnClick();
};

extern TForm_Polaczenie *Form_Polaczenie;

// Leading and trailing characters up to U+0020 removed; the rest untouched.
QString TrimControls(const QString &text);
