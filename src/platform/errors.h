#pragma once

#include <QString>
#include <exception>
#include <functional>

// The program's own failures carry a message meant for the user.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Runs fn and catches whatever escapes it, showing "Unexpected error: " + the message. Every slot, lambda,
// timer and menu action runs inside it: an exception leaving a Qt slot would take the process, and the
// user's unsaved document, with it. Returns true when fn returned normally.
bool guarded(const char *context, const std::function<void()> &fn);

// The message of the exception being handled (for use inside a catch block).
QString currentExceptionMessage();
