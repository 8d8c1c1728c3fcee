// "Tidy (with Tidy)" on the visual tab: the page's edits go into the source first, the source is tidied,
// and the visual view shows the tidied document, so leaving the tab does not put the old text back.
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/window_fixture.h"
#include "visual/sync.h"

#include <QRegularExpression>

namespace {

using testsupport::WindowTest;

class FormatTidyVisualTest : public WindowTest {
protected:
    QString run(winMain &w, const QString &js)
    {
        return w.HTMLViewerWYSIWYG()->evaluateScript(js).value_or(QStringLiteral("<no answer>"));
    }
    static QString source(winMain &w) { return w.ScintillaControlMBS1()->documentText(); }
};

TEST_F(FormatTidyVisualTest, TheVisualViewShowsTheTidiedDocumentAndKeepsIt)
{
    const QString text =
        QStringLiteral("<html><head><title>t</title></head><body><h1>old</h1><p>one<p>two</body></html>");
    winMain &w =
        openWindow({QStringLiteral("zovezur-html-editor"), writeDoc(QStringLiteral("page.html"), text.toUtf8())});
    w.tabPane()->setSelectedIndex(1);
    ASSERT_EQ(w.tabPane()->SelectedIndex(), 1);
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
    // An edit in the page that the source has not seen yet.
    run(w, QStringLiteral("document.querySelector('h1').textContent = 'new é€😀'; return 1;"));

    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatTidy")));
    const QString tidied = source(w);
    EXPECT_TRUE(tidied.contains(QStringLiteral("new é€😀"))) << "the page's edit went into the source first";
    EXPECT_TRUE(tidied.contains(QRegularExpression(QStringLiteral("\n +<p>one</p>\n")))) << "tidied and indented";
    EXPECT_TRUE(prompts->messages().last().contains(QStringLiteral("Tidy found"))) << "Tidy's report is shown";

    // The visual view now shows the tidied document (only that one has line breaks in its body).
    ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad());
    EXPECT_EQ(run(w, QStringLiteral("return String(document.body.innerHTML.indexOf('\\n') >= 0);")),
              QStringLiteral("true"));
    EXPECT_EQ(run(w, QStringLiteral("return document.querySelector('h1').textContent.trim();")),
              QStringLiteral("new é€😀"));
    EXPECT_FALSE(HasWYSIWYGChanges(w));

    // Leaving the visual tab keeps the tidied source as it is.
    w.tabPane()->setSelectedIndex(0);
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(source(w), tidied);
}

} // namespace
