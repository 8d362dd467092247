#pragma once
#include <QMessageBox>
#include <QString>

// "Błąd '<tag>':" and the message on the next line; caption the title,
// OK only, no icon, centred on the screen.
void ShowErrorReport(const QString &tag, const QString &message);

// A question box owned by `owner`, with the question icon.
QMessageBox::StandardButton AskQuestion(QWidget *owner, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);
