#include "html/html5_conversion.h"

#include "app/win_main.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"

void ConverttoHTML5TidyAll(winMain &w)
{
    // The tab switch runs at once, inside this call, before the text is read.
    if (w.tabPane()->SelectedIndex() != 0)
        w.tabPane()->setSelectedIndex(0);

    const QString text = w.ScintillaControlMBS1()->documentText();
    if (text.trimmed().isEmpty()) {
        Prompts::instance().message(QStringLiteral("No content to convert."));
        return;
    }

    // The conversion and formatting steps belong here, in this order, once the converter and the
    // formatters exist: ConvertToHTML5 ("Error converting to HTML5: " on failure, formatting still runs),
    // then two formatting passes of BeautifyEmbeddedCSS, BeautifyEmbeddedJavaScript and TidyHTML
    // ("Error formatting document: " on failure). Each step writes its result back only when it differs
    // from the text (letter case ignored), then puts the caret at 0 and gives the editor the focus.
    // Until then the text stays as it is.
}
