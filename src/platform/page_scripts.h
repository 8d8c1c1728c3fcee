#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The program's page scripts: JavaScript files in resources/scripts/, built into the program. Each file
// holds one function expression, `(function (a, b) { ... })`, whose parameters are what the program hands
// it: a script is never made by splicing text into it. Data goes in as JSON; the one other kind of
// argument is code of the program's own, a ScriptFunction (another page script, or a command to wrap).

// The text of resources/scripts/<name>.js, read once. A name the program does not carry is a fault of the
// program's own, and ends it.
const QString &pageScript(QStringView name);

// The script that calls the page script name with these arguments, written as JSON: "(<text>\n)(<args>)".
// A call is an expression: it stands as a statement of a script, or as the expression of another call.
// An array that is the one argument goes in as {QJsonValue(array)}: {array} is the array itself.
QString pageScriptCall(QStringView name, const QJsonArray &arguments = {});

// An argument that is code: the text of a function expression.
struct ScriptFunction {
    QString text;
};
// The page script name itself, for another to call.
ScriptFunction pageScriptFunction(QStringView name);
// A function that runs the script expression (a call, as pageScriptCall writes it) and answers its value.
ScriptFunction functionAnswering(const QString &expression);

// The script that calls the page script name with function as its first argument, then these arguments.
QString pageScriptCallWith(QStringView name, const ScriptFunction &function, const QJsonArray &arguments = {});
// The same with several functions first, in their order.
QString pageScriptCallWith(QStringView name, const QList<ScriptFunction> &functions, const QJsonArray &arguments = {});

// The function body for WebView::evaluate that answers what the call answers.
QString answerOf(const QString &call);

// The names of every page script the program carries.
QStringList pageScriptNames();
