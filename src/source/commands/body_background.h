#pragma once

#include <QString>
#include <QStringView>

// The page body's background in its body rule, as the BG IMG command reads it. Text in, text out.
namespace BodyBackground {

// The colour the body rule gives the body's background, as written: its last background-color, or the
// colour written into a later background shorthand (a shorthand without one sets none). Empty for none,
// for "transparent" and where a shorthand's value cannot be told apart (var()).
QString colour(QStringView text);

// The value of the background shorthand that sets imageValue (an image, its repeat and position) and keeps
// the colour the body rule holds: written after the image, as the shorthand would otherwise set it back
// to none.
QString imageKeepingColour(QStringView text, const QString &imageValue);

} // namespace BodyBackground
