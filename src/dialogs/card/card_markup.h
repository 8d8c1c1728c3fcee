#pragma once

#include <QString>

// What the card dialog's nine inputs hold: the texts as typed (trimmed by the builder) and the two popup rows.
struct CardInputs {
    QString title = {};
    QString subtitle = {};
    QString content = {};
    QString imageUrl = {};
    QString width = {};
    QString buttonText = {};
    QString buttonUrl = {};
    qint64 cardType = 0;    // 0 Basic, 1 Info, 2 Warning, 3 Success; any other row counts as Basic
    qint64 buttonStyle = 0; // 0 Primary, 1 Secondary, 2 Success, 3 Danger, 4 Outline; any other as Primary
};

// The colour declaration of the card's title, subtitle and content for a card type ("color: #333;").
QString GetCardTypeTextColor(qint64 cardType);

// The whole inline style of the card's link button for a button style.
QString GetButtonStyle(qint64 buttonStyle);

// The card's markup: lines ended by CR LF, beginning with an empty line, from "<!-- CARD START -->" to
// "<!-- CARD END -->". Every text is trimmed; an empty title, content or width gets its default. The
// image URL, the button URL and the width are escaped as attribute values; the title, subtitle, content
// and button text go in as typed (they may hold markup), line breaks in the content as CR LF.
QString BuildCardHTML(const CardInputs &inputs);
