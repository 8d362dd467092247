/*
 * Modal login prompt that collects a user name and a password and hands them over as two strings;
 * it connects to nothing itself. FormShow wipes the previous answer, and only OK copies the fields
 * into LoginName and LoginPassword, so both stay empty after a cancel. The OK button follows the
 * user name: it is enabled while TrimControls leaves something of it.
 */
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TForm_Polaczenie *Form_Polaczenie = nullptr;

// Narrows the range [first, last) from both ends and copies it once. For a tab, a space, "ab c"
// and a line feed, first stops at 2 and last at 6, which gives "ab c". Text of blanks alone ends
// with first == last and gives an empty string. Unlike QString::trimmed(), this keeps a no-break
// space.
QString TrimControls(const QString &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

TForm_Polaczenie::TForm_Polaczenie(QWidget *owner) : TForm(owner)
{
    setWindowTitle(QStringLiteral("Połączenie"));
    setFixedSize(395, 182);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    AdvComboBox1 = new QComboBox(this);
    AdvComboBox1->setEditable(true);
    AdvComboBox1->setInsertPolicy(QComboBox::NoInsert);
    AdvComboBox1->addItem(QStringLiteral("SYSDBA"));
    AdvComboBox1->setCurrentIndex(0);
    AdvComboBox1->setGeometry(128, 40, 177, 21);
    auto *userLabel = new QLabel(QStringLiteral("User Name:"), this);
    userLabel->adjustSize();
    userLabel->move(128 - 7 - userLabel->width(), 40 + (21 - userLabel->height()) / 2);
    userLabel->setBuddy(AdvComboBox1);

    AdvEdit1 = new TAdvEdit(QStringLiteral("Password:"), this);
    AdvEdit1->Place(128, 80, 177, 21);
    AdvEdit1->SetEditType(TAdvEdit::etPassword);

    cbxPokazHaslo = new QCheckBox(QStringLiteral("Pokaż"), this);
    cbxPokazHaslo->move(312, 80);
    // Keeps the box out of the Tab order, so Tab goes from the password straight to OK.
    cbxPokazHaslo->setFocusPolicy(Qt::ClickFocus);

    btnOK = new TAdvGlowButton(QStringLiteral("OK"), this);
    btnAnuluj = new TAdvGlowButton(QStringLiteral("Anuluj"), this);
    btnOK->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 7);
    btnAnuluj->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 8);
    Panel1 = MakeButtonStrip(this, Bevel1, btnOK, btnAnuluj);

    setTabOrder(AdvComboBox1, AdvEdit1);
    setTabOrder(AdvEdit1, btnOK);
    setTabOrder(btnOK, btnAnuluj);

    EnterMovesFocus(AdvComboBox1);
    EnterMovesFocus(AdvComboBox1->lineEdit());
    EnterMovesFocus(AdvEdit1);
    connect(AdvComboBox1, &QComboBox::editTextChanged, this, [this] { AdvComboBox1_OnChange(); });
    connect(cbxPokazHaslo, &QCheckBox::clicked, this, [this] { cbxPokazHaslo_OnClick(); });
    // The fields are stored before accept() ends the modal loop, so the caller finds them filled.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        btnOK_OnClick();
        accept();
    });
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_Polaczenie::FormShow()
{
    LoginName.clear();
    LoginPassword.clear();
    AdvEdit1->clear();
    cbxPokazHaslo->setChecked(false);
    // setChecked() does not emit clicked, so the handler is called by hand to mask the password
    // again.
    cbxPokazHaslo_OnClick();
    AdvComboBox1_OnChange();
    AdvComboBox1->setFocus();
}

void TForm_Polaczenie::AdvComboBox1_OnChange()
{
    btnOK->setEnabled(!TrimControls(AdvComboBox1->currentText()).isEmpty());
}

void TForm_Polaczenie::cbxPokazHaslo_OnClick()
{
    AdvEdit1->SetEditType(cbxPokazHaslo->isChecked() ? TAdvEdit::etString : TAdvEdit::etPassword);
}

void TForm_Polaczenie::btnOK_OnClick()
{
    LoginName = TrimControls(AdvComboBox1->currentText());
    LoginPassword = TrimControls(AdvEdit1->text());
}
