#pragma once

// The Image dialog's answer the image command tests give most.

#include "dialogs/image/image_markup.h"

#include <QString>

namespace testsupport {

// The answer of the Image dialog for an image at src with that alternative text and no border.
inline ImageResult imageAnswer(const QString &src, const QString &alt)
{
    ImageResult r;
    r.src = src;
    r.alt = alt;
    r.border = QStringLiteral("0");
    return r;
}

} // namespace testsupport
