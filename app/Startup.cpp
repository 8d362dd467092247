#include "app/Startup.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

// The write end of the pipe that carries a signal to the GUI thread. A signal
// handler can reach nothing else, so this one descriptor lives at file scope.
int signalPipeWrite = -1;

void WakeGuiThread()
{
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t written = write(signalPipeWrite, &byte, 1);
}

void OnSignal(int)
{
    WakeGuiThread();
}

// The client library catches SIGTERM and SIGINT itself once it has attached
// anywhere, and would shut its connections down under the running program.
// Refuse that and end the program our own way.
int OnClientShutdown(const int reason, const int, void *)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    WakeGuiThread();
    return 1;
}

// Runs on the GUI thread: the server discards nothing it should keep.
void EndProgram()
{
    if (Form_Uprawnienia) {
        try {
            // Rolls back an open transaction, then detaches.
            Form_Uprawnienia->Session().Close();
        } catch (const Exception &) {
            // Ending anyway: a lost attachment has nothing left to roll back.
        }
    }
    if (Form1) {
        try {
            Form1->IBSecurityService1.Detach();
        } catch (const Exception &) {
        }
    }
    // Leaves every event loop, modal ones included; none starts again.
    QCoreApplication::exit(0);
}

} // namespace

void EndOnSignals()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipeWrite = fds[1];
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0]] {
        char drain[16];
        while (read(fd, drain, sizeof drain) > 0) {
        }
        EndProgram();
    });
    // Installed before the client library's own handlers, which then call
    // this one too; the callback covers the library's side.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, OnClientShutdown, fb_shut_confirmation, nullptr);
}

void CreateForms()
{
    Form1 = new TForm1();
    Form_Polaczenie = new TForm_Polaczenie(Form1);
    Form_EdycjaUsera = new TForm_EdycjaUsera(Form1);
    Form_Uprawnienia = new TForm_Uprawnienia(Form1);
}

void DestroyForms()
{
    // The dialogs are children of the main window and go with it.
    delete Form1;
    Form1 = nullptr;
    Form_Polaczenie = nullptr;
    Form_EdycjaUsera = nullptr;
    Form_Uprawnienia = nullptr;
}

int RunKandrell(int argc, char **argv)
{
    TApplication app(argc, argv);
    try {
        app.Title = QStringLiteral("Kandrell");
        app.setApplicationName(app.Title);
        EndOnSignals();
        CreateForms();
        Form1->show();
        app.exec();
    } catch (const Exception &e) {
        app.ShowException(e);
    } catch (...) {
        app.ShowException(Exception(QString()));
    }
    DestroyForms();
    return 0;
}
