#pragma once

#include <QString>

// Temporary pages are written beside the document so that its relative links resolve:
// prefix ("temp_wysiwyg_" or "temp_preview_") + microsecond clock + ".html".
QString tempPageName(const QString &prefix);
// Writes text (UTF-8) as a new temporary page in folder and answers its path. Throws AppError on failure.
QString writeTempPage(const QString &folder, const QString &prefix, const QString &text);
