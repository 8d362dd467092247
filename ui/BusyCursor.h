#pragma once
#include <QGuiApplication>

// Qt's busy cursor while a call to the server runs; the previous cursor comes
// back when the guard goes, also when the call failed. Keep the guard's scope
// to the call itself, so that a message box reporting a failure shows the
// ordinary cursor.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};
