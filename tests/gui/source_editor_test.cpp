// The source editor: text indices and the whole text, replacing only the difference, the line ends Return and
// Paste write, assistive technology and change reports.

#include "platform/source_editor.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

TEST(SourceEditor, IndicesAfterNonAsciiTextMapBothWays)
{
    SourceEditor editor;
    // "é" is 2 UTF-8 bytes and 1 unit, "€" 3 bytes and 1 unit, "😀" 4 bytes and 2 units.
    const QString text = QStringLiteral("é€😀<b>x</b>\r\nsecond é line 😀 end");
    editor.loadDocumentText(text);
    EXPECT_EQ(editor.documentText(), text);
    EXPECT_EQ(editor.textLength(), text.size());

    const int b = text.indexOf(QStringLiteral("<b>"));
    editor.setSelectionByIndex(b, b + 3);
    EXPECT_EQ(editor.selectionStartIndex(), b);
    EXPECT_EQ(editor.selectionEndIndex(), b + 3);
    EXPECT_EQ(editor.caretIndex(), b + 3);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("<b>"));
    EXPECT_EQ(editor.positionFromIndex(b), 2 + 3 + 4);

    const int end = text.indexOf(QStringLiteral("end"));
    editor.setSelectionByIndex(end, text.size());
    EXPECT_EQ(editor.selectionStartIndex(), end);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("end"));
    // An index inside a surrogate pair stands for the start of its character; past the end, the end.
    const int emoji = text.indexOf(QStringLiteral("😀"));
    EXPECT_EQ(editor.positionFromIndex(emoji + 1), editor.positionFromIndex(emoji));
    EXPECT_EQ(editor.positionFromIndex(text.size() + 10), editor.positionFromIndex(text.size()));
    for (int i = 0; i <= text.size(); ++i) {
        if (i > 0 && text.at(i - 1).isHighSurrogate())
            continue; // no position inside a surrogate pair
        EXPECT_EQ(editor.indexFromPosition(editor.positionFromIndex(i)), i) << i;
    }
}

// Small and large documents are read out in different ways: both answer exactly the text, a NUL character
// and characters of every UTF-8 length included.
TEST(SourceEditor, DocumentTextOfEverySizeIsTheWholeText)
{
    SourceEditor editor;
    const QString piece = QStringLiteral("<p>é€😀 x</p>\n");
    for (const qsizetype copies : {1, 1000, 200000}) {
        const QString text = piece.repeated(copies) + QChar(0) + QStringLiteral("end 😀");
        editor.loadDocumentText(text);
        const QString back = editor.documentText();
        EXPECT_EQ(back.size(), text.size()) << copies;
        EXPECT_TRUE(back == text) << copies;
    }
}

TEST(SourceEditor, ReplaceChangesOnlyTheDifferenceAndKeepsUndo)
{
    SourceEditor editor;
    const QString original = QStringLiteral("é€😀 <p>hello</p> tail 😀");
    editor.loadDocumentText(original);
    EXPECT_FALSE(editor.isUndoAvailable()) << "a loaded document starts with no undo history";

    QString edited = original;
    edited.replace(QStringLiteral("<p>hello</p>"), QStringLiteral("<p><b>hello</b> 😀</p>"));
    editor.replaceDocumentText(edited);
    EXPECT_EQ(editor.documentText(), edited);
    ASSERT_TRUE(editor.isUndoAvailable());

    editor.undo();
    EXPECT_EQ(editor.documentText(), original) << "one undo step restores the whole command";
    editor.redo();
    EXPECT_EQ(editor.documentText(), edited);

    // Replacing one emoji with another that shares its high surrogate keeps the text well formed.
    editor.replaceDocumentText(QStringLiteral("😀"));
    editor.replaceDocumentText(QStringLiteral("😁"));
    EXPECT_EQ(editor.documentText(), QStringLiteral("😁"));
    editor.replaceDocumentText(QString());
    EXPECT_EQ(editor.documentText(), QString());
}

TEST(SourceEditor, SeveralReplacementsAreOneUndoStep)
{
    SourceEditor editor;
    const QString original = QStringLiteral("é€😀 <p>one</p> two 😀 <p>three</p>");
    editor.loadDocumentText(original);
    const auto at = [&](const char *what) { return int(original.indexOf(QString::fromUtf8(what))); };
    // Spans of the text as it was: an insertion, and replacements after multi-byte and surrogate characters.
    editor.replaceRanges({{at("one"), at("one"), QStringLiteral("<b>")},
                          {at("two"), at("two") + 3, QStringLiteral("2")},
                          {at("😀 <p>th") + 2, at("😀 <p>th") + 3, QStringLiteral("\t")},
                          {at("three"), at("three") + 5, QStringLiteral("drei ü")}});
    const QString edited = QStringLiteral("é€😀 <p><b>one</p> 2 😀\t<p>drei ü</p>");
    EXPECT_EQ(editor.documentText(), edited);
    editor.undo();
    EXPECT_EQ(editor.documentText(), original) << "one undo step takes every replacement back";
    EXPECT_FALSE(editor.isUndoAvailable());
    editor.redo();
    EXPECT_EQ(editor.documentText(), edited);
    EXPECT_FALSE(editor.isRedoAvailable());
}

TEST(SourceEditor, ReturnAndPasteWriteTheLineEndTheDocumentMostlyUses)
{
    SourceEditor editor;
    const struct {
        const char *text;
        const char *lineEnd;
    } cases[] = {
        {"<p>a</p>\r\n<p>b</p>\r\n", "\r\n"}, {"<p>a</p>\n<p>b</p>\r\n<p>c</p>\n", "\n"},
        {"<p>a</p>\r<p>b</p>\r", "\r"},       {"<p>a</p>\r\n<p>b</p>\n", "\r\n"}, // a tie
        {"<p>no line end</p>", "\r\n"},       {"é€😀\ntwo\nthree", "\n"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString eol = QString::fromLatin1(c.lineEnd);
        SCOPED_TRACE(text.toStdString());
        editor.loadDocumentText(QStringLiteral("<p>other</p>\r\n"));
        editor.loadDocumentText(text);
        editor.setSelectionByIndex(text.size(), text.size());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&editor, &press);
        EXPECT_EQ(editor.documentText(), text + eol);

        QApplication::clipboard()->setText(QStringLiteral("x\ny\rz\r\nw"));
        editor.SendScintilla(QsciScintillaBase::SCI_PASTE);
        EXPECT_EQ(editor.documentText(), text + eol + QStringLiteral("x%1y%1z%1w").arg(eol));
    }
}

TEST(SourceEditor, ReturnFollowsTheLineEndsACommandLeftInTheDocument)
{
    SourceEditor editor;
    // A CR LF page that a formatter rewrote with LF line ends, and back.
    editor.loadDocumentText(QStringLiteral("<ul>\r\n<li>a</li>\r\n</ul>\r\n"));
    editor.replaceDocumentText(QStringLiteral("<ul>\n    <li>a</li>\n</ul>\n"));
    editor.setSelectionByIndex(4, 4);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&editor, &press);
    EXPECT_FALSE(editor.documentText().contains(QLatin1Char('\r'))) << editor.documentText().toStdString();

    editor.replaceDocumentText(QStringLiteral("<ul>\r\n<li>a</li>\r\n</ul>\r\n"));
    editor.setSelectionByIndex(4, 4);
    QApplication::sendEvent(&editor, &press);
    EXPECT_EQ(editor.documentText().count(QStringLiteral("\r\n")), 4);
    EXPECT_EQ(editor.documentText().count(QLatin1Char('\n')), 4);

    // An edit without line ends leaves the mode as the document set it.
    editor.replaceDocumentText(editor.documentText().replace(QStringLiteral("<li>a"), QStringLiteral("<li>b")));
    EXPECT_EQ(editor.eolMode(), QsciScintilla::EolWindows);

    // Line ends are counted where the editor keeps the text, either side of the place it last changed: here
    // between the CR and the LF of a pair (LF mostly before the change, CR LF after it).
    editor.loadDocumentText(QStringLiteral("A\rY\rZ\nB\nC\r\n"));
    EXPECT_EQ(editor.eolMode(), QsciScintilla::EolUnix);
    editor.replaceDocumentText(QStringLiteral("A\r\nB\nC\r\n"));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION), 2);
    EXPECT_EQ(editor.eolMode(), QsciScintilla::EolWindows);
}

TEST(SourceEditor, AssistiveTechnologyReadsTheTextInTextIndices)
{
    SourceEditor editor;
    const QString text = QStringLiteral("é😀<p>x</p>\r\nsecond 😀 line\r\nthird");
    editor.loadDocumentText(text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_TRUE(iface->state().editable);
    QAccessibleTextInterface *t = iface->textInterface();
    ASSERT_NE(t, nullptr);

    // Offsets count UTF-16 units, as the editor's own indices do: the emoji before the tag counts two.
    EXPECT_EQ(t->characterCount(), text.size());
    const int p = static_cast<int>(text.indexOf(QStringLiteral("<p>")));
    editor.setSelectionByIndex(p, p + 3);
    EXPECT_EQ(t->cursorPosition(), p + 3);
    int start = -1, end = -1;
    ASSERT_EQ(t->selectionCount(), 1);
    t->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(p, p + 3));
    EXPECT_EQ(t->text(p, p + 3), QStringLiteral("<p>"));

    // Lines and words around an offset, and the special offsets -1 (the end) and -2 (the caret).
    const int second = static_cast<int>(text.indexOf(QStringLiteral("second")));
    EXPECT_EQ(t->textAtOffset(second + 3, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("second 😀 line\r\n"));
    EXPECT_EQ(std::pair(start, end), std::pair(second, static_cast<int>(text.indexOf(QStringLiteral("third")))));
    EXPECT_EQ(t->textBeforeOffset(second + 3, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("é😀<p>x</p>\r\n"));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(t->textAfterOffset(second + 3, QAccessible::LineBoundary, &start, &end), QStringLiteral("third"));
    EXPECT_EQ(t->textAtOffset(-1, QAccessible::LineBoundary, &start, &end), QStringLiteral("third"));
    EXPECT_EQ(t->textAtOffset(-2, QAccessible::LineBoundary, &start, &end), QStringLiteral("é😀<p>x</p>\r\n"));
    const int line = static_cast<int>(text.indexOf(QStringLiteral("line")));
    EXPECT_EQ(t->textAtOffset(line + 1, QAccessible::WordBoundary, &start, &end), QStringLiteral("line"));
    EXPECT_EQ(start, line);

    // A line of 1 MB is answered in a stretch around the offset: its words as they are, the line in a piece.
    const QString word = QStringLiteral("wörd ");
    const QString longLine = word.repeated(200000);
    editor.loadDocumentText(longLine + QStringLiteral("\nnext"));
    const int middle = int(longLine.size() / 2) + 1;
    EXPECT_EQ(t->textAtOffset(middle, QAccessible::WordBoundary, &start, &end), QStringLiteral("wörd"));
    EXPECT_EQ(start, middle - 1);
    const QString piece = t->textAtOffset(middle, QAccessible::LineBoundary, &start, &end);
    EXPECT_LE(piece.size(), SourceEditor::kLongLineBytes);
    EXPECT_GT(piece.size(), SourceEditor::kLongLineBytes / 4);
    EXPECT_EQ(piece, longLine.mid(start, end - start));
    EXPECT_EQ(t->textAfterOffset(int(longLine.size()) - 3, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("next"));
    editor.loadDocumentText(text);

    // The caret, the selection and the text can be set through it.
    t->setCursorPosition(second);
    EXPECT_EQ(editor.caretIndex(), second);
    t->setSelection(0, 0, 3);
    EXPECT_EQ(editor.selectedText(), QStringLiteral("é😀"));
    t->removeSelection(0);
    EXPECT_EQ(t->selectionCount(), 0);
    iface->editableTextInterface()->replaceText(p, p + 3, QStringLiteral("<b>"));
    EXPECT_EQ(editor.textBetween(p, p + 3), QStringLiteral("<b>"));
}

TEST(SourceEditor, TypingIsReportedToTheEditorsListenersOnceTheKeyIsDone)
{
    SourceEditor editor;
    editor.loadDocumentText(QStringLiteral("ab"));
    QCoreApplication::processEvents();
    int texts = 0, lines = 0;
    QObject::connect(&editor, &QsciScintilla::textChanged, [&texts] { ++texts; });
    QObject::connect(&editor, &QsciScintilla::linesChanged, [&lines] { ++lines; });
    const auto type = [&editor](int key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&editor, &press);
        QCoreApplication::processEvents();
    };
    editor.setSelectionByIndex(2, 2);
    type(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(editor.documentText(), QStringLiteral("abx"));
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(lines, 0);
    type(Qt::Key_Return, QString());
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(lines, 1);
    editor.undo(); // the typing, one step
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.documentText(), QStringLiteral("ab"));
    EXPECT_EQ(texts, 3);
    EXPECT_EQ(lines, 2);
}

// QScintilla's caret position signal and brace matching still work for whoever uses them, though the
// caret's column is no longer counted when no one does.
TEST(SourceEditor, CaretMovesReachTheCaretSignalAndBraceMatching)
{
    SourceEditor editor;
    editor.loadDocumentText(QStringLiteral("one\n\tab(c)\n"));
    QList<std::pair<int, int>> moves;
    QObject::connect(&editor, &QsciScintilla::cursorPositionChanged, [&moves](int line, int column) {
        moves.append({line, column});
    });
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 7UL);
    editor.viewport()->grab(); // a paint reports the caret move
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.last(), std::make_pair(1, 10)) << "line 1, after a tab of 8 columns and \"ab\"";

    // The matched braces are drawn in the brace style, here red.
    const auto redPixels = [&editor] {
        const QImage img = editor.viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qRed(img.pixel(x, y)) > 150 && qGreen(img.pixel(x, y)) < 80 && qBlue(img.pixel(x, y)) < 80;
        return n;
    };
    editor.SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_BRACELIGHT, 0x0000FFL);
    editor.setBraceMatching(QsciScintilla::StrictBraceMatch);
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 10UL); // after ")"
    editor.viewport()->grab();
    EXPECT_GT(redPixels(), 0);
    editor.setBraceMatching(QsciScintilla::NoBraceMatch);
    editor.SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, -1UL, -1L);
    EXPECT_EQ(redPixels(), 0);
}

// A large text is decoded once and the copy answers until the text changes: every way of changing the
// text, each keeping its length in bytes, makes the next read answer the new text. Scintilla's own text
// is the reference.
TEST(SourceEditor, ALargeTextReadAgainAnswersEveryChange)
{
    SourceEditor editor;
    editor.loadDocumentText(QStringLiteral("<p>abc é</p>\n").repeated(200000));
    const auto scintillaText = [&editor] {
        const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        QByteArray bytes(length + 1, Qt::Uninitialized);
        editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
        bytes.truncate(length);
        return QString::fromUtf8(bytes);
    };
    const auto key = [&editor](int code, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(&editor, &press);
    };
    const QList<std::pair<const char *, std::function<void()>>> changes{
        {"typed over a selection",
         [&] {
             editor.setSelectionByIndex(1, 2);
             key(Qt::Key_X, QStringLiteral("x"));
         }},
        {"undo", [&] { editor.undo(); }},
        {"redo", [&] { editor.redo(); }},
        {"replaceRange", [&] { editor.replaceRange(1000001, 1000002, QStringLiteral("y")); }},
        {"target replaced by message",
         [&] {
             editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 20UL, 21L);
             editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 1UL, "z");
         }},
        {"paste over a selection",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("q"));
             editor.setSelectionByIndex(2000000, 2000001);
             editor.paste();
         }},
        {"setText", [&] { editor.setText(scintillaText().replace(QLatin1Char('c'), QLatin1Char('d'))); }},
        {"loaded", [&] { editor.loadDocumentText(scintillaText().replace(QLatin1Char('d'), QLatin1Char('e'))); }},
    };
    for (const auto &[name, change] : changes) {
        const QString before = editor.documentText();
        EXPECT_EQ(editor.documentText().constData(), before.constData()) << name << ": read again, the copy";
        change();
        const QString after = editor.documentText();
        EXPECT_NE(after, before) << name;
        EXPECT_EQ(after.size(), before.size()) << name;
        EXPECT_TRUE(after == scintillaText()) << name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor.documentText() == scintillaText()) << name;
    }
}

// The colours and fold levels of the text, position by position and line by line.
struct Colours {
    QByteArray styles;
    std::vector<long> levels;
};

Colours coloursOf(SourceEditor &editor)
{
    using Sci = QsciScintillaBase;
    Colours c;
    const long length = editor.byteLength();
    QByteArray styled(2 * length + 2, '\0');
    editor.SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0L, length, styled.data());
    for (long i = 0; i < length; ++i)
        c.styles.append(styled.at(2 * i + 1));
    for (long line = 0; line < editor.SendScintilla(Sci::SCI_GETLINECOUNT); ++line)
        c.levels.push_back(editor.SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)));
    return c;
}

// The editor colours the text the view does not show between events, and stops where an edit stopped
// mattering: after any edit, once it is done, the text has the colours and fold levels of a fresh colouring
// of the whole text, whatever the edit opened or closed (a comment, an element, a script), typed or replaced,
// in view or below it. On a real page, edited as a user edits one: words, tags and elements, comment marks.
TEST(SourceEditor, ColoursAfterAnyEditAreThoseOfAFreshColouring)
{
    using Sci = QsciScintillaBase;
    const SourceEditor::Colouring colouring{"hypertext",
                                            {"div p b span script style class id a h1 h2 table tr td", "var if", ""},
                                            {{"fold", "1"}, {"fold.html", "1"}, {"fold.hypertext.comment", "1"}}};
    const QString page =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html"))));
    ASSERT_FALSE(page.isEmpty());
    const QStringList inserts{QStringLiteral("word "),
                              QStringLiteral("<b>bold</b>"),
                              QStringLiteral("<!-- note -->"),
                              QStringLiteral("\n"),
                              QStringLiteral("<div>\n"),
                              QStringLiteral("</div>\n"),
                              QStringLiteral("<!--"),
                              QStringLiteral("-->"),
                              QStringLiteral("<p class=\"x\">"),
                              QStringLiteral("</p>"),
                              QStringLiteral("<script>var a = 1;\n</script>\n"),
                              QStringLiteral("<script>\n"),
                              QStringLiteral("</script>\n")};
    // A fixed seed, so that every run tests the same cases; ZOVEZUR_TEST_SEED runs another.
    const quint32 seed = qEnvironmentVariableIsSet("ZOVEZUR_TEST_SEED")
        ? quint32(qEnvironmentVariable("ZOVEZUR_TEST_SEED").toUInt())
        : 1;
    std::printf("ColoursAfterAnyEditAreThoseOfAFreshColouring seed %u\n", seed);
    QRandomGenerator random(seed);
    SourceEditor editor, fresh;
    editor.setColouring(colouring);
    fresh.setColouring(colouring);
    editor.resize(600, 200); // a few lines shown: most of the text lies below the view
    editor.show();
    editor.loadDocumentText(page);
    const auto freshColours = [&] {
        fresh.loadDocumentText(editor.documentText());
        fresh.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
        return coloursOf(fresh);
    };
    for (int edit = 0; edit < 60; ++edit) {
        // Now and then several edits in a row before the colouring is done, as fast typing makes them.
        for (int quick = random.bounded(3) == 0 ? 3 : 1; quick > 0; --quick) {
            const QString text = editor.documentText();
            // A place between two tags, or at a line's start; the edit there inserts (a snippet, or a paste of
            // many lines of the page, with a comment mark or an element left open in it), or deletes the tag
            // or the text that starts there.
            int at = random.bounded(int(text.size()));
            while (at > 0 && text.at(at - 1) != QLatin1Char('>') && text.at(at - 1) != QLatin1Char('\n'))
                --at;
            int deleted = 0;
            QString inserted;
            const int kind = random.bounded(6);
            if (kind == 0) {
                const int end = text.at(at) == QLatin1Char('<') ? int(text.indexOf(QLatin1Char('>'), at)) + 1
                                                                : int(text.indexOf(QLatin1Char('<'), at));
                deleted = std::max(0, (end > at ? end : int(text.size())) - at);
            } else if (kind == 1) {
                const int from = random.bounded(int(page.size()) - 20000);
                inserted = page.mid(from, 5000 + random.bounded(15000))
                    + inserts.at(random.bounded(int(inserts.size()))) + page.mid(from, 3000);
            } else {
                inserted = inserts.at(random.bounded(int(inserts.size())));
            }
            if (random.bounded(2) == 0) {
                editor.replaceRange(at, at + deleted, inserted);
            } else {
                // As typing and the editor's own commands change it: through Scintilla's notices.
                const long position = editor.positionFromIndex(at);
                editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position),
                                     editor.positionFromIndex(at + deleted) - position);
                editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(position),
                                     inserted.toUtf8().constData());
            }
            if (random.bounded(2) == 0)
                editor.viewport()->repaint();  // the view colours what it shows as it paints
            QCoreApplication::processEvents(); // a slice of colouring, or none
        }
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return editor.SendScintilla(Sci::SCI_GETENDSTYLED) >= editor.byteLength();
        })) << "edit "
            << edit;
        const Colours got = coloursOf(editor), want = freshColours();
        qsizetype first = 0;
        while (first < got.styles.size() && got.styles.at(first) == want.styles.at(first))
            ++first;
        ASSERT_EQ(first, got.styles.size()) << "edit " << edit << ": styles differ from " << first << " on";
        ASSERT_EQ(got.levels, want.levels) << "edit " << edit;
    }
}

// A change made in parts answers the window between two parts, but nothing the user types reaches the text:
// a key shows the progress prompt at once, and the change goes on, or, cancelled there once parts were made,
// is taken back whole, with no Redo of it left.
TEST(SourceEditor, AChangeInPartsHoldsTheKeysBackAndItsCancelTakesItAllBack)
{
    testsupport::ScopedPrompts prompts;
    QString text;
    for (int line = 0; line < 200000; ++line)
        text += QStringLiteral("line %1 with a word\n").arg(line);
    SourceEditor editor;
    editor.resize(600, 300);
    editor.show();
    // Pieces of 20 000 lines each, every word in capitals.
    const auto pieces = [&] {
        std::vector<SourceEditor::Piece> all;
        const QByteArray bytes = editor.bytesFrom(0).toByteArray();
        for (qsizetype start = 0; start < bytes.size();) {
            qsizetype end = start;
            for (int line = 0; line < 20000 && end < bytes.size(); ++line)
                end = bytes.indexOf('\n', end) + 1;
            all.push_back({long(start), long(end), bytes.mid(start, end - start).replace("word", "WORD")});
            start = end;
        }
        return all;
    };
    const auto same = [](long position) { return position; };
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "made");
        editor.loadDocumentText(text);
        prompts->progressShown.clear();
        // The prompt is first asked before the first part, then between two.
        prompts->onProgress = [cancel, asked = 0](const QString &) mutable { return cancel && ++asked >= 2; };
        const quint64 version = editor.textVersion();
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x"));
        const bool made = editor.replaceInParts(pieces(), QStringLiteral("Replacing…"), same);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts->progressShown, QStringList{QStringLiteral("Replacing…")}) << "the key showed it";
        EXPECT_EQ(made, !cancel);
        const QString now = editor.documentText();
        EXPECT_FALSE(now.contains(QLatin1Char('x'))) << "the key reached no text";
        if (cancel) {
            EXPECT_NE(editor.textVersion(), version) << "parts were made before the Cancel";
            EXPECT_TRUE(now == text) << "taken back whole";
            EXPECT_FALSE(editor.isRedoAvailable());
            EXPECT_FALSE(editor.isUndoAvailable());
        } else {
            EXPECT_TRUE(now == QString(text).replace(QStringLiteral("word"), QStringLiteral("WORD")));
            editor.undo();
            EXPECT_TRUE(editor.documentText() == text) << "one Undo";
        }
    }
}

// A whole-text replace of megabytes made in parts: whatever the shape of the change (more lines, fewer, one
// long line, characters of several bytes), the text comes out exact, one Undo takes it back and one Redo
// makes it again; cancelled at its progress prompt, the text stays as it was.
TEST(SourceEditor, AWholeTextReplaceInPartsComesOutExactAndIsOneStep)
{
    testsupport::ScopedPrompts prompts;
    QString lines;
    for (int line = 0; line < 250000; ++line)
        lines += QStringLiteral("<p>line %1 é</p>\n").arg(line);
    const QString head = QStringLiteral("<html><body>\n"), tail = QStringLiteral("</body></html>\n");
    const QString text = head + lines + tail;
    const struct {
        const char *shape;
        QString changed;
    } cases[] = {
        {"more lines", head + QString(lines).replace(QStringLiteral("</p>\n"), QStringLiteral("</p>\n\n")) + tail},
        {"fewer lines", head + QString(lines).remove(QLatin1Char('\n')) + tail},
        {"longer characters", head + QString(lines).replace(QStringLiteral("é"), QStringLiteral("€😀")) + tail},
        {"shorter", head + QString(lines).replace(QStringLiteral("<p>line "), QStringLiteral("<p>")) + tail},
    };
    SourceEditor editor;
    editor.resize(600, 300);
    editor.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        editor.loadDocumentText(text);
        prompts->progressShown.clear();
        prompts->onProgress = {};
        // A key on the way shows the prompt: the change was made in parts.
        QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        ASSERT_TRUE(editor.replaceDocumentTextInParts(editor.documentText(), c.changed));
        EXPECT_EQ(prompts->progressShown.size(), 1);
        EXPECT_TRUE(editor.documentText() == c.changed);
        editor.undo();
        EXPECT_TRUE(editor.documentText() == text) << "one Undo";
        editor.redo();
        EXPECT_TRUE(editor.documentText() == c.changed) << "one Redo";
    }
    editor.loadDocumentText(text);
    prompts->onProgress = [](const QString &) { return true; };
    QCoreApplication::postEvent(&editor, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    EXPECT_FALSE(editor.replaceDocumentTextInParts(text, cases[0].changed));
    EXPECT_TRUE(editor.documentText() == text) << "cancelled: as it was";
    EXPECT_FALSE(editor.isUndoAvailable());
}

} // namespace
