#include "visual/background_refresh.h"

#include "app/win_main.h"
#include "markup/body_style.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/visual_load.h"
#include "visual/visual_scripts.h"

// The editable page's own style rules give the body a white background marked !important; only inline
// declarations marked !important show the document's background over them.
StyleDeclarations visualBackgroundDeclarations(const QString &colour, const QString &background)
{
    const bool hasBackground =
        !background.isEmpty() && background.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    const bool hasColour = !colour.isEmpty() && colour.compare(QLatin1String("transparent"), Qt::CaseInsensitive) != 0;
    return {{QStringLiteral("background"), hasBackground ? background : QStringLiteral("none")},
            {QStringLiteral("background-color"), hasColour ? colour : QStringLiteral("transparent")}};
}

void UpdateWYSIWYGBackground(winMain &w)
{
    const QString source = w.sourceEditor().documentText();
    const QString colour = markup::ExtractCSSProperty(source, u"background-color");
    const QString background = markup::ExtractCSSProperty(source, u"background");
    // The page may be on its way (the tab lets its page go when it is left): it shows the colour once there.
    runOnceLoaded(&w.visualView(), bodyStyleScript(visualBackgroundDeclarations(colour, background)),
                  "Showing the background in the visual view");
}
