#pragma once
#include "ui/Exception.h"
#include <QApplication>
#include <QIcon>
#include <functional>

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
    // The font of every window.
    static QFont ProgramFont();
    // The application icon for the windows. The desktop's menus take the
    // larger sizes from the installed icon theme; every window hands its
    // icon to the X server, so only the small sizes travel with it.
    static QIcon ProgramIcon();
    static const std::initializer_list<int> WindowIconSizes;

private:
    bool LoadPolishTranslations();
};

// Runs code that Qt calls (an action, a grid hook, a timer, an event) so that
// no failure unwinds through Qt: a failure the code leaves uncaught ends it
// there and is shown in the standard exception box, after `onFailure` has seen
// it. EAbort ends it silently.
void RunHandler(const std::function<void()> &handler,
                const std::function<void(const Exception &)> &onFailure = nullptr);

// The message as the exception box shows it.
QString ExceptionBoxText(const QString &message);
