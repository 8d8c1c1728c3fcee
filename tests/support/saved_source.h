#pragma once

// Checks of a saved source against the original it came from: the source expected after one change, the
// ids it holds twice, and where two texts differ, for a failure message.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testsupport {

// Where two texts differ, with a little around it, for a failure message.
inline std::string difference(const QString &actual, const QString &expected)
{
    qsizetype p = 0;
    while (p < actual.size() && p < expected.size() && actual[p] == expected[p])
        ++p;
    qsizetype s = 0;
    while (s < actual.size() - p && s < expected.size() - p
           && actual[actual.size() - 1 - s] == expected[expected.size() - 1 - s])
        ++s;
    const qsizetype from = std::max<qsizetype>(0, p - 60);
    return ("\n  actual:   ..." + actual.mid(from, actual.size() - s - from + 30) + "...\n  expected: ..."
            + expected.mid(from, expected.size() - s - from + 30) + "...")
        .toStdString();
}

// The original with its one occurrence of from replaced by to, with "{}" in to standing for inserted; from
// == to for a command that changes nothing.
inline QString expectedSource(const QString &original, const char *from, const char *to,
                              const QString &inserted = QString())
{
    const QString f = QString::fromUtf8(from);
    EXPECT_EQ(original.count(f), 1) << from;
    return QString(original).replace(f, QString::fromUtf8(to).replace(QLatin1String("{}"), inserted));
}

// The ids of a text that occur in it more than once.
inline QStringList repeatedIds(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]*)\""));
    QStringList seen, repeated;
    for (const QRegularExpressionMatch &m : id.globalMatch(text)) {
        if (seen.contains(m.captured(1)))
            repeated << m.captured(1);
        seen << m.captured(1);
    }
    return repeated;
}

} // namespace testsupport
