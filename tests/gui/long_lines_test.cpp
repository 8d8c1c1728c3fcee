// A page with a line longer than the editor's bound (a minified page, style sheet or script) shows as plain
// text: what is typed, saved and found is exactly what it is with colours on.
#include "app/change_tests.h"
#include "platform/source_editor.h"
#include "source/editor_setup.h"
#include "source/font_size.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>

namespace {

using Sci = QsciScintillaBase;
using testsupport::corpusPath;
using testsupport::readBytes;

long sci(SourceEditor &e, unsigned msg, unsigned long wParam = 0, long lParam = 0)
{
    return e.SendScintilla(msg, wParam, lParam);
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QByteArray withoutLineEnds(QByteArray text)
{
    text.replace("\r\n", " ");
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    return text;
}

// The real minified style sheet in a page, all on one line (about 64 KB).
QByteArray minifiedPage()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sheet</title><style>"
        + withoutLineEnds(readBytes(corpusPath(QStringLiteral("rustdoc.css"))))
        + "</style></head><body><p>Text</p></body></html>";
}

// Whether the bytes [from, to) all have the editor's plain styles (0 and three past the lexer's), with no
// more than longest characters in a row of one style: Scintilla lays the text out in pieces that short.
// Typed text keeps its style up to 32 characters; a loaded or pasted text has a piece for each character.
testing::AssertionResult inShortPlainPieces(SourceEditor &e, long from, long to, int longest = 32)
{
    int previous = -1;
    int run = 0;
    for (long at = from; at < to; ++at) {
        const int style = int(sci(e, Sci::SCI_GETSTYLEAT, at) & 0xFF);
        if (style != 0 && (style < 128 || style > 130))
            return testing::AssertionFailure() << "style " << style << " at " << at;
        if (!e.isCharacterStart(at))
            continue;
        run = style == previous ? run + 1 : 1;
        if (run > longest)
            return testing::AssertionFailure()
                << "a run of " << run << " characters of style " << style << " at " << at;
        previous = style;
    }
    return testing::AssertionSuccess();
}

// Types text at Scintilla position at, key by key, as a keyboard gives the characters.
void typeAt(SourceEditor &e, long at, const QString &text)
{
    sci(e, Sci::SCI_GOTOPOS, at);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&e, &release);
    }
    settle();
}

QImage paint(SourceEditor &e)
{
    return e.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of the text area (right of the margins) in a strong colour: the lexer's tag red, attribute blue,
// string green. Plain text is drawn in the default text colour, a grey blue, on white.
int colouredPixels(SourceEditor &e)
{
    const QImage img = paint(e);
    const int textLeft = int(sci(e, Sci::SCI_POINTXFROMPOSITION, 0, sci(e, Sci::SCI_POSITIONFROMLINE, 0)));
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = std::max(textLeft, 0); x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

// Dark pixels on the caret's line: its text is in view.
int textPixelsOnCaretLine(SourceEditor &e)
{
    const QImage img = paint(e);
    const long caret = sci(e, Sci::SCI_GETCURRENTPOS);
    const int top = int(sci(e, Sci::SCI_POINTYFROMPOSITION, 0, caret));
    const int textLeft = int(sci(e, Sci::SCI_POINTXFROMPOSITION, 0, sci(e, Sci::SCI_POSITIONFROMLINE, 0)))
        + int(sci(e, Sci::SCI_GETXOFFSET));
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(top + int(sci(e, Sci::SCI_TEXTHEIGHT, 0)), img.height()); ++y)
        for (int x = std::max(textLeft, 0); x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

class LongLinesTest : public testsupport::WindowTest {
protected:
    SourceEditor &editor(winMain &w) { return *w.ScintillaControlMBS1(); }
};

// The book page on one line (1.6 MB, with non-ASCII text): opened from a file, it shows as plain text and
// says so; characters typed at its start, in its middle and at its end are saved as exactly those bytes
// there, and Find finds what the file holds where the file holds it.
TEST_F(LongLinesTest, AOneLinePageTypesSavesAndFindsByteForByte)
{
    const QByteArray original = withoutLineEnds(readBytes(corpusPath(QStringLiteral("rust-book-print.html"))));
    ASSERT_GT(original.size(), 1000000);
    const QString path = writeDoc(QStringLiteral("book.html"), original);
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path});
    SourceEditor &e = editor(w);
    e.resize(900, 400);
    settle();

    ASSERT_EQ(e.byteLength(), original.size());
    EXPECT_TRUE(e.showsPlainText());
    EXPECT_EQ(sci(e, Sci::SCI_GETLEXER), long(Sci::SCLEX_CONTAINER));
    EXPECT_EQ(e.statusText(), SourceEditor::plainTextStatus());
    EXPECT_TRUE(inShortPlainPieces(e, 0, e.byteLength(), 1));
    EXPECT_EQ(colouredPixels(e), 0) << "no colours in plain text";

    // The middle on a character's start, past a multi-byte character where the book has one.
    const long middle = long(original.indexOf("\xE2\x80\x99", original.size() / 2)) + 3;
    ASSERT_GT(middle, 3);
    typeAt(e, e.byteLength(), QStringLiteral("end"));
    typeAt(e, middle, QStringLiteral("mé"));
    typeAt(e, 0, QStringLiteral("<!-- x -->"));
    EXPECT_TRUE(inShortPlainPieces(e, 0, 2000));
    EXPECT_TRUE(inShortPlainPieces(e, middle, middle + 2000));
    EXPECT_TRUE(inShortPlainPieces(e, e.byteLength() - 2000, e.byteLength()));
    EXPECT_TRUE(e.showsPlainText());

    QByteArray expected = original;
    expected.append("end");
    expected.insert(middle, "m\xC3\xA9");
    expected.prepend("<!-- x -->");
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "the saved file is the original with the typed bytes, nothing else";
    EXPECT_FALSE(HasUnsavedChanges(w));

    // Find: the editor's search answers the byte ranges the file has.
    for (const QByteArray &needle : {QByteArray("m\xC3\xA9"), saved.right(12), QByteArray("Ownership")}) {
        const std::optional<SourceEditor::Range> found =
            e.searchRange(needle, Sci::SCFIND_MATCHCASE, 0, e.byteLength());
        ASSERT_TRUE(found.has_value()) << needle.constData();
        EXPECT_EQ(found->start, saved.indexOf(needle)) << needle.constData();
        EXPECT_EQ(found->end, saved.indexOf(needle) + needle.size()) << needle.constData();
    }
}

// The bound: a line of just the bound keeps its colours; a character more, typed, turns them off, and so
// does a long line pasted into an ordinary page. A whole new text without a long line (a formatted page)
// brings them back; undoing the formatting turns them off again with the caret's text in view.
TEST_F(LongLinesTest, ColoursFollowTheLongestLine)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    e.resize(900, 400);
    const QByteArray head = "<p class=\"a\">";
    const QString atBound = QString::fromLatin1(head + QByteArray(SourceEditor::kLongLineBytes - head.size(), 'x'))
        + QStringLiteral("\n<p>next</p>\n");
    e.loadDocumentText(atBound);
    settle();
    EXPECT_FALSE(e.showsPlainText());
    EXPECT_EQ(sci(e, Sci::SCI_GETLEXER), long(Sci::SCLEX_HTML));
    EXPECT_GT(colouredPixels(e), 0);
    typeAt(e, 3, QStringLiteral("y"));
    EXPECT_TRUE(e.showsPlainText()) << "one byte past the bound";
    EXPECT_EQ(colouredPixels(e), 0);
    EXPECT_EQ(e.statusText(), SourceEditor::plainTextStatus());

    const QString ordinary = QStringLiteral("<div>\n  <p class=\"a\">one</p>\n</div>\n").repeated(50);
    e.loadDocumentText(ordinary);
    settle();
    EXPECT_FALSE(e.showsPlainText());
    e.SendScintilla(Sci::SCI_GOTOPOS, 6);
    e.SendScintilla(Sci::SCI_REPLACESEL, 0UL, QByteArray(100000, 'z').constData());
    settle();
    EXPECT_TRUE(e.showsPlainText()) << "a long line pasted";
    const long pasted = sci(e, Sci::SCI_POSITIONFROMLINE, 1);
    EXPECT_TRUE(inShortPlainPieces(e, pasted, pasted + 100010, 1)) << "the pasted text is cut into characters";

    // Formatting writes a whole new text in lines: colours and folds come back, the status goes. On a line
    // this long, Scintilla's layouts with and without colours differ in width.
    const QByteArray book = readBytes(corpusPath(QStringLiteral("rust-book-print.html")));
    const QString oneLine = QString::fromUtf8(withoutLineEnds(book));
    e.loadDocumentText(oneLine);
    settle();
    ASSERT_TRUE(e.showsPlainText());
    sci(e, Sci::SCI_DOCUMENTEND);
    settle();
    // The page in its own lines.
    const QString formatted = QString::fromUtf8(book);
    e.replaceDocumentText(formatted);
    settle();
    EXPECT_FALSE(e.showsPlainText());
    EXPECT_LT(sci(e, Sci::SCI_GETSCROLLWIDTH), 1000000) << "the scroll range no longer spans the long line";
    EXPECT_EQ(e.documentText(), formatted);
    EXPECT_EQ(e.statusText(), QString());
    sci(e, Sci::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(sci(e, Sci::SCI_GETSTYLEAT, e.positionFromIndex(int(formatted.indexOf(QStringLiteral("<head"))) + 1)), 1L)
        << "tags are coloured again";
    EXPECT_TRUE(sci(e, Sci::SCI_GETFOLDLEVEL, 1) & Sci::SC_FOLDLEVELHEADERFLAG);

    e.undo();
    settle();
    EXPECT_EQ(e.documentText(), oneLine);
    EXPECT_TRUE(e.showsPlainText());
    EXPECT_TRUE(inShortPlainPieces(e, 0, e.byteLength()));
    for (const unsigned move : {Sci::SCI_DOCUMENTEND, Sci::SCI_DOCUMENTSTART, Sci::SCI_DOCUMENTEND}) {
        sci(e, move);
        settle();
        EXPECT_GT(textPixelsOnCaretLine(e), 300) << "the view shows the text by the caret, not past the line's end";
    }
    // The scroll range is the plain line's, which Scintilla lays out narrower than the coloured one.
    const long lineWidth = sci(e, Sci::SCI_POINTXFROMPOSITION, 0, e.byteLength()) + sci(e, Sci::SCI_GETXOFFSET);
    EXPECT_LE(sci(e, Sci::SCI_GETSCROLLWIDTH), lineWidth + e.viewport()->width());
    EXPECT_FALSE(sci(e, Sci::SCI_GETFOLDLEVEL, 0) & Sci::SC_FOLDLEVELHEADERFLAG) << "no stale folds";
}

// Plain text keeps the look of the default text style: after the set-up runs again, after a font size
// change, and while the editor is disabled.
TEST_F(LongLinesTest, PlainTextLooksLikeTheDefaultTextStyle)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    e.loadDocumentText(QString::fromLatin1(minifiedPage()));
    ASSERT_TRUE(e.showsPlainText());
    const auto alike = [&] {
        for (const unsigned msg : {Sci::SCI_STYLEGETFORE, Sci::SCI_STYLEGETBACK, Sci::SCI_STYLEGETSIZE,
                                   Sci::SCI_STYLEGETBOLD, Sci::SCI_STYLEGETITALIC})
            for (const unsigned long style : {128UL, 129UL, 130UL})
                if (sci(e, msg, style) != sci(e, msg, 0))
                    return testing::AssertionFailure() << "message " << msg << ", style " << style;
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(alike());

    SetupHTML5(w);
    EXPECT_TRUE(e.showsPlainText()) << "the set-up keeps a long-line page plain";
    EXPECT_EQ(e.statusText(), SourceEditor::plainTextStatus());
    EXPECT_TRUE(alike());
    EXPECT_TRUE(inShortPlainPieces(e, 0, e.byteLength()));

    applyEditorFontSize(&e, 20, QStringLiteral("Consolas"));
    EXPECT_TRUE(alike());
    e.setEnabled(false);
    EXPECT_TRUE(alike()) << "disabled";
    e.setEnabled(true);
    EXPECT_TRUE(alike()) << "enabled again";
}

} // namespace
