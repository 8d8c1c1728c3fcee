/*
 * Keeps one number in a small text file. Loading and saving both ask for the path first, which
 * creates the folder when needed, and an empty path makes them give up quietly.
 */
#include "menus/font_size.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

QString EditorSettingsFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("Zovezur HTML Editor"));
    if (!QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("editor_font_size.txt"));
}

qint64 LoadEditorFontSizePreference(qint64 defaultSize)
{
    const QString path = EditorSettingsFile();
    if (path.isEmpty())
        return defaultSize;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultSize;
    bool ok = false;
    // At most 64 bytes are read; "12" with a line break gives 12, while "12.5" or "7" gives the
    // default.
    const qint64 size = QString::fromUtf8(file.read(64)).trimmed().toLongLong(&ok);
    if (!ok || size < 8 || size > 72)
        return defaultSize;
    return size;
}

void SaveEditorFontSizePreference(qint64 size)
{
    const QString path = EditorSettingsFile();
    if (path.isEmpty())
        return;
    // The old file is replaced only at commit, so an interrupted write leaves it whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::number(size));
    file.commit();
}
