// The command line's text rules: splitting at spaces outside double quotes and taking off the quotes.

#include "lifecycle/command_line.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char *line;
    QStringList tokens;
};

TEST(CommandLine, SplitPreservingQuotesKeepsQuotedPathsWhole)
{
    const SplitCase cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"\"C:\\Program Files\\z.exe\" \"C:\\My Docs\\page one.html\"",
         {"\"C:\\Program Files\\z.exe\"", "\"C:\\My Docs\\page one.html\""}},
        {"prog C:\\My Docs\\page.html", {"prog", "C:\\My", "Docs\\page.html"}},
        {"prog    a     b  ", {"prog", "a", "b"}},        // runs of spaces give no empty tokens
        {"prog\ta b", {"prog\ta", "b"}},                  // only the space separates
        {"prog a\"b c\"d e", {"prog", "a\"b c\"d", "e"}}, // a quote inside a token toggles too
        {"prog \"unterminated rest of line", {"prog", "\"unterminated rest of line"}},
        {"prog \"dir\\\\\" x", {"prog", "\"dir\\\\\"", "x"}}, // backslash escapes nothing
        {"prog \"\" \"", {"prog", "\"\"", "\""}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(ReadCommandLine::SplitPreservingQuotes(QString::fromUtf8(c.line)), c.tokens) << c.line;
}

TEST(CommandLine, StripQuotesRemovesAtMostOneQuoteAtEachEnd)
{
    const std::pair<const char *, const char *> cases[] = {
        {"\"C:\\My Docs\\page.html\"", "C:\\My Docs\\page.html"},
        {"\"C:\\dir\\\"", "C:\\dir\\"},
        {"a\"b c\"d", "a\"b c\"d"},
        {"\"a\"b\"", "a\"b"},
        {"\"\"", ""},
        {"\"", ""},
        {"\"\"\"", "\""},
        {"plain", "plain"},
        {"\"open", "open"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ReadCommandLine::StripQuotes(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
