// BG IMG's background keeps the colour the page body's rule already holds, from a background-color or from
// the colour written into a background shorthand: the shorthand it writes would set the colour back.

#include "markup/body_style.h"
#include "source/commands/body_background.h"

#include <gtest/gtest.h>

namespace {

TEST(BodyBackground, TheImageKeepsTheColourTheBodyRuleHolds)
{
    const QString image = QStringLiteral("url('tile.png') no-repeat center");
    const struct {
        const char *rule;    // the body rule's declarations
        const char *colour;  // the colour kept ("" for none)
        const char *written; // the body rule after BG IMG
    } cases[] = {
        {"margin: 0;", "", "margin: 0; background: url('tile.png') no-repeat center;"},
        {"background-color: #FF0000;", "#FF0000",
         "background-color: #FF0000; background: url('tile.png') no-repeat center #FF0000;"},
        {"background-color: rgb(1, 2, 3) !important;", "rgb(1, 2, 3)", nullptr},
        {"background: #00FF00 url(old.png) repeat-x;", "#00FF00",
         "background: url('tile.png') no-repeat center #00FF00;"},
        {"background: url(old.png) left top / 20px 30px no-repeat fixed padding-box navy;", "navy", nullptr},
        {"background: url(a.png), linear-gradient(red, blue) hsl(120 50% 50%);", "hsl(120 50% 50%)", nullptr},
        // The later declaration wins: a shorthand without a colour sets none; a colour after it stands.
        {"background-color: red; background: url(old.png);", "", nullptr},
        {"background: url(old.png); background-color: red;", "red", nullptr},
        {"BACKGROUND-COLOR: Teal;", "Teal", nullptr},
        // BG Clear's rule, and a shorthand whose parts cannot be told apart: nothing to keep.
        {"background: none; background-color: transparent;", "", nullptr},
        {"background: var(--page-background);", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        const QString page = QStringLiteral("<html><head><style>body { ") + QString::fromUtf8(c.rule)
            + QStringLiteral(" }</style></head><body></body></html>");
        EXPECT_EQ(BodyBackground::colour(page), QString::fromUtf8(c.colour));
        const QString value = BodyBackground::imageKeepingColour(page, image);
        EXPECT_EQ(value, *c.colour ? image + u' ' + QString::fromUtf8(c.colour) : image);
        if (c.written) {
            const auto updated =
                markup::UpdateBodyStyle(page, QStringLiteral("background"), value, QStringLiteral("\n"));
            ASSERT_TRUE(updated.has_value());
            EXPECT_TRUE(updated->contains(QStringLiteral("body { ") + QString::fromUtf8(c.written) + u' '))
                << updated->toStdString();
        }
    }
}

} // namespace
