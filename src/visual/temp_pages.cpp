#include "visual/temp_pages.h"

#include "platform/clock.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>

QString tempPageName(const QString &prefix)
{
    return prefix + QString::number(microsecondClock()) + QStringLiteral(".html");
}

QString writeTempPage(const QString &folder, const QString &prefix, const QString &text)
{
    const QString path = QDir(folder).filePath(tempPageName(prefix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw AppError(file.errorString());
    // A byte-order mark makes the engine read the page as UTF-8 whatever charset the document declares:
    // the text in the editor is Unicode, and that is what gets written.
    const QByteArray bytes = text.startsWith(QChar(0xFEFF)) ? text.toUtf8() : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(path);
        throw AppError(reason);
    }
    file.close();
    return QDir::toNativeSeparators(path);
}
