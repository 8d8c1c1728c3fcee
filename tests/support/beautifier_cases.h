#pragma once

// The table harness of the CSS and JavaScript beautifiers' tests: a case is one body in and the lines it is
// laid out as, run as a test of its own name; a laid-out body is laid out again unchanged.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A beautified body from its lines (the LF in front and the end tag's four spaces added).
inline QString beautifiedBody(const QStringList &lines)
{
    return u'\n' + lines.join(u'\n') + QStringLiteral("\n    ");
}

struct BeautifierCase {
    const char *name;
    const char *in;
    QStringList out;
};

// The test's name: the case's.
inline std::string beautifierCaseName(const ::testing::TestParamInfo<BeautifierCase> &info)
{
    return info.param.name;
}

// The case laid out by beautify gives its lines, and a second run changes nothing.
inline void expectLaidOut(QString (*beautify)(const QString &), const BeautifierCase &c)
{
    const QString out = beautify(QString::fromUtf8(c.in));
    EXPECT_EQ(out, beautifiedBody(c.out));
    EXPECT_EQ(beautify(out), out) << "a second run changes the output";
}

// Text laid out by beautify, checked: only its white space changed, and a second run changes nothing.
inline QString laidOutKeepingText(QString (*beautify)(const QString &), const QString &text)
{
    const QString out = beautify(text);
    EXPECT_EQ(beautify(out), out);
    const QRegularExpression space(QStringLiteral("\\s"));
    EXPECT_EQ(QString(text).remove(space), QString(out).remove(space)) << "only white space changes";
    return out;
}

} // namespace testsupport
