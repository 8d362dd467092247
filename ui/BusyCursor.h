#pragma once
#include <QCursor>
#include <QGuiApplication>

// Qt's busy cursor while a call to the server runs; the previous cursor comes
// back when the guard goes, also when the call failed.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// The ordinary cursor while a message box waits for the user, also in the
// middle of a busy run (one failing row of many).
class TOrdinaryCursor {
public:
    TOrdinaryCursor() : active(QGuiApplication::overrideCursor() != nullptr)
    {
        if (active)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TOrdinaryCursor()
    {
        if (active)
            QGuiApplication::restoreOverrideCursor();
    }
    TOrdinaryCursor(const TOrdinaryCursor &) = delete;
    TOrdinaryCursor &operator=(const TOrdinaryCursor &) = delete;

private:
    bool active;
};
