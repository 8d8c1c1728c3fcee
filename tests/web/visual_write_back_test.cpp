// A visual edit changes the source only where the page changed: tried on real pages, and on pages whose
// markup outside the body, or whose left-out optional tags, used to be rewritten.

#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "platform/web_view.h"
#include "support/saved_source.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "visual/visual_page.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

using testsupport::difference;
using testsupport::WindowTest;

// Script helpers: find(css, text) is the first element of css whose text is text; select(element, word)
// selects the first occurrence of word in it.
const char kHelpers[] = R"JS(
function find(css, text) {
  var found = Array.from(document.querySelectorAll(css)).find(function (e) { return e.textContent.trim() === text; });
  if (!found) throw new Error('no ' + css + ' ' + text);
  return found;
}
function select(element, word) {
  var walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT), node;
  while ((node = walker.nextNode())) {
    var i = node.data.indexOf(word);
    if (i >= 0) {
      document.body.focus();
      window.getSelection().setBaseAndExtent(node, i, node, i + word.length);
      return;
    }
  }
  throw new Error('no ' + word);
}
function selectAcross(first, firstWord, last, lastWord) {
  function place(element, word) {
    var walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT), node;
    while ((node = walker.nextNode())) {
      var i = node.data.indexOf(word);
      if (i >= 0) return [node, i];
    }
    throw new Error('no ' + word);
  }
  var a = place(first, firstWord), b = place(last, lastWord);
  document.body.focus();
  window.getSelection().setBaseAndExtent(a[0], a[1], b[0], b[1] + lastWord.length);
}
function typeAfter(element, word, text) {
  select(element, word);
  window.getSelection().collapseToEnd();
  document.execCommand('insertText', false, text);
}
)JS";

// The four pointers are borrowed, so whatever they point to has to outlive the Edit. Literals do
// so by themselves; text built at run time, such as the bold and link scripts of LargeBookPage or
// the CR LF texts, must be kept in a string that lives until expectEdits returns.
struct Edit {
    const char *what;
    const char *script;
    const char *from; // the source's text the edit changes (found once)...
    const char *to;   // ... and what it becomes
};

// The tests here work the program through its two tabs: index 1 shows the visual page, index 0 the
// source. Going from 1 to 0 is the step that copies edits back, so a test reads the page before
// that switch and the source after it.
class VisualWriteBackTest : public WindowTest {
protected:
    static QString source(winMain &w) { return w.ScintillaControlMBS1()->documentText(); }
    // Reads the page as the engine now has it, not as it was loaded, so edits made by script are
    // in it. A script that gives no value becomes an empty string here.
    static QString body(winMain &w)
    {
        return w.HTMLViewerWYSIWYG()
            ->evaluateScript(QStringLiteral("return document.body.innerHTML;"), 120000)
            .value_or(QString());
    }
    // The wait has to come before a script is run, as the scripts look up elements of the loaded
    // document. A failed ASSERT ends this helper alone; the caller goes on with its next line.
    static void enterVisual(winMain &w)
    {
        w.tabPane()->setSelectedIndex(1);
        ASSERT_TRUE(w.HTMLViewerWYSIWYG()->waitForLoad(120000));
    }

    // Opens the page, leaves it unedited once (the source stays byte for byte), then makes each edit on
    // the original and checks the source against the original with only that change; the changed source
    // then shows the edited page again (checked when reloadEach, since a large page loads slowly), and
    // one undo brings back the original.
    void expectEdits(const QString &path, const std::vector<Edit> &edits, bool reloadEach = true)
    {
        // The file is opened without text translation, so its line ends and its encoding reach the
        // program as they are on disk. The window gets what writeDoc returns for these bytes, not
        // the path of the page itself.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        winMain &w =
            openWindow({QStringLiteral("zovezur-html-editor"), writeDoc(QFileInfo(path).fileName(), file.readAll())});
        // Taken from the editor after opening, not decoded from the file here, so later
        // comparisons are between two texts the program itself decoded. The from and to strings
        // are matched against this text too.
        const QString original = source(w);
        enterVisual(w);
        w.tabPane()->setSelectedIndex(0);
        EXPECT_EQ(source(w), original) << "unedited round trip";

        // The edits don't build on one another: each pass starts again from the original, so a
        // failure in one leaves the expected text of the next unchanged.
        for (const Edit &e : edits) {
            SCOPED_TRACE(e.what);
            const QString from = QString::fromUtf8(e.from);
            // The expected text below comes from QString::replace, which changes every match. With
            // two matches it would expect a change the script does not make; with none it would
            // expect the original untouched.
            ASSERT_EQ(original.count(from), 1) << e.from;
            // This has to come before the visual tab is entered, since the page is made from the
            // source as it stands at that moment.
            w.ScintillaControlMBS1()->loadDocumentText(original);
            enterVisual(w);
            // The helpers go in front of the edit in one and the same script, so the edit can call
            // find, select and typeAfter by name. When one of them finds no match it throws, and
            // the check of the reply then stops the test with the error text.
            const ScriptReply reply =
                w.HTMLViewerWYSIWYG()->evaluate(QLatin1String(kHelpers) + QString::fromUtf8(e.script), 120000);
            ASSERT_TRUE(reply.answered()) << reply.text.toStdString();
            // Read while the visual tab is still open: leaving it blanks the page, as
            // LeavingTheTabLetsItsPageGo checks, so the edited body could not be had afterwards.
            const QString edited = body(w);
            w.tabPane()->setSelectedIndex(0);
            // The copy is needed because replace works in place, and the original is still to be
            // compared after the undo and used for the next edit.
            const QString expected = QString(original).replace(from, QString::fromUtf8(e.to));
            // Comparing inside EXPECT_TRUE keeps the failure message to the difference; EXPECT_EQ
            // would print both documents whole.
            EXPECT_TRUE(source(w) == expected) << difference(source(w), expected);
            if (reloadEach) {
                // This second visit makes no edit, so leaving it must not add an undo step. If it
                // did, the single undo below would bring back the edited source and not the
                // original.
                enterVisual(w);
                EXPECT_TRUE(body(w) == edited) << difference(body(w), edited);
                w.tabPane()->setSelectedIndex(0);
            }
            // The copy was one step: one undo gives the original back.
            w.ScintillaControlMBS1()->undo();
            EXPECT_TRUE(source(w) == original) << "undo: " << difference(source(w), original);
        }
    }
};

// The folder is joined to the slash at compile time, so the build has to define ZOVEZUR_CORPUS_DIR
// as a quoted string literal.
QString corpus(const char *name)
{
    return QStringLiteral(ZOVEZUR_CORPUS_DIR "/") + QLatin1String(name);
}

TEST_F(VisualWriteBackTest, LegacyHtmlPage)
{
    // The expected texts hold exactly what the engine does to the DOM. Deleting 'Letter ' with its
    // blank leaves "q:", not " q:", and a list item put in by insertAdjacentHTML directly follows
    // the closing tag before it, without a line end or indent.
    expectEdits(
        corpus("legacy-html4.html"),
        {
            {"type text", "typeAfter(find('dt', 'raise'), 'raise', 'd');", "<dt>raise</dt>", "<dt>raised</dt>"},
            {"bold a word", "select(find('dt', 'quick'), 'quick'); document.execCommand('bold');", "<dt>quick</dt>",
             "<dt><b>quick</b></dt>"},
            {"delete a word", "select(find('h2', 'Letter q:'), 'Letter '); document.execCommand('delete');",
             "<h2>Letter q:</h2>", "<h2>q:</h2>"},
            {"insert a list item", "find('li', 'Documentation').insertAdjacentHTML('afterend', '<li>New item</li>');",
             "<a href=\"docs.html\">Documentation</a></li>",
             "<a href=\"docs.html\">Documentation</a></li><li>New item</li>"},
            {"remove a table row", "find('b', 'Related links').closest('tr').remove();",
             "<tr><td colspan=\"1\" bgcolor=\"#eecfa1\" align=\"center\"><center><b>Related "
             "links</b></center></td></tr>",
             ""},
            {"change a heading's level",
             "select(find('h2', 'Letter r:'), 'Letter'); document.execCommand('formatBlock', false, 'h3');",
             "<h2>Letter r:</h2>", "<h3>Letter r:</h3>"},
            {"insert a link by script",
             "select(find('dt', 'read'), 'read'); document.execCommand('createLink', false, 'http://example.com/');",
             "<dt>read</dt>", "<dt><a href=\"http://example.com/\">read</a></dt>"},
        });
}

TEST_F(VisualWriteBackTest, LegacyXhtmlLatin1Page)
{
    // find compares the whole trimmed text of an element, so the scripts give the full sentence,
    // while from needs just enough source around the change to be unique. Typing '!' after 'types'
    // thus turns "and types related" into "and types! related".
    expectEdits(
        corpus("legacy-xhtml-latin1.html"),
        {
            {"type text",
             "typeAfter(find('p', 'Interfaces, constants and types related to the XSLT engine'), 'types', '!');",
             "and types related", "and types! related"},
            {"bold a word",
             "select(find('p', 'Interfaces, constants and types related to the XSLT engine'), 'constants');"
             " document.execCommand('bold');",
             "<p>Interfaces, constants and", "<p>Interfaces, <b>constants</b> and"},
            {"delete a word",
             "select(find('p', 'Interfaces, constants and types related to the XSLT engine'), 'Interfaces, ');"
             " document.execCommand('delete');",
             "<p>Interfaces, constants", "<p>constants"},
            {"insert a list item", "find('li', 'ChangeLog').insertAdjacentHTML('afterend', '<li>New item</li>');",
             "<a href=\"../ChangeLog.html\">ChangeLog</a></li>",
             "<a href=\"../ChangeLog.html\">ChangeLog</a></li><li>New item</li>"},
            {"remove a table row", "find('b', 'API Menu').closest('tr').remove();",
             "<tr><td colspan=\"1\" bgcolor=\"#eecfa1\" align=\"center\"><center><b>API Menu</b></center></td></tr>",
             ""},
            {"change a heading's level",
             "select(find('h2', 'Table of Contents'), 'Table'); document.execCommand('formatBlock', false, 'h3');",
             "<h2>Table of Contents</h2>", "<h3>Table of Contents</h3>"},
            {"insert a link by script",
             "select(find('h2', 'Description'), 'Description'); document.execCommand('createLink', false, "
             "'http://example.com/');",
             "<h2>Description</h2>", "<h2><a href=\"http://example.com/\">Description</a></h2>"},
        });
}

TEST_F(VisualWriteBackTest, LargeBookPage)
{
    // The paragraph is found by a phrase it contains, because find wants an element's entire text.
    // The phrase is joined into a script string between single quotes, so it must not hold a quote
    // or a backslash itself.
    const char *introductory = "an introductory book about Rust";
    const std::string paragraph = std::string("Array.from(document.querySelectorAll('p')).find(function (p) {"
                                              " return p.textContent.indexOf('")
        + introductory + "') >= 0; })";
    // Both scripts are named variables because the edits below keep just their c_str(); a
    // temporary string would be gone before expectEdits ran the script.
    const std::string bold = "select(" + paragraph + ", 'introductory'); document.execCommand('bold');";
    // The address has a bare & in the script, but the source must get it as an attribute value is
    // written in HTML: a=1&b=2 becomes a=1&amp;b=2.
    const std::string link = "select(" + paragraph
        + ", 'introductory');"
          " document.execCommand('createLink', false, 'https://example.com/?a=1&b=2');";
    // The heading is expected to lose its id here, because formatBlock called straight from a
    // script makes a new h3 without it. The program's own heading list keeps ids, which
    // HeadingOverManyBlocksKeepsTheirIds checks. The link inside the heading stays as it was.
    expectEdits(
        corpus("rust-book-print.html"),
        {
            {"type text", "typeAfter(find('li', 'Installing Rust on Linux, macOS, and Windows'), 'Windows', ' too');",
             "<li>Installing Rust on Linux, macOS, and Windows</li>",
             "<li>Installing Rust on Linux, macOS, and Windows too</li>"},
            {"bold a word", bold.c_str(), "an introductory book", "an <b>introductory</b> book"},
            {"delete a word", "select(find('h2', 'Who Rust Is For'), 'Rust '); document.execCommand('delete');",
             ">Who Rust Is For</a>", ">Who Is For</a>"},
            {"insert a list item",
             "find('li', 'Installing Rust on Linux, macOS, and Windows').insertAdjacentHTML('afterend', '<li>New "
             "item</li>');",
             "<li>Installing Rust on Linux, macOS, and Windows</li>",
             "<li>Installing Rust on Linux, macOS, and Windows</li><li>New item</li>"},
            {"remove a table row", "find('td', '16-bit').closest('tr').remove();",
             "<tr><td>16-bit</td><td><code>i16</code></td><td><code>u16</code></td></tr>", ""},
            {"change a heading's level",
             "select(find('h2', 'Who This Book Is For'), 'Book'); document.execCommand('formatBlock', false, 'h3');",
             "<h2 id=\"who-this-book-is-for\"><a class=\"header\" href=\"#who-this-book-is-for\">Who This Book Is "
             "For</a></h2>",
             "<h3><a class=\"header\" href=\"#who-this-book-is-for\">Who This Book Is For</a></h3>"},
            {"insert a link by script", link.c_str(), "an introductory book",
             "an <a href=\"https://example.com/?a=1&amp;b=2\">introductory</a> book"},
        },
        false);
}

// Once a large page is idle after its load, the places the write-back can start from are worked out for
// it; an edit far down the page is then written back from one of them, exactly as from the body's start.
TEST_F(VisualWriteBackTest, EditsFarDownALargePageOnceItIsIdle)
{
    QFile file(corpus("rust-book-print.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    winMain &w =
        openWindow({QStringLiteral("zovezur-html-editor"), writeDoc(QStringLiteral("book.html"), file.readAll())});
    const QString original = source(w);
    SourceEditor *editor = w.ScintillaControlMBS1();
    WebView *view = w.HTMLViewerWYSIWYG();
    // Held as a reference to the object that belongs to this view, so what is asked of it in the
    // loop is its state at that moment.
    const VisualPage &visualPage = VisualPage::of(*view);
    const Edit edits[] = {
        {"type text",
         "typeAfter(find('li', 'You must attempt to acquire the lock before using the data.'), 'the data', ' first');",
         "before using the data.</li>", "before using the data first.</li>"},
        {"delete words of a heading",
         "select(find('h2', 'Implementing an Object-Oriented Design Pattern'), 'Object-Oriented ');"
         " document.execCommand('delete');",
         "Implementing an Object-Oriented Design Pattern</a></h2>", "Implementing an Design Pattern</a></h2>"},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        const QString from = QString::fromUtf8(e.from);
        ASSERT_EQ(original.count(from), 1);
        // The position is counted in characters of the source: the edit must lie beyond the first
        // 1,048,576 of them. A shorter corpus page would fail here and not quietly test an edit
        // near the start.
        ASSERT_GT(original.indexOf(from), 1024 * 1024);
        editor->loadDocumentText(original);
        enterVisual(w);
        QDeadlineTimer deadline(120000);
        // The starts belong to one version of the text, so they are asked for with the editor's
        // current one. qWait runs the event loop between the questions, without which the idle
        // work could not go on.
        while (visualPage.writeBackStarts(editor->textVersion()).empty() && !deadline.hasExpired())
            QTest::qWait(50);
        const std::vector<AlignmentStart> starts = visualPage.writeBackStarts(editor->textVersion());
        // If the deadline passed, the list is still empty and the test stops here. The edit must
        // not be made earlier, or it could be written back without the starts this test is about.
        ASSERT_GE(starts.size(), 3u);
        const ScriptReply reply = view->evaluate(QLatin1String(kHelpers) + QString::fromUtf8(e.script), 120000);
        ASSERT_TRUE(reply.answered()) << reply.text.toStdString();
        w.tabPane()->setSelectedIndex(0);
        const QString expected = QString(original).replace(from, QString::fromUtf8(e.to));
        EXPECT_TRUE(source(w) == expected) << difference(source(w), expected);
        // The copy changed the recorded body: the starts worked out for it are no longer offered.
        EXPECT_TRUE(visualPage.writeBackStarts(editor->textVersion()).empty());
    }
}

// The edits a user makes most, at the start, in the middle and at the end of the body, in a page with LF
// and in the same page with CR LF line ends.
TEST_F(VisualWriteBackTest, EditsAcrossAPageInEitherLineEnd)
{
    // The text holds the cases that matter for the copy: an entity, nested inline markup, blocks
    // on the same line, and a line end between two paragraphs that one of the edits deletes.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head><title>Leave</title></head>\n<body>\n"
        "<p id=\"first\">First paragraph &amp; its text.</p>\n"
        "<div class=\"box\"><p>Inside a box, with <b>bold words</b> and more.</p>\n<p>Second in the box.</p></div>\n"
        "<table><tr><td>cell one</td><td>cell two</td></tr></table>\n"
        "<ul><li>item one</li><li>item two</li></ul>\n"
        "<p id=\"last\">Last paragraph.</p>\n</body>\n</html>\n");
    // Deleting from 'with' to 'Second' joins two paragraphs, and the blank after "box," meets the
    // blank before "in". The engine keeps both visible by making the first &nbsp;, hence "&nbsp;
    // in the box.". Starting a paragraph types an empty text just to place the caret; the new
    // paragraph gets no id and keeps its leading blank.
    const std::vector<Edit> edits = {
        {"type in a paragraph", "typeAfter(find('p', 'Second in the box.'), 'Second', ' one');", "<p>Second in",
         "<p>Second one in"},
        {"delete across elements",
         "selectAcross(find('p', 'Inside a box, with bold words and more.'), 'with', find('p', 'Second in the box.'), "
         "'Second');"
         " document.execCommand('delete');",
         " with <b>bold words</b> and more.</p>\n<p>Second in the box.</p>", "&nbsp; in the box.</p>"},
        {"type near the start", "typeAfter(document.getElementById('first'), 'First', '!');", "<p id=\"first\">First ",
         "<p id=\"first\">First! "},
        {"type near the end", "typeAfter(document.getElementById('last'), 'paragraph', ' here');",
         "Last paragraph.</p>", "Last paragraph here.</p>"},
        {"type in a table cell", "typeAfter(find('td', 'cell two'), 'two', '2');", "<td>cell two</td>",
         "<td>cell two2</td>"},
        {"start a paragraph",
         "typeAfter(document.getElementById('first'), 'First', ''); document.execCommand('insertParagraph');",
         "<p id=\"first\">First paragraph &amp; its text.</p>",
         "<p id=\"first\">First</p><p> paragraph &amp; its text.</p>"},
        {"remove a list item", "find('li', 'item one').remove();", "<li>item one</li>", ""},
    };
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        // A fresh copy for each pass, as the CR LF pass points from and to at other strings, which
        // must not show in the shared list.
        std::vector<Edit> cases = edits;
        std::vector<std::string> texts;
        // Room for both texts of each edit, 14 strings for the 7 edits. Should the vector grow
        // while it is filled, its strings would move, and for short ones, which hold their
        // characters inside the object, the c_str() pointers already stored would dangle.
        texts.reserve(cases.size() * 2);
        if (crlf) {
            // The scripts are left as they are: the HTML parser turns CR LF into LF, so the page's
            // text nodes are the same in both passes. The source is not changed that way, so the
            // text looked for in it must have its line ends.
            for (Edit &e : cases) {
                texts.push_back(
                    QString::fromUtf8(e.from).replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString());
                e.from = texts.back().c_str();
                texts.push_back(
                    QString::fromUtf8(e.to).replace(QLatin1String("\n"), QLatin1String("\r\n")).toStdString());
                e.to = texts.back().c_str();
            }
        }
        const QString text = crlf ? QString(page).replace(QLatin1String("\n"), QLatin1String("\r\n")) : page;
        expectEdits(writeDoc(crlf ? QStringLiteral("crlf.html") : QStringLiteral("lf.html"), text.toUtf8()), cases);
    }
}

// Two edits far apart in one visit are written back together, each in its own place.
TEST_F(VisualWriteBackTest, TwoEditsFarApartInOneVisit)
{
    const QString page = QStringLiteral(
        "<html><body>\n<p id=\"a\">alpha</p>\n<div><p>middle</p></div>\n<p id=\"z\">omega</p>\n</body></html>\n");
    // An Edit holds one stretch of source, so it runs from the first change to the last with the
    // untouched middle between them. A copy that wrote back one end alone, or rewrote the div,
    // would not match. The single undo in expectEdits also shows that both changes are one step.
    expectEdits(writeDoc(QStringLiteral("two.html"), page.toUtf8()),
                {{"both ends",
                  "typeAfter(document.getElementById('a'), 'alpha', '1'); typeAfter(document.getElementById('z'), "
                  "'omega', '2');",
                  "alpha</p>\n<div><p>middle</p></div>\n<p id=\"z\">omega",
                  "alpha1</p>\n<div><p>middle</p></div>\n<p id=\"z\">omega2"}});
}

TEST_F(VisualWriteBackTest, MarkupOutsideTheBodyIsNeverCopiedIntoIt)
{
    struct Page {
        const char *what;
        const char *text;
    };
    // In each of these the parser's body differs from what the source has between its body tags.
    // Text and scripts after </body> are moved into the body, a div in the head starts the body
    // early, and a missing tag is supplied, so the body's markup can't simply replace a stretch of
    // the source.
    const Page pages[] = {
        {"a script and text after the body",
         "<html><head><title>t</title></head><body>\n<p id=\"p\">one</p>\n</body>\n<script>var a = "
         "1;</script>\n</html>\ntail text\n"},
        {"an element that ends the head early",
         "<html><head><title>t</title><div>early</div><style>p { color: red; }</style></head>\n<body class=\"b\">\n"
         "<p id=\"p\">one</p>\n</body></html>\n"},
        {"a head never closed", "<html><head><title>t</title><meta charset=\"utf-8\">\n<p id=\"p\">one</p>\n</html>\n"},
        {"text between the head and the body",
         "<html><head><title>t</title></head>\nintro\n<body><p id=\"p\">one</p></body></html>\n"},
        {"optional tags left out",
         "<!DOCTYPE html>\n<title>Kept</title>\n<meta charset=\"utf-8\">\n<link rel=\"stylesheet\" href=\"s.css\">\n<p "
         "id=\"p\">one\n<p>two\n"},
        {"a comment ended by --!> before the body",
         "<!DOCTYPE html>\n<!-- note --!>\n<html><head><title>t</title></head>\n<body>\n<p "
         "id=\"p\">one</p>\n</body>\n</html>\n"},
    };
    for (const Page &page : pages) {
        SCOPED_TRACE(page.what);
        const QString text = QString::fromUtf8(page.text);
        winMain &w = openSavedWindow(text);
        // Two edits one after the other: each changes only its own text.
        QString before = QStringLiteral("one");
        // The second pass works on the source the first one left: the page then reads "first", and
        // that word is replaced by "second". This shows that a source already written back can be
        // written back again.
        for (const QString &word : {QStringLiteral("first"), QStringLiteral("second")}) {
            enterVisual(w);
            ASSERT_TRUE(w.HTMLViewerWYSIWYG()
                            ->evaluateScript(QStringLiteral("var t = document.getElementById('p').firstChild;"
                                                            " t.data = t.data.replace('%1', '%2');")
                                                 .arg(before, word),
                                             120000)
                            .has_value());
            w.tabPane()->setSelectedIndex(0);
            // Built from the untouched page text both times, not from the source of the pass
            // before, so a stray change made in the first pass would still show in the second. The
            // > ties the match to the text right after the tag.
            const QString expected = QString(text).replace(QLatin1String(">one"), QLatin1Char('>') + word);
            EXPECT_TRUE(source(w) == expected) << difference(source(w), expected);
            before = word;
        }
    }
}

// Leaving the tab lets its page go (hidden, it would hold the whole document in its page process): the
// page is blank once the source has its edits; entering again shows the page as the source now has it,
// and its edits are copied as before.
TEST_F(VisualWriteBackTest, LeavingTheTabLetsItsPageGo)
{
    winMain &w = openSavedWindow(QStringLiteral("<html><body>\n<p id=\"p\">one</p>\n</body></html>\n"));
    WebView &view = *w.HTMLViewerWYSIWYG();
    // Types through the same view object on both visits. The ASSERT leaves just this lambda, so
    // the test goes on to its own checks after a failure.
    const auto type = [&](const char *after, const char *text) {
        const ScriptReply reply =
            view.evaluate(QLatin1String(kHelpers)
                              + QStringLiteral("typeAfter(document.getElementById('p'), '%1', '%2');").arg(after, text),
                          120000);
        ASSERT_TRUE(reply.answered()) << reply.text.toStdString();
    };
    enterVisual(w);
    type("one", " two");
    w.tabPane()->setSelectedIndex(0);
    EXPECT_TRUE(source(w).contains(QLatin1String(">one two</p>")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The script's boolean arrives as the text "true". A page without a body, or one that
            // gives no answer yet, counts as not blank and is asked again, up to 60 seconds, as
            // the page may be let go some time after the tab switch.
            return view.evaluateScript(QStringLiteral("return !!document.body && document.body.innerHTML === '';"))
                       .value_or(QString())
                == QLatin1String("true");
        },
        60000))
        << "the hidden page still holds the document";

    enterVisual(w);
    EXPECT_TRUE(body(w).contains(QLatin1String(">one two</p>"))) << body(w).toStdString();
    // This also depends on the page having been filled again: typeAfter looks for "two", which
    // came from the first visit, and throws if the page does not hold it.
    type("two", " three");
    w.tabPane()->setSelectedIndex(0);
    EXPECT_TRUE(source(w).contains(QLatin1String(">one two three</p>"))) << source(w).toStdString();
}

// A command over many blocks (more than the page's own look-up of each id is kept for) keeps each block's
// id, now on the element that took the block's place, and gives one up only where an element outside the
// command holds it too.
TEST_F(VisualWriteBackTest, HeadingOverManyBlocksKeepsTheirIds)
{
    QString page = QStringLiteral("<html><body>\n");
    for (int i = 0; i < 24; ++i)
        page += QStringLiteral("<p id=\"p%1\">para %1</p>\n").arg(i);
    // The twin has the same id as the fourth paragraph but lies after the last selected one, so
    // the command doesn't touch it. It is the one case here where a block must give its id up.
    page += QStringLiteral("<div><span id=\"p3\">twin</span></div>\n</body></html>\n");
    winMain &w = openSavedWindow(page);
    enterVisual(w);
    // The selection starts at 'para' in p0 and ends after '23' in p23, so it covers the 24
    // paragraphs and stops before the div.
    const ScriptReply reply = w.HTMLViewerWYSIWYG()->evaluate(
        QLatin1String(kHelpers)
            + QStringLiteral(
                "selectAcross(document.getElementById('p0'), 'para', document.getElementById('p23'), '23');"),
        120000);
    ASSERT_TRUE(reply.answered()) << reply.text.toStdString();
    auto *box = w.findChild<QComboBox *>(QStringLiteral("popWYSIWYGHeading"));
    ASSERT_NE(box, nullptr);
    // The heading is chosen through the window's own list, so the program's command runs and not
    // the engine's formatBlock that the other tests call.
    ASSERT_TRUE(testsupport::chooseFromList(box, box->findText(QStringLiteral("H2"))));
    w.tabPane()->setSelectedIndex(0);

    QString expected = page;
    for (int i = 0; i < 24; ++i) {
        const QString from = QStringLiteral("<p id=\"p%1\">para %1</p>").arg(i);
        // arg fills both places of %1, so i = 5 turns <p id="p5">para 5</p> into <h2 id="p5">para
        // 5</h2>. For i = 3 the heading has no id, and the span further down keeps p3.
        expected.replace(
            from, i == 3 ? QStringLiteral("<h2>para 3</h2>") : QStringLiteral("<h2 id=\"p%1\">para %1</h2>").arg(i));
    }
    EXPECT_TRUE(source(w) == expected) << difference(source(w), expected);
}

} // namespace
