/*
 * Edits one account as plain values and leaves the sending to the caller. The caller fills the
 * public fields, calls ShowEditor and, when ModalResult says OK, reads the same fields back:
 * LoadFields copies them into the controls at showing, and StoreFields copies them back once the
 * tags have passed TagsProblem. A change in a control goes through AdvEditX_OnChange, which sets
 * Modified and lets UpdateOkButton decide whether OK is offered. WholeAccount, ActiveKept and
 * TagsKept have to be set before the showing, because LoadFields enables the flags and tags by
 * them.
 */
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "accounts/AccountStatements.h"
#include "accounts/TAccountSource.h"
#include <QCheckBox>
#include <algorithm>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

TForm_EdycjaUsera *Form_EdycjaUsera = nullptr;

TForm_EdycjaUsera::TForm_EdycjaUsera(QWidget *owner) : TForm(owner)
{
    setWindowTitle(QStringLiteral("Edycja Użytkownika"));
    setFixedSize(379, 497);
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
    // The cap counts bytes, not characters: sixteen letters such as ą fill the 32 bytes, while
    // plain ASCII gets all thirty-two. A cap by characters would let through a name the server
    // refuses.
    for (TAdvEdit *edit : {AdvEdit2, AdvEdit3, AdvEdit4}) {
        edit->SetMaxUtf8Bytes(TIBSecurityService::NamePartBytes);
        edit->setToolTip(limit);
    }
    lblLimit = new QLabel(limit, this);
    lblLimit->setObjectName(QStringLiteral("lblLimit"));
    lblLimit->setEnabled(false);
    // With a font wider than the one the form was drawn for, the line wraps
    // and whatever is below moves down with it.
    const int below = FitWrapped(lblLimit, 16, 135, 15);

    GroupBox1 = new QGroupBox(QStringLiteral("Zmiana hasła"), this);
    // What stands under the names is shifted by what the label took more. With 0 the box keeps its
    // drawn top of 152; a label 30 pixels high instead of 15 moves it to 167.
    GroupBox1->setGeometry(16, 152 + below, 345, 97);
    AdvEdit5 = new TAdvEdit(QStringLiteral("Nowe hasło:"), GroupBox1);
    AdvEdit5->Place(112, 24, 169, 21);
    AdvEdit6 = new TAdvEdit(QStringLiteral("Potwierdź:"), GroupBox1);
    AdvEdit6->Place(112, 56, 169, 21);
    cbxPokazHaslo = new QCheckBox(QStringLiteral("Pokaż"), GroupBox1);
    cbxPokazHaslo->setGeometry(287, 23, 50, 20);

    BuildAccountControls(below);

    btnOK = new TAdvGlowButton(QStringLiteral("OK"), this);
    btnAnuluj = new TAdvGlowButton(QStringLiteral("Anuluj"), this);
    // The pictures come from Form1, so the main window has to exist before this dialog is built.
    btnOK->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 7);
    btnAnuluj->SetPicture(Form1->ImageList16, Form1->ImageList16NA, 8);
    Panel1 = MakeButtonStrip(this, Bevel1, btnOK, btnAnuluj);

    QWidget *order[] = {AdvEdit1,   AdvEdit2,     AdvEdit3,        AdvEdit4,        AdvEdit5, AdvEdit6,
                        cbxPokazHaslo, cbxAktywne, cbxAdmin, tblZnaczniki, btnDodajZnacznik, btnUsunZnacznik,
                        btnOK,      btnAnuluj};
    // Links each control to the one after it, so the array order is the Tab order; the controls
    // made by BuildAccountControls must exist by now.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    for (TAdvEdit *edit : {AdvEdit1, AdvEdit2, AdvEdit3, AdvEdit4, AdvEdit5, AdvEdit6}) {
        EnterMovesFocus(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { AdvEditX_OnChange(); });
    }
    connect(cbxPokazHaslo, &QCheckBox::clicked, this, [this] { cbxPokazHaslo_OnClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_OnClick(); });
    connect(btnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm_EdycjaUsera::FitWrapped(QLabel *label, int x, int y, int drawnHeight)
{
    label->setWordWrap(true);
    // Word wrap has to be on before the height for a width is asked. A label that needs 45 pixels
    // where 32 were drawn gives 13; one that fits gives 0, so the form does not shrink.
    const int extra = std::max(0, label->heightForWidth(LabelWidth) - drawnHeight);
    label->setGeometry(x, y, LabelWidth, drawnHeight + extra);
    setFixedSize(width(), height() + extra);
    return extra;
}

void TForm_EdycjaUsera::BuildAccountControls(int top)
{
    cbxAktywne = new QCheckBox(QStringLiteral("Konto aktywne"), this);
    cbxAktywne->setGeometry(16, top + 258, 345, 20);
    cbxAdmin = new QCheckBox(QStringLiteral("Administrator serwera (SEC$ADMIN w bazie kont serwera)"), this);
    cbxAdmin->setGeometry(16, top + 280, 345, 20);
    tblZnaczniki = new QTableWidget(0, 2, this);
    tblZnaczniki->setObjectName(QStringLiteral("Znaczniki"));
    tblZnaczniki->setAccessibleName(QStringLiteral("Znaczniki konta"));
    tblZnaczniki->setHorizontalHeaderLabels({QStringLiteral("Klucz"), QStringLiteral("Wartość")});
    tblZnaczniki->horizontalHeader()->setStretchLastSection(true);
    tblZnaczniki->verticalHeader()->setVisible(false);
    tblZnaczniki->setGeometry(16, top + 306, 250, 110);
    btnDodajZnacznik = new QPushButton(QStringLiteral("Dodaj znacznik"), this);
    btnDodajZnacznik->setGeometry(272, top + 306, 89, 25);
    btnUsunZnacznik = new QPushButton(QStringLiteral("Usuń znacznik"), this);
    btnUsunZnacznik->setGeometry(272, top + 336, 89, 25);
    // Sized for the hint it shows without an account database.
    lblBezBazyKont = new QLabel(QString::fromUtf8(NoAccountDatabaseHint), this);
    FitWrapped(lblBezBazyKont, 16, top + 420, 32);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of these
    // instead of OK.
    for (QPushButton *b : {btnDodajZnacznik, btnUsunZnacznik}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(cbxAktywne, &QCheckBox::clicked, this, [this] { AdvEditX_OnChange(); });
    connect(cbxAdmin, &QCheckBox::clicked, this, [this] { AdvEditX_OnChange(); });
    connect(tblZnaczniki, &QTableWidget::itemChanged, this, [this] { AdvEditX_OnChange(); });
    connect(btnDodajZnacznik, &QPushButton::clicked, this, [this] {
        const int row = tblZnaczniki->rowCount();
        tblZnaczniki->insertRow(row);
        // Both cells get an item at once; item(row, 0) would otherwise be null and editItem would
        // have nothing to open.
        tblZnaczniki->setItem(row, 0, new QTableWidgetItem);
        tblZnaczniki->setItem(row, 1, new QTableWidgetItem);
        tblZnaczniki->setCurrentCell(row, 0);
        tblZnaczniki->editItem(tblZnaczniki->item(row, 0));
        AdvEditX_OnChange();
    });
    connect(btnUsunZnacznik, &QPushButton::clicked, this, [this] {
        const int row = tblZnaczniki->currentRow();
        if (row < 0)
            return;
        tblZnaczniki->removeRow(row);
        // Removing a row raises no itemChanged, so the change is reported by hand.
        AdvEditX_OnChange();
    });
}

std::vector<TAccountTag> TForm_EdycjaUsera::TableTags() const
{
    // A blank row is not dropped: it comes out as a tag with an empty key and value, for
    // TagsProblem to judge.
    std::vector<TAccountTag> tags;
    for (int row = 0; row < tblZnaczniki->rowCount(); ++row) {
        const QTableWidgetItem *key = tblZnaczniki->item(row, 0), *value = tblZnaczniki->item(row, 1);
        tags.push_back({key ? key->text() : QString(), value ? value->text() : QString()});
    }
    return tags;
}

void TForm_EdycjaUsera::btnOK_OnClick()
{
    // Said here, while the tags can still be mended, not by the server later.
    const QString problem = WholeAccount ? TagsProblem(TableTags()) : QString();
    if (!problem.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), problem, QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("TagProblem"));
        box.exec();
        return;
    }
    // Stored before accept, since the caller reads the fields as soon as the showing ends.
    StoreFields();
    accept();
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
    // setChecked does not emit clicked, so the handler is called by hand; that hides the passwords
    // again at each showing.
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
    cbxAktywne->setChecked(Active);
    cbxAdmin->setChecked(Admin);
    {
        // Filling the table would raise itemChanged for its cells and run the change handler as if
        // the user had typed them.
        const QSignalBlocker quiet(tblZnaczniki);
        tblZnaczniki->setRowCount(0);
        for (const TAccountTag &tag : Tags) {
            const int row = tblZnaczniki->rowCount();
            tblZnaczniki->insertRow(row);
            tblZnaczniki->setItem(row, 0, new QTableWidgetItem(tag.Key));
            tblZnaczniki->setItem(row, 1, new QTableWidgetItem(tag.Value));
        }
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cbxAktywne, cbxAdmin, tblZnaczniki, btnDodajZnacznik,
                                                       btnUsunZnacznik})
        w->setEnabled(WholeAccount);
    // Offered only where the account's user manager keeps it.
    cbxAktywne->setEnabled(WholeAccount && ActiveKept);
    // Narrows what the loop over all five controls enabled, so it has to come after it: a manager
    // that keeps no tags leaves the admin box usable but not the table.
    for (QWidget *w : std::initializer_list<QWidget *>{tblZnaczniki, btnDodajZnacznik, btnUsunZnacznik})
        w->setEnabled(WholeAccount && TagsKept);
    lblBezBazyKont->setText(WholeAccount ? ManagerNote : QString::fromUtf8(NoAccountDatabaseHint));
    lblBezBazyKont->setToolTip(lblBezBazyKont->text());
    // Set after the controls are filled, because setText raises textChanged, which sets Modified.
    // So OK stays off until something is edited; with KeepTyped it is on at once, for this one
    // showing.
    Modified = KeepTyped;
    if (KeepTyped) {
        AdvEdit5->setText(Password);
        AdvEdit6->setText(Password);
        KeepTyped = false;
    }
}

void TForm_EdycjaUsera::StoreFields()
{
    UserName = AdvEdit1->text();
    FirstName = AdvEdit2->text();
    MiddleName = AdvEdit3->text();
    LastName = AdvEdit4->text();
    Password = AdvEdit5->text();
    // Without an account database the flags and tags keep the values the caller gave.
    if (WholeAccount) {
        Active = cbxAktywne->isChecked();
        Admin = cbxAdmin->isChecked();
        Tags = TableTags();
    }
}

void TForm_EdycjaUsera::UpdateOkButton()
{
    const bool nameGiven = !TrimControls(AdvEdit1->text()).isEmpty();
    // Two empty fields match, so an edit can leave the password out. An add also needs one that is
    // more than blanks: two spaces in both fields keep OK off.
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
    // Taken from the first field, so both switch between hidden and readable together.
    AdvEdit6->SetEditType(AdvEdit5->EditType());
}
