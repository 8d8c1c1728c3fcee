// The visual page's state: each way of loading a page into the visual view starts it afresh, so that
// nothing the write-backs of one page kept reaches the write-backs of the next.

#include "platform/web_view.h"
#include "support/test_support.h"
#include "visual/visual_page.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ScopedPrompts;

// A write-back of the body recorded as recorded, changed to current, into source (its editor's text of
// sourceVersion), through the page's state.
QString writtenBack(VisualPage &page, const QString &source, quint64 sourceVersion, const QString &recorded,
                    const QString &current)
{
    BodyChanges changes;
    changes.answered = changes.hasBody = changes.changed = true;
    changes.recorded = recorded;
    changes.change = bodyChangeBetween(recorded, current);
    return page.writeBack(source, sourceVersion, std::move(changes)).appliedTo(source);
}

} // namespace

// A page whose paragraph, written in the source's own way, was made a heading and written back keeps
// that spelling for its Undo. A page loaded after it, in any way, writes the same paragraph as the engine
// does: the spelling was the other page's.
TEST(VisualPageTest, APageLoadedAnewKeepsNothingOfTheWriteBacksBefore)
{
    ScopedPrompts prompts;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString editable = dir.filePath(QStringLiteral("page.html"));
    {
        QFile file(editable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE html><html><body contenteditable=\"true\" id=\"editor\"><p>two</p></body></html>");
    }
    WebView view;
    view.setRole(WebView::Role::Editor);
    VisualPage &page = *new VisualPage(view);

    const QString first = QStringLiteral("<body><P CLASS=x>one</P></body>");
    const QString firstRecorded = QStringLiteral("<p class=\"x\">one</p>");
    const QString next = QStringLiteral("<body><p>two</p></body>");
    const QString nextRecorded = QStringLiteral("<p>two</p>");
    const QString nextCurrent = QStringLiteral("<p>two</p><p class=\"x\">one</p>");
    // What the first page's write-back leaves to remember: the paragraph's tags as its source wrote them.
    const auto writeBackFirstPage = [&] {
        page.loadText(first, 1);
        EXPECT_EQ(writtenBack(page, first, 1, firstRecorded, QStringLiteral("<h2 class=\"x\">one</h2>")),
                  QStringLiteral("<body><h2 class=\"x\">one</h2></body>"));
    };
    writeBackFirstPage();
    EXPECT_EQ(writtenBack(page, next, 2, nextRecorded, nextCurrent),
              QStringLiteral("<body><p>two</p><P CLASS=x>one</P></body>"))
        << "the same page's write-backs use what the earlier ones kept";

    const struct {
        const char *way;
        std::function<void()> load;
    } ways[] = {
        {"the initial page", [&] { page.loadInitialPage(); }},
        {"the editable page", [&] { page.loadEditablePage(editable, 2); }},
        {"the editor's text as it stands", [&] { page.loadText(next, 2); }},
        {"a page made from elsewhere", [&] { page.loadText(next); }},
        {"none, the page let go", [&] { page.leave(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        writeBackFirstPage();
        w.load();
        EXPECT_EQ(writtenBack(page, next, 2, nextRecorded, nextCurrent),
                  QStringLiteral("<body><p>two</p><p class=\"x\">one</p></body>"));
    }
    ASSERT_TRUE(view.waitForLoad(120000));
}
