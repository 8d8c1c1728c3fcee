/*
 * Turns the exception in flight into text and keeps what a callback throws from reaching its
 * caller.
 */
#include "platform/errors.h"

#include "platform/prompts.h"

#include <QDebug>

QString currentExceptionMessage()
{
    try {
        // Needs an exception being handled: a bare throw without one ends the program.
        throw;
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

bool guarded(const char *context, const std::function<void()> &fn)
{
    try {
        // An empty fn throws std::bad_function_call, reported like other failures.
        fn();
        return true;
    } catch (...) {
        const QString message = currentExceptionMessage();
        qWarning().noquote() << "Unexpected error in" << context << ":" << message;
        try {
            Prompts::instance().message(QStringLiteral("Unexpected error: ") + message);
        } catch (...) {
            // Showing the message failed as well; the debug log above is all that is left.
        }
        return false;
    }
}
