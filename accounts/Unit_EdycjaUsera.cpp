#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

TForm_EdycjaUsera *Form_EdycjaUsera = nullptr;

TForm_EdycjaUsera::TForm_EdycjaUsera(QWidget *owner) : TForm(owner)
{
    setWindowTitle(QStringLiteral("Edycja Użytkownika"));
    setFixedSize(379, 307);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    AdvEdit1 = new TAdvEdit(QStringLiteral("User Name:"), this);
    AdvEdit1->Place(128, 16, 169, 21);
    AdvEdit1->LabelAlwaysEnabled = true;
    AdvEdit2 = new TAdvEdit(QStringLiteral("First Name:"), this);
    AdvEdit2->Place(128, 48, 169, 21);
    AdvEdit3 = new TAdvEdit(QStringLiteral("Middle Name:"), this);
    AdvEdit3->Place(128, 80, 169, 21);
    AdvEdit4 = new TAdvEdit(QStringLiteral("Last Name:"), this);
    AdvEdit4->Place(128, 112, 169, 21);
    // The server keeps each name in 32 bytes and refuses a longer one.
    const QString limit = QStringLiteral("Imię, drugie imię, nazwisko: najwyżej %1 bajty (ą, ż… zajmują po 2)")
                              .arg(TIBSecurityService::NamePartBytes);
    for (TAdvEdit *edit : {AdvEdit2, AdvEdit3, AdvEdit4}) {
        edit->SetMaxUtf8Bytes(TIBSecurityService::NamePartBytes);
        edit->setToolTip(limit);
    }
    lblLimit = new QLabel(limit, this);
    lblLimit->setObjectName(QStringLiteral("lblLimit"));
    lblLimit->setGeometry(16, 135, 345, 15);
    lblLimit->setEnabled(false);

    GroupBox1 = new QGroupBox(QStringLiteral("Zmiana hasła"), this);
    GroupBox1->setGeometry(16, 152, 345, 97);
    AdvEdit5 = new TAdvEdit(QStringLiteral("Nowe hasło:"), GroupBox1);
    AdvEdit5->Place(112, 24, 169, 21);
    AdvEdit6 = new TAdvEdit(QStringLiteral("Potwierdź:"), GroupBox1);
    AdvEdit6->Place(112, 56, 169, 21);
    cbxPokazHaslo = new QCheckBox(QStringLiteral("Pokaż"), GroupBox1);
    cbxPokazHaslo->setGeometry(287, 23, 50, 20);

    btnOK = new TAdvGlowButton(QStringLiteral("OK"), this);
    btnAnuluj = new TAdvGlowButton(QStringLiteral("Anuluj"), this);
    btnOK->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 7);
    btnAnuluj->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 8);
    Panel1 = MakeButtonStrip(this, Bevel1, btnOK, btnAnuluj);

    QWidget *order[] = {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6, cbxPokazHaslo, btnOK, btnAnuluj};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    for (TAdvEdit *edit : {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6}) {
        EnterMovesFocus(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { AdvEditX_OnChange(); });
    }
    connect(cbxPokazHaslo, &QCheckBox::clicked, this, [this] { cbxPokazHaslo_OnClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        StoreFields();
        accept();
    });
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm_EdycjaUsera::ShowEditor(bool addMode)
{
    AddMode = addMode;
    AdvEdit1->setEnabled(addMode);
    return ShowModal();
}

void TForm_EdycjaUsera::FormShow()
{
    LoadFields();
    cbxPokazHaslo->setChecked(false);
    cbxPokazHaslo_OnClick();
    if (AdvEdit1->isEnabled())
        AdvEdit1->setFocus();
    else
        AdvEdit2->setFocus();
    UpdateOkButton();
}

void TForm_EdycjaUsera::LoadFields()
{
    AdvEdit1->setText(UserName);
    AdvEdit2->setText(FirstName);
    AdvEdit3->setText(MiddleName);
    AdvEdit4->setText(LastName);
    AdvEdit5->clear();
    AdvEdit6->clear();
    Modified = false;
}

void TForm_EdycjaUsera::StoreFields()
{
    UserName = AdvEdit1->text();
    FirstName = AdvEdit2->text();
    MiddleName = AdvEdit3->text();
    LastName = AdvEdit4->text();
    Password = AdvEdit5->text();
}

void TForm_EdycjaUsera::UpdateOkButton()
{
    const bool nameGiven = !TrimControls(AdvEdit1->text()).isEmpty();
    bool passwordsEqual = AdvEdit5->text() == AdvEdit6->text();
    if (AddMode)
        passwordsEqual = passwordsEqual && !TrimControls(AdvEdit5->text()).isEmpty();
    btnOK->setEnabled(Modified && nameGiven && passwordsEqual);
}

void TForm_EdycjaUsera::AdvEditX_OnChange()
{
    Modified = true;
    UpdateOkButton();
}

void TForm_EdycjaUsera::cbxPokazHaslo_OnClick()
{
    AdvEdit5->SetEditType(cbxPokazHaslo->isChecked() ? TAdvEdit::etString : TAdvEdit::etPassword);
    AdvEdit6->SetEditType(AdvEdit5->EditType());
}
