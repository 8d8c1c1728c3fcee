/*
 * Builds JavaScript source as text and runs none of it. A script's text is read from the built-in
 * resources at its first use and then kept in a table. The call builders put that text in
 * parentheses, so that the function expression can be called where it stands, and append the
 * argument list: code as it is, data as JSON.
 */
#include "platform/page_scripts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>

namespace {

const QString kFolder = QStringLiteral(":/scripts/");

} // namespace

const QString &pageScript(QStringView name)
{
    static QHash<QString, QString> texts;
    const QString key = name.toString();
    const auto found = texts.constFind(key);
    if (found != texts.constEnd())
        return *found;
    QFile file(kFolder + key + QStringLiteral(".js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The program carries no page script named %s", qPrintable(key));
    // The reference points into the table, where a later insertion may move it; the callers below
    // copy the text at once.
    return *texts.insert(key, QString::fromUtf8(file.readAll()));
}

namespace {

// The arguments written as JSON, without the array's brackets.
QString jsonArguments(const QJsonArray &arguments)
{
    const QString args = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // The array [1,"a"] has 7 characters, and the 5 from index 1 are 1,"a"; an empty array gives
    // an empty string.
    return args.mid(1, args.size() - 2);
}

// The line break keeps a comment on a script's last line from taking in what follows.
QString parenthesised(const QString &expression)
{
    return QLatin1Char('(') + expression + QStringLiteral("\n)");
}

} // namespace

QString pageScriptCall(QStringView name, const QJsonArray &arguments)
{
    return parenthesised(pageScript(name)) + QLatin1Char('(') + jsonArguments(arguments) + QLatin1Char(')');
}

ScriptFunction pageScriptFunction(QStringView name)
{
    return ScriptFunction{parenthesised(pageScript(name))};
}

ScriptFunction functionAnswering(const QString &expression)
{
    return ScriptFunction{QStringLiteral("function () {\nreturn ") + expression + QStringLiteral(";\n}")};
}

QString pageScriptCallWith(QStringView name, const ScriptFunction &function, const QJsonArray &arguments)
{
    return pageScriptCallWith(name, QList<ScriptFunction>{function}, arguments);
}

QString pageScriptCallWith(QStringView name, const QList<ScriptFunction> &functions, const QJsonArray &arguments)
{
    QStringList parts;
    for (const ScriptFunction &f : functions)
        parts << f.text;
    // An empty array adds no part, so one function f without data gives (f), not (f,).
    if (!arguments.isEmpty())
        parts << jsonArguments(arguments);
    return parenthesised(pageScript(name)) + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString answerOf(const QString &call)
{
    // The call must begin on this line: JavaScript ends a bare return at a line break and would
    // answer undefined.
    return QStringLiteral("return ") + call + QLatin1Char(';');
}

QStringList pageScriptNames()
{
    QStringList names;
    for (const QString &file : QDir(kFolder).entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        names << file.chopped(3);
    return names;
}
