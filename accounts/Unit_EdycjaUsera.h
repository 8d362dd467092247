#pragma once
#include "ui/Controls.h"

class QGroupBox;
class QCheckBox;
class QLabel;

// Adds or edits one server account; talks to no server itself.
class TForm_EdycjaUsera : public TForm {
    Q_OBJECT
public:
    explicit TForm_EdycjaUsera(QWidget *owner);

    TAdvEdit *AdvEdit1, *AdvEdit2, *AdvEdit3, *AdvEdit4;
    // Says how much of the three names the server keeps.
    QLabel *lblLimit;
    QGroupBox *GroupBox1;
    TAdvEdit *AdvEdit5, *AdvEdit6;
    QCheckBox *cbxPokazHaslo;
    QFrame *Bevel1;
    QWidget *Panel1;
    TAdvGlowButton *btnOK, *btnAnuluj;

    bool AddMode = false;
    bool Modified = false;
    QString UserName, FirstName, MiddleName, LastName, Password;

    int ShowEditor(bool addMode);

protected:
    void FormShow() override;

private:
    void LoadFields();
    void StoreFields();
    void UpdateOkButton();
    void AdvEditX_OnChange();
    void cbxPokazHaslo_OnClick();
};

extern TForm_EdycjaUsera *Form_EdycjaUsera;
