#include "html/html5_conversion.h"

#include "app/win_main.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "source/format/format_commands.h"
#include "visual/view_switching.h"

void ConverttoHTML5TidyAll(winMain &w)
{
    // The tab switch runs at once, inside this call, before the text is read.
    if (shownView(w) != View::Source)
        showView(w, View::Source);

    const QString text = w.sourceEditor().documentText();
    if (text.trimmed().isEmpty()) {
        Prompts::instance().message(QStringLiteral("No content to convert."));
        return;
    }

    // The legacy-markup conversion to HTML5 comes first once it exists ("Error converting to HTML5: " on
    // failure, the formatting still runs). Then two formatting passes of the embedded style sheets, the
    // embedded scripts and the markup, each written back only when it changed the text.
    FormatDocumentTwice(w);
}
