#pragma once
#include <QString>
#include <exception>

// Base of every failure the program reports; carries the text shown to the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8(Message.toUtf8()) {}
    const char *what() const noexcept override { return utf8.constData(); }
    QString Message;

private:
    QByteArray utf8;
};

// Ends a handler quietly: the message loop shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception(QString()) {}
};
