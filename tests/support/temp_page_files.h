#pragma once

// The temporary pages the views left in a folder.

#include "visual/temp_pages.h"

#include <QDir>
#include <QStringList>

namespace testsupport {

// The names of the files in folder that are named as temporary pages are.
inline QStringList tempPages(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot))
        if (isTempPageName(name))
            names << name;
    return names;
}

} // namespace testsupport
