#include "ui/Dialogs.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"

void ShowErrorReport(const QString &tag, const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, TApplication::Instance()->Title,
                    QStringLiteral("Błąd '") + tag + QStringLiteral("':\n") + message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorReport"));
    TOrdinaryCursor ordinary;
    box.exec();
}

QMessageBox::StandardButton AskQuestion(QWidget *owner, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, caption, text, buttons, owner);
    box.setObjectName(QStringLiteral("Question"));
    box.setDefaultButton(defaultButton);
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    TOrdinaryCursor ordinary;
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
