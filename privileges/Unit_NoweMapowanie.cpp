/*
 * Collects the parts of a new mapping and turns them into one statement through MappingRules. It
 * runs nothing itself: OK merely closes the form, and the caller then asks for Statement(), which
 * throws on input it cannot use. The fields keep their contents after closing, so the caller can
 * show the same form again for correction.
 */
#include "privileges/Unit_NoweMapowanie.h"
#include "privileges/MappingRules.h"
#include "ui/Exception.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TForm_NoweMapowanie::TForm_NoweMapowanie(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("Form_NoweMapowanie"));
    setWindowTitle(QStringLiteral("Nowe mapowanie"));
    auto *form = new QFormLayout(this);
    edtNazwa = new QLineEdit(this);
    edtNazwa->setObjectName(QStringLiteral("edtNazwa"));
    cbxGlobalne = new QCheckBox(QStringLiteral("Globalne (w każdej bazie serwera)"), this);
    cbxGlobalne->setObjectName(QStringLiteral("cbxGlobalne"));
    cbxKazdy = new QCheckBox(QStringLiteral("Każdy login (FROM ANY USER)"), this);
    cbxKazdy->setObjectName(QStringLiteral("cbxKazdy"));
    edtZ = new QLineEdit(this);
    edtZ->setObjectName(QStringLiteral("edtZ"));
    cbxNaCo = new QComboBox(this);
    cbxNaCo->setObjectName(QStringLiteral("cbxNaCo"));
    // The order matters: Statement() and the caller's warning both read index 1 as a role and
    // anything else as a user.
    cbxNaCo->addItems({QStringLiteral("użytkownik"), QStringLiteral("rola")});
    edtNa = new QLineEdit(this);
    edtNa->setObjectName(QStringLiteral("edtNa"));
    // Ticking the box only disables the login field; its text stays and counts again once the box
    // is cleared.
    connect(cbxKazdy, &QCheckBox::toggled, edtZ, &QWidget::setDisabled);
    form->addRow(QStringLiteral("Nazwa mapowania"), edtNazwa);
    form->addRow(QString(), cbxGlobalne);
    form->addRow(QStringLiteral("Login"), edtZ);
    form->addRow(QString(), cbxKazdy);
    form->addRow(QStringLiteral("Loguje się jako"), cbxNaCo);
    form->addRow(QStringLiteral("Nazwa"), edtNa);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    // Without a default button, Enter in a field cannot accept a half-filled form.
    for (QPushButton *b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    for (QWidget *edit : {static_cast<QWidget *>(edtNazwa), static_cast<QWidget *>(edtZ), static_cast<QWidget *>(edtNa)})
        EnterMovesFocus(edit);
}

QString TForm_NoweMapowanie::Statement() const
{
    const QString from = cbxKazdy->isChecked() ? QString() : edtZ->text().trimmed();
    // An empty `from` stands for any user in the statement, so a blank login without the box
    // ticked must stop here; otherwise a forgotten field would map everyone. Spaces alone count as
    // blank after trimming.
    if (!cbxKazdy->isChecked() && from.isEmpty())
        throw Exception(QStringLiteral("Podaj login albo zaznacz „Każdy login”."));
    return MappingRules::CreateStatement(edtNazwa->text().trimmed(), cbxGlobalne->isChecked(), from,
                                         cbxNaCo->currentIndex() == 1 ? MappingToRole : MappingToUser,
                                         edtNa->text().trimmed());
}
