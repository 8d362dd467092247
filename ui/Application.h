#pragma once
#include "ui/Exception.h"
#include <QApplication>

// The application object: its title captions every message box, and the
// message loop shows any failure that escapes a handler, then goes on.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    static TApplication *Instance();

    QString Title;
    // The standard exception box: error icon, OK, the message with a full stop added.
    void ShowException(const Exception &e);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool LoadPolishTranslations();
};

// The message as the exception box shows it.
QString ExceptionBoxText(const QString &message);
