#pragma once

#include <QMetaType>
#include <QString>

// What the input dialog (src/dialogs/input/) is asked and answers, declared here, beside Prompts, because
// commands below the dialogs ask it too (the Edit tab's toolbar and the font size): they call
// Prompts::showDialog(InputRequest{...}) and need no widget of the dialog's.

// What the input dialog answers when confirmed: the text exactly as typed (blank only where the request
// allows a blank answer).
struct InputResult {
    QString text;
};

// What the input dialog shows. A prompt that offers a blank answer ("leave blank for ...") sets
// blankAllowed: OK and Return then accept a blank text too, and only a cancel answers nothing.
struct InputRequest {
    using Result = InputResult;
    static constexpr const char *kind = "input";

    QString prompt;
    QString title;
    QString defaultAnswer;
    bool blankAllowed = false;
};

Q_DECLARE_METATYPE(InputRequest)
Q_DECLARE_METATYPE(InputResult)
