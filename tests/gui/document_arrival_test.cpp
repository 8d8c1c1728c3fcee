// Every way a whole document comes into the editor tells the views through the window's one signal,
// documentReplaced, once, after the text has arrived; ways that leave the document as it was say nothing.
#include "document/new_document.h"
#include "lifecycle/loading.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "source/format/format_commands.h"
#include "support/window_fixture.h"

#include <functional>

namespace {

using testsupport::readBytes;

const QString kProgram = QStringLiteral("zovezur-html-editor");

struct Heard {
    DocumentArrival arrival;
    QString text; // the editor's text when the views were told
};

class DocumentArrivals : public testsupport::WindowTest {
protected:
    // Opens the window on a command line, listening from before its opening sequence.
    winMain &openListening(const QStringList &arguments)
    {
        closeWindow();
        heard.clear();
        ReadCommandLine::setProcessArguments(arguments);
        winMain *w = winMain::instance();
        QObject::connect(w, &winMain::documentReplaced, w, [this, w](DocumentArrival arrival) {
            heard.push_back({arrival, w->ScintillaControlMBS1()->documentText()});
        });
        w->show();
        return *w;
    }
    QString text() { return winMain::instance()->ScintillaControlMBS1()->documentText(); }
    // One arrival of the editor's present text, of that kind; nothing else heard.
    void expectOneArrival(DocumentArrival arrival)
    {
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].arrival, arrival);
        EXPECT_EQ(heard[0].text, text());
    }

    std::vector<Heard> heard;
};

TEST_F(DocumentArrivals, StartUpSaysStarterPageThenTheFileNamedOnTheCommandLine)
{
    openListening({kProgram});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].arrival, DocumentArrival::StarterPage);
    EXPECT_EQ(heard[0].text, NewDocumentTemplate());

    const QString path = writeDoc(QStringLiteral("named.html"), "<p>named</p>\n");
    openListening({kProgram, path});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].arrival, DocumentArrival::StarterPage);
    EXPECT_EQ(heard[0].text, NewDocumentTemplate());
    EXPECT_EQ(heard[1].arrival, DocumentArrival::Document);
    EXPECT_EQ(heard[1].text, QStringLiteral("<p>named</p>\n"));
}

TEST_F(DocumentArrivals, EachCommandThatBringsAWholeTextSaysSoOnce)
{
    const QString legacy = QString::fromUtf8(readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html"))));
    const QString html = writeDoc(QStringLiteral("other.html"), "<p>other</p>");
    const QString md = writeDoc(QStringLiteral("notes.md"), "# Notes\n\nSome *text*.\n");

    struct Case {
        const char *what;
        QString start; // the document, saved, that the window opens on
        std::function<void(winMain &)> run;
        bool arrives; // false: the document stays as it was and nothing is said
        DocumentArrival arrival = DocumentArrival::Document;
    };
    const auto menu = [](const char *item) {
        return [item](winMain &w) { EXPECT_TRUE(w.runMenuAction(QString::fromLatin1(item))); };
    };
    // The item, answering the message it shows (Tidy's report, the conversion's summary).
    const auto menuWithMessage = [&](const char *item) {
        return [&, item](winMain &w) {
            prompts->expect(QStringLiteral("message"));
            EXPECT_TRUE(w.runMenuAction(QString::fromLatin1(item)));
        };
    };
    // File > Load, answering the open dialog with path (nothing: cancelled).
    const auto loadOf = [&](const QString &path) {
        return [&, path](winMain &w) {
            prompts->expect(QStringLiteral("openFile"), path);
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
        };
    };
    const QString saved = QStringLiteral("<p>saved</p>");
    const Case cases[] = {
        {"New", saved, menu("FileNew"), true, DocumentArrival::StarterPage},
        {"Load of an HTML file", saved, loadOf(html), true},
        {"Load of a Markdown file", saved, loadOf(md), true},
        {"Load cancelled", saved, loadOf(QString()), false},
        {"Tidy", legacy, menuWithMessage("FormatTidy"), true},
        {"Format All", legacy, menu("FormatTidyAll"), true},
        {"Format All on a formatted page", formatAll(legacy), menu("FormatTidyAll"), false},
        {"Convert to HTML5", legacy, menuWithMessage("FormatConvertHTML5"), true},
        {"Convert to HTML5 + Tidy All", legacy, menuWithMessage("FormatConverttoHTML5TidyAll"), true},
        // A conversion that fails puts the document the views still show back into the editor.
        {"A failed conversion put back", saved,
         [&](winMain &w) {
             EXPECT_THROW(runRestoringDocumentOnFailure(w,
                                                        [&] {
                                                            w.ScintillaControlMBS1()->loadDocumentText(
                                                                QStringLiteral("<p>converted</p>"));
                                                            throw AppError(QStringLiteral("refused"));
                                                        }),
                          AppError);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        winMain &w = openListening({kProgram, writeDoc(QStringLiteral("page.html"), c.start.toUtf8())});
        heard.clear();
        const QString before = text();
        c.run(w);
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        if (c.arrives) {
            EXPECT_NE(text(), before);
            expectOneArrival(c.arrival);
        } else {
            EXPECT_EQ(text(), before);
            EXPECT_TRUE(heard.empty());
        }
    }
}

} // namespace
