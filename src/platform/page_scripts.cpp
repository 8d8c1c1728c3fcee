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
    return *texts.insert(key, QString::fromUtf8(file.readAll()));
}

QString pageScriptCall(QStringView name, const QJsonArray &arguments)
{
    QString args = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // The array's brackets become the call's parentheses.
    args = args.mid(1, args.size() - 2);
    // The line break keeps a comment on the script's last line from taking the call in.
    return QLatin1Char('(') + pageScript(name) + QStringLiteral("\n)(") + args + QLatin1Char(')');
}

QStringList pageScriptNames()
{
    QStringList names;
    for (const QString &file : QDir(kFolder).entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        names << file.chopped(3);
    return names;
}
