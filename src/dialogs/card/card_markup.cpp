/*
 * Turns the card's inputs into HTML with inline styles. BuildCardHTML trims the texts, fills in
 * defaults, then appends the lines from the outer frame inwards; the card type picks the frame
 * through cardFrame and the text colour through GetCardTypeTextColor, and GetButtonStyle dresses
 * the link. Nothing is kept between calls, so equal inputs give equal markup.
 */
#include "dialogs/card/card_markup.h"

#include "markup/escape.h"

using markup::escapeAttributeValue;

namespace {

const QString kEol = QStringLiteral("\r\n");

struct CardFrame {
    const char *border;
    const char *background;
};

// Shares its row numbers with GetCardTypeTextColor, so a new type needs a case in both. A popup
// with no row chosen gives -1, which falls to the default.
CardFrame cardFrame(qint64 cardType)
{
    switch (cardType) {
    case 1: return {"#3182ce", "#ebf8ff"};
    case 2: return {"#e53e3e", "#fed7d7"};
    case 3: return {"#38a169", "#f0fff4"};
    default: return {"#ddd", "white"};
    }
}

// Line breaks of any form as the card's own CR LF.
QString withCardLineEnds(QString text)
{
    // CR LF goes first, or its two characters would count as two breaks. "a CR LF b CR c" becomes
    // "a LF b CR c", then "a LF b LF c", and the last step makes both breaks CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), kEol);
    return text;
}

} // namespace

QString GetCardTypeTextColor(qint64 cardType)
{
    switch (cardType) {
    case 1: return QStringLiteral("color: #2c5aa0;");
    case 2: return QStringLiteral("color: #c53030;");
    case 3: return QStringLiteral("color: #2f855a;");
    default: return QStringLiteral("color: #333;");
    }
}

QString GetButtonStyle(qint64 buttonStyle)
{
    // Ends in a semicolon, and each variant starts with a space, so the two join into one
    // declaration list.
    const QString base = QStringLiteral("display: inline-block; padding: 8px 16px; border-radius: 4px; "
                                        "text-decoration: none; font-weight: 500; transition: all 0.2s ease;");
    switch (buttonStyle) {
    case 1: return base + QStringLiteral(" background: #718096; color: white; border: 1px solid #718096;");
    case 2: return base + QStringLiteral(" background: #38a169; color: white; border: 1px solid #38a169;");
    case 3: return base + QStringLiteral(" background: #e53e3e; color: white; border: 1px solid #e53e3e;");
    case 4: return base + QStringLiteral(" background: transparent; color: #3182ce; border: 1px solid #3182ce;");
    default: return base + QStringLiteral(" background: #3182ce; color: white; border: 1px solid #3182ce;");
    }
}

QString BuildCardHTML(const CardInputs &inputs)
{
    QString title = inputs.title.trimmed();
    const QString subtitle = inputs.subtitle.trimmed();
    QString content = inputs.content.trimmed();
    const QString imageUrl = inputs.imageUrl.trimmed();
    QString width = inputs.width.trimmed();
    const QString buttonText = inputs.buttonText.trimmed();
    const QString buttonUrl = inputs.buttonUrl.trimmed();
    // Tested after trimming, so a title of nothing but blanks also becomes Card Title.
    if (title.isEmpty())
        title = QStringLiteral("Card Title");
    if (content.isEmpty())
        content = QStringLiteral("Card content goes here.");
    if (width.isEmpty())
        width = QStringLiteral("400px");

    const CardFrame frame = cardFrame(inputs.cardType);
    QString html;
    // Indents only the start of the text it is given: in a content of several lines, the second
    // and later ones get no added spaces.
    const auto line = [&html](int indent, const QString &text) {
        html += QString(indent, QLatin1Char(' ')) + text + kEol;
    };

    line(0, QString());
    line(0, QStringLiteral("<!-- CARD START -->"));
    // The overflow: hidden clips the image to the frame's rounded corners.
    line(0,
         QStringLiteral("<div style=\"border: 1px solid ") + QLatin1String(frame.border)
             + QStringLiteral("; border-radius: 8px; box-shadow: 0 2px 4px rgba(0,0,0,0.1); background: ")
             + QLatin1String(frame.background) + QStringLiteral("; margin: 20px 0; max-width: ")
             + escapeAttributeValue(width) + QStringLiteral("; padding: 0; overflow: hidden;\">"));
    // Stands outside the padded div, so the image spans the card's full width.
    if (!imageUrl.isEmpty())
        line(4,
             QStringLiteral("<img src=\"") + escapeAttributeValue(imageUrl)
                 + QStringLiteral("\" style=\"width: 100%; height: auto; display: block;\" alt=\"Card image\" />"));
    line(4, QStringLiteral("<div style=\"padding: 20px;\">"));
    const QString textColor = GetCardTypeTextColor(inputs.cardType);
    // The space below the heading stays 15px either way: a lone title brings it itself, while
    // above a subtitle the title has 5px and the subtitle brings the 15px.
    const QString titleMargin = subtitle.isEmpty() ? QStringLiteral("15px") : QStringLiteral("5px");
    line(8,
         QStringLiteral("<h3 style=\"margin: 0 0 ") + titleMargin
             + QStringLiteral(" 0; font-size: 1.25rem; font-weight: bold; ") + textColor + QStringLiteral("\">") + title
             + QStringLiteral("</h3>"));
    if (!subtitle.isEmpty())
        line(8,
             QStringLiteral("<h6 style=\"margin: 0 0 15px 0; font-size: 1rem; opacity: 0.8; ") + textColor
                 + QStringLiteral("\">") + subtitle + QStringLiteral("</h6>"));
    // The button text alone gives the paragraph its bottom margin, with or without a button URL.
    const QString paragraphMarginTail = buttonText.isEmpty() ? QString() : QStringLiteral(" 0 15px 0");
    // With a button text the pieces join to "margin: 0 0 15px 0", without one to "margin: 0".
    line(8,
         QStringLiteral("<p style=\"margin: 0") + paragraphMarginTail + QStringLiteral("; line-height: 1.5; ")
             + textColor + QStringLiteral("\">") + withCardLineEnds(content) + QStringLiteral("</p>"));
    // A link needs both a caption and a target; with either missing, the whole block is left out.
    if (!buttonText.isEmpty() && !buttonUrl.isEmpty()) {
        line(8, QStringLiteral("<div style=\"margin-top: 15px;\">"));
        line(12,
             QStringLiteral("<a href=\"") + escapeAttributeValue(buttonUrl) + QStringLiteral("\" style=\"")
                 + GetButtonStyle(inputs.buttonStyle) + QStringLiteral("\">") + buttonText + QStringLiteral("</a>"));
        line(8, QStringLiteral("</div>"));
    }
    // Closes the padded div; the line after it closes the frame, so the image and text parts above
    // must leave no div open.
    line(4, QStringLiteral("</div>"));
    line(0, QStringLiteral("</div>"));
    line(0, QStringLiteral("<!-- CARD END -->"));
    return html;
}
