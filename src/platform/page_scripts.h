#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The program's page scripts: JavaScript files in resources/scripts/, built into the program. Each file
// holds one function expression, `(function (a, b) { ... })`, whose parameters are what the program hands
// it: a script is never made by splicing text into it.

// The text of resources/scripts/<name>.js, read once. A name the program does not carry is a fault of the
// program's own, and ends it.
const QString &pageScript(QStringView name);

// The script that calls the page script name with these arguments, written as JSON: "(<text>\n)(<args>)".
QString pageScriptCall(QStringView name, const QJsonArray &arguments = {});

// The names of every page script the program carries.
QStringList pageScriptNames();
