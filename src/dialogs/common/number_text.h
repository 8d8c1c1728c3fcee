#pragma once

#include <QStringView>
#include <QtGlobal>

// Reading the number a dialog field starts with, as the dialogs read sizes, counts and dimensions:
// leading white space, an optional sign, digits and an optional fraction ("." and digits). No locale (the
// decimal mark is always "."), no exponent, hex, infinity or NaN; what follows the number is ignored. A
// text that does not start with a number gives 0.
//   "12px" -> 12   " -3.5em" -> -3.5   ".5" -> 0.5   "7." -> 7   "1e3" -> 1   "0x1A" -> 0   "abc" -> 0
double leadingNumber(QStringView text);

// The same number as a whole number: the fraction is dropped (toward zero) and a number beyond the 64-bit
// range gives the nearest end of it ("99999999999999999999" -> 9223372036854775807).
qint64 leadingInteger(QStringView text);
