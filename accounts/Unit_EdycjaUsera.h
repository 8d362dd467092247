#pragma once
#include "accounts/TAccount.h"
#include "ui/Controls.h"

class QGroupBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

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
    // What only an account database shows and changes.
    QCheckBox *cbxAktywne, *cbxAdmin;
    QTableWidget *tblZnaczniki;
    QPushButton *btnDodajZnacznik, *btnUsunZnacznik;
    QLabel *lblBezBazyKont;

    bool AddMode = false;
    bool Modified = false;
    QString UserName, FirstName, MiddleName, LastName, Password;
    // The flags and tags shown, and after OK those chosen.
    bool Active = true, Admin = false;
    std::vector<TAccountTag> Tags;
    // Whether the flags and tags can be changed: only with an account database.
    bool WholeAccount = false;
    // What the account's user manager keeps, and what is said of it; set
    // for each showing (an add takes the defaults).
    bool ActiveKept = true, TagsKept = true;
    QString ManagerNote;
    // The next showing brings back the fields as typed, password too, with
    // OK enabled: the last OK was not carried out.
    bool KeepTyped = false;

    int ShowEditor(bool addMode);

protected:
    void FormShow() override;

private:
    void LoadFields();
    void StoreFields();
    void UpdateOkButton();
    void AdvEditX_OnChange();
    void cbxPokazHaslo_OnClick();
    // The flags and tags, `top` pixels lower than drawn.
    void BuildAccountControls(int top);
    static constexpr int LabelWidth = 345;
    // Places `label` at x, y, wrapped, at least `drawnHeight` high; the form
    // grows by what it takes more, which it returns.
    int FitWrapped(QLabel *label, int x, int y, int drawnHeight);
    std::vector<TAccountTag> TableTags() const;
    void btnOK_OnClick();
};

extern TForm_EdycjaUsera *Form_EdycjaUsera;
