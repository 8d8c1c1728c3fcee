// The find window over the main window's source editor: opening it once, Find and Find Next without
// wrapping round, the option boxes, Replace and Replace All as one undo step, the messages of a search
// that cannot run, the other tabs, and the keyboard (Tab order, Return, Escape).

#include "dialogs/find/background_search.h"
#include "dialogs/find/editor_search.h"
#include "dialogs/find/find_window.h"
#include "platform/source_editor.h"
#include "support/dialog_keys.h"
#include "support/window_fixture.h"
#include "visual/view_switching.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

using testsupport::waitUntil;
using testsupport::WindowTest;
using Selection = std::pair<int, int>;

class FindTest : public WindowTest {
protected:
    // The main window on text, and its find window searching for needle.
    FindWindow &open(const QString &text, const QString &needle = QString())
    {
        w = &openWindow();
        editor = &w->sourceEditor();
        editor->loadDocumentText(text);
        EXPECT_TRUE(w->runMenuAction(QStringLiteral("EditFind")));
        f = w->myFindWindow;
        EXPECT_NE(f, nullptr);
        f->FindField()->setText(needle);
        return *f;
    }
    Selection selection() const { return {editor->selectionStartIndex(), editor->selectionEndIndex()}; }
    void press(QPushButton *button) { button->click(); }
    // Presses button and expects a beep.
    void pressExpectingBeep(QPushButton *button)
    {
        prompts->expect(QStringLiteral("beep"));
        button->click();
        EXPECT_EQ(prompts->pendingExpectations(), 0) << "no beep";
    }
    // Presses Find Next until it beeps (at most limit times); the selections it made.
    QList<Selection> walk(int limit = 50)
    {
        QList<Selection> seen;
        prompts->allow(QStringLiteral("beep"));
        const int beeps = int(prompts->shownKinds().count(QStringLiteral("beep")));
        while (seen.size() < limit) {
            f->Find();
            if (prompts->shownKinds().count(QStringLiteral("beep")) > beeps)
                break;
            seen.append(selection());
        }
        return seen;
    }

    winMain *w = nullptr;
    SourceEditor *editor = nullptr;
    FindWindow *f = nullptr;
};

int findWindowCount()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        n += qobject_cast<FindWindow *>(top) != nullptr;
    return n;
}

TEST_F(FindTest, FindOpensOneWindowAndAFreshOneAfterItCloses)
{
    FindWindow &first = open(QStringLiteral("abc"));
    EXPECT_EQ(first.Parent, w);
    EXPECT_EQ(first.control, editor);
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(first.isWindow());
    EXPECT_EQ(first.parentWidget(), w) << "above the main window and gone with it";
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(first.minimumSize(), QSize(600, 207));
    EXPECT_EQ(first.maximumSize(), QSize(600, 207));
    EXPECT_TRUE(first.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(first.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(first.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first.FindField(); }))
        << "the keyboard goes to the search field";

    // The starting state.
    EXPECT_EQ(first.SearchLabel()->text(), QStringLiteral("Search for:"));
    EXPECT_EQ(first.ReplaceLabel()->text(), QStringLiteral("Replace with:"));
    EXPECT_TRUE(first.ReplaceField()->text().isEmpty());
    for (QCheckBox *box : {first.CheckMatchCase(), first.CheckWholeWord(), first.CheckWordStart(), first.CheckRegEx()})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(first.FindButton()->isEnabled());
    EXPECT_FALSE(first.NextButton()->isEnabled());
    EXPECT_FALSE(first.ReplaceButton()->isEnabled());
    EXPECT_FALSE(first.ReplaceAllButton()->isEnabled());
    EXPECT_EQ(first.SearchFlags, 0);
    EXPECT_EQ(first.NextPos, 0);
    for (QPushButton *b : {first.FindButton(), first.NextButton(), first.ReplaceButton(), first.ReplaceAllButton()})
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << "a Tab stop that a click does not focus";

    // Typing enables Find, Replace and Replace All; an empty field disables them.
    first.FindField()->setText(QStringLiteral("b"));
    EXPECT_TRUE(first.FindButton()->isEnabled() && first.ReplaceButton()->isEnabled()
                && first.ReplaceAllButton()->isEnabled());
    first.FindField()->clear();
    EXPECT_FALSE(first.FindButton()->isEnabled() || first.ReplaceButton()->isEnabled()
                 || first.ReplaceAllButton()->isEnabled());

    // Find again shows the same window as the user left it.
    first.FindField()->setText(QStringLiteral("b"));
    first.CheckRegEx()->setChecked(true);
    first.FindButton()->click();
    first.showMinimized();
    EXPECT_TRUE(w->runMenuAction(QStringLiteral("EditFind")));
    EXPECT_EQ(w->myFindWindow, &first);
    EXPECT_EQ(findWindowCount(), 1);
    EXPECT_FALSE(first.isMinimized());
    EXPECT_EQ(first.FindField()->text(), QStringLiteral("b"));
    EXPECT_EQ(first.SearchFlags, EditorSearch::RegularExpression);
    EXPECT_EQ(first.NextPos, 2);

    // Escape closes it as its close box does; the next Find opens a new one, even before the closed one
    // is gone.
    QPointer<FindWindow> closed = &first;
    QTest::keyClick(first.FindField(), Qt::Key_Escape);
    EXPECT_TRUE(w->myFindWindow.isNull());
    EXPECT_TRUE(w->runMenuAction(QStringLiteral("EditFind")));
    FindWindow *second = w->myFindWindow;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(findWindowCount(), 1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->FindField()->text().isEmpty());
    EXPECT_EQ(second->NextPos, 0);
    EXPECT_EQ(second->SearchFlags, 0);
    EXPECT_EQ(second->control, editor);

    // The find window goes with its main window.
    QPointer<FindWindow> last = second;
    closeWindow();
    EXPECT_TRUE(last.isNull());
}

TEST_F(FindTest, FindSearchesOnFromTheLastMatchWithoutWrappingRound)
{
    FindWindow &fw = open(QStringLiteral("abc abc"), QStringLiteral("abc"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 3));
    EXPECT_EQ(fw.NextPos, 3);
    EXPECT_TRUE(fw.NextButton()->isEnabled());
    EXPECT_TRUE(fw.ReplaceButton()->isEnabled());
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(4, 7));
    // No more: a beep, the selection and the search position stay, Find Next and Replace go off.
    pressExpectingBeep(fw.NextButton());
    EXPECT_EQ(selection(), Selection(4, 7));
    EXPECT_EQ(fw.NextPos, 7);
    EXPECT_FALSE(fw.NextButton()->isEnabled());
    EXPECT_FALSE(fw.ReplaceButton()->isEnabled());
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 3));
}

TEST_F(FindTest, ReturnAndKeypadEnterSearchOnAndAnEmptyFieldLetsThemPass)
{
    FindWindow &fw = open(QStringLiteral("abc abc"), QStringLiteral("abc"));
    QTest::keyClick(fw.FindField(), Qt::Key_Return);
    EXPECT_EQ(selection(), Selection(0, 3));
    QTest::keyClick(fw.FindField(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(selection(), Selection(4, 7));
    EXPECT_FALSE(fw.FindField_KeyDown(fw.FindField(), QStringLiteral("a")));

    fw.FindField()->clear();
    EXPECT_FALSE(fw.FindField_KeyDown(fw.FindField(), QString(QChar(13))));
    QTest::keyClick(fw.FindField(), Qt::Key_Return); // a beep here would fail the test
    EXPECT_EQ(selection(), Selection(4, 7));
}

TEST_F(FindTest, OptionBoxesSetTheirFlagBitsAndShapeTheSearch)
{
    FindWindow &fw = open(QStringLiteral("x"));
    fw.CheckMatchCase()->setChecked(true);
    fw.CheckRegEx()->setChecked(true);
    EXPECT_EQ(fw.SearchFlags, 0x200004);
    fw.CheckWholeWord()->setChecked(true);
    fw.CheckWordStart()->setChecked(true);
    EXPECT_EQ(fw.SearchFlags, 0x300006);
    fw.CheckRegEx()->setChecked(false);
    EXPECT_EQ(fw.SearchFlags, 0x100006);

    const struct {
        const char *text;
        const char *needle;
        bool matchCase, wholeWord, wordStart, regex;
        Selection expected;
    } cases[] = {
        {"ABC abc", "abc", true, false, false, false, {4, 7}},
        {"ABC abc", "abc", false, false, false, false, {0, 3}},
        {"abcd abc", "abc", true, true, false, false, {5, 8}},
        {"abcd ABC", "abc", false, true, false, false, {5, 8}}, // ours, by the editor's words
        {"xabc abcd", "abc", true, false, true, false, {5, 8}},
        {"xABC Abcd", "abc", false, false, true, false, {5, 8}},
        {"ab_c abc", "abc", false, true, false, false, {5, 8}},  // "_" is a word character
        {"é-abc abc", "abc", false, true, false, false, {2, 5}}, // "-" is not
        {"éabc abc", "abc", false, false, true, false, {5, 8}},  // "é" is a word character
        {"a1 b22", "[0-9][0-9]", false, false, false, true, {4, 6}},
        {"x(a|b)y", "(a|b)", false, false, false, true, {1, 6}}, // "(" and "|" stand for themselves
        {"xABC", "a.c", false, false, false, true, {1, 4}},      // the editor folds ASCII letters
        {"xabc abc", "abc", false, true, false, true, {1, 4}},   // the word options do nothing here
    };
    for (const auto &c : cases) {
        editor->loadDocumentText(QString::fromUtf8(c.text));
        fw.FindField()->setText(QString::fromUtf8(c.needle));
        fw.CheckMatchCase()->setChecked(c.matchCase);
        fw.CheckWholeWord()->setChecked(c.wholeWord);
        fw.CheckWordStart()->setChecked(c.wordStart);
        fw.CheckRegEx()->setChecked(c.regex);
        press(fw.FindButton());
        EXPECT_EQ(selection(), c.expected) << c.text << " / " << c.needle;
    }
}

TEST_F(FindTest, WithoutMatchCaseEveryLetterFoldsAndPositionsCountCharacters)
{
    FindWindow &fw = open(QStringLiteral("héllo wörld héllo 😀 HÉLLO"), QStringLiteral("héllo"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 5));
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(12, 17));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("héllo"));
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(21, 26)) << "after an emoji of two UTF-16 units";

    fw.FindField()->setText(QStringLiteral("HÉLLO"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 5));
    fw.CheckMatchCase()->setChecked(true);
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(21, 26));
    pressExpectingBeep(fw.NextButton());
}

// Plain text with Match Case, and without it on letters of one case only, must find what the editor's own
// search with Match Case finds, word options included: the editor's words, by its classes of ASCII
// characters and by the Unicode category of the others.
TEST(EditorSearch, PlainSearchTakesTheEditorsWordsLikeItsOwnSearch)
{
    SourceEditor editor;
    QString page =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html"))));
    page = page.left(300000).toLower()
        + QStringLiteral("\na·b ½a a‿b ǆ…a €5a ٣a 中a e\u0301a a\u200ba a\u00a0a a\u2028a a\u00ada \x01a\x7fa");
    editor.loadDocumentText(page);
    const SearchText text = SearchText::of(editor);
    const auto ours = [&](const QString &needle, qint64 flags) {
        EditorSearch search(text, needle, flags);
        QList<QPair<long, long>> found;
        long from = 0;
        while (const auto r = search.next(from)) {
            found.append({r->start, r->end});
            from = search.resumeAfter(*r);
        }
        return found;
    };
    const auto editorsOwn = [&](const QString &needle, qint64 flags) {
        const QByteArray utf8 = needle.toUtf8();
        QList<QPair<long, long>> found;
        long from = 0;
        while (const auto r = editor.searchRange(utf8, int(flags), from, editor.byteLength())) {
            found.append({r->start, r->end});
            from = r->end;
        }
        return found;
    };
    for (const char *needle : {"the", "a", "<p", "rust", "’s", "-", "fn main", "…a", "\u0301a"}) {
        for (qint64 words : {qint64(0), EditorSearch::WholeWord, EditorSearch::WordStart,
                             EditorSearch::WholeWord | EditorSearch::WordStart}) {
            const QString n = QString::fromUtf8(needle);
            const auto expected = editorsOwn(n, words | EditorSearch::MatchCase);
            EXPECT_FALSE(expected.isEmpty() && words == 0) << needle;
            EXPECT_EQ(ours(n, words | EditorSearch::MatchCase), expected) << needle << " " << words;
            EXPECT_EQ(ours(n, words), expected) << needle << " " << words;
        }
    }
}

TEST_F(FindTest, ReplaceActsOnlyOnTheMatchFindSelected)
{
    FindWindow &fw = open(QStringLiteral("abc abc abc"), QStringLiteral("abc"));
    fw.ReplaceField()->setText(QStringLiteral("X"));
    // An unrelated selection: nothing replaced; Replace finds the next match instead.
    editor->setSelectionByIndex(1, 3);
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("abc abc abc"));
    EXPECT_EQ(selection(), Selection(0, 3));

    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("X abc abc"));
    EXPECT_EQ(selection(), Selection(0, 1)) << "the new text is selected";
    EXPECT_EQ(fw.NextPos, 1);
    EXPECT_FALSE(fw.ReplaceButton()->isEnabled());
    editor->undo();
    EXPECT_EQ(editor->documentText(), QStringLiteral("abc abc abc")) << "one undo step";
    editor->redo();

    // The match edited since Find: replaced no more.
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(2, 5));
    editor->replaceRange(3, 4, QStringLiteral("z"));
    editor->setSelectionByIndex(2, 5);
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("X azc abc"));
    EXPECT_EQ(selection(), Selection(6, 9));

    // The options changed since Find so that it no longer matches.
    editor->loadDocumentText(QStringLiteral("ABC abc"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 3));
    fw.CheckMatchCase()->setChecked(true);
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("ABC abc"));
    EXPECT_EQ(selection(), Selection(4, 7));
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("ABC X"));
}

TEST_F(FindTest, RegularExpressionReplaceTakesTheGroupsOfItsOwnMatch)
{
    FindWindow &fw = open(QStringLiteral("zab cb"), QStringLiteral("\\(.\\)b"));
    fw.CheckRegEx()->setChecked(true);
    fw.ReplaceField()->setText(QStringLiteral("\\1X"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(1, 3));
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("zaX cb"));
    EXPECT_EQ(selection(), Selection(1, 3));
    press(fw.NextButton());
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("zaX cX"));

    // A group the expression does not have gives nothing; an unclosed group finds nothing.
    editor->loadDocumentText(QStringLiteral("ab"));
    fw.FindField()->setText(QStringLiteral("\\(a\\)b"));
    fw.ReplaceField()->setText(QStringLiteral("[\\9\\1]"));
    press(fw.FindButton());
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("[a]"));
    fw.FindField()->setText(QStringLiteral("\\(a"));
    pressExpectingBeep(fw.FindButton());
    prompts->expect(QStringLiteral("beep"));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("[a]"));
}

// Replace All against the editor's own regular-expression replacement, match by match.
TEST_F(FindTest, ReplaceAllWritesWhatTheEditorsReplacementWrites)
{
    const auto editorsOwn = [](const QString &text, const QByteArray &pattern, const QByteArray &replacement) {
        SourceEditor e;
        e.loadDocumentText(text);
        long from = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            e.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, 0x200000UL);
            e.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), e.byteLength());
            if (e.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<unsigned long>(pattern.size()),
                                pattern.constData())
                < 0)
                break;
            const long start = e.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
            const bool empty = start == e.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
            e.SendScintilla(QsciScintillaBase::SCI_REPLACETARGETRE, static_cast<unsigned long>(replacement.size()),
                            replacement.constData());
            const long end = e.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
            if (!empty)
                from = end;
            else if (end >= e.byteLength())
                break;
            else
                from = e.positionAfter(end);
        }
        return e.documentText();
    };
    const struct {
        const char *text;
        const char *pattern;
        const char *replacement;
    } cases[] = {
        {"zab cb", "\\(.\\)b", "\\1X\\\\\\n\\q"},
        {"<p>a</p><p>b</p>\n<p>c</p>", "<p>\\([a-z]\\)</p>", "<li>\\1</li>"},
        {"é1 ü2 😀3", "\\([0-9]\\)", "[\\0\\t\\1]"},
        {"key=value\nname=Zovezur", "^\\([a-z]*\\)=\\(.*\\)$", "\\2: \\1"},
        {"a\nb\n", "^", "> "},
    };
    FindWindow &fw = open(QString());
    fw.CheckRegEx()->setChecked(true);
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        editor->loadDocumentText(text);
        fw.FindField()->setText(QString::fromUtf8(c.pattern));
        fw.ReplaceField()->setText(QString::fromUtf8(c.replacement));
        press(fw.ReplaceAllButton());
        EXPECT_EQ(editor->documentText(), editorsOwn(text, c.pattern, c.replacement)) << c.pattern;
    }
}

TEST_F(FindTest, RegularExpressionsMatchWholeCharacters)
{
    FindWindow &fw = open(QStringLiteral("aéb x😀b"), QStringLiteral(".b"));
    fw.CheckRegEx()->setChecked(true);
    EXPECT_EQ(walk(), (QList<Selection>{{1, 3}, {5, 8}})) << "é, and an emoji of two UTF-16 units";
    fw.FindField()->setText(QStringLiteral("[^a]"));
    fw.NextPos = 0;
    EXPECT_EQ(walk(), (QList<Selection>{{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}, {7, 8}}));
    // A group of whole characters goes into the replacement.
    fw.FindField()->setText(QStringLiteral("\\(.\\)b"));
    fw.ReplaceField()->setText(QStringLiteral("[\\1]"));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("a[é] x[😀]"));
    // Without Match Case, letters of any script fold.
    editor->loadDocumentText(QStringLiteral("Été été"));
    fw.FindField()->setText(QStringLiteral("é.é"));
    fw.NextPos = 0;
    EXPECT_EQ(walk(), (QList<Selection>{{0, 3}, {4, 7}}));
}

// On ASCII text, where bytes are characters, the regular expressions find what the editor's own find, in
// its syntax: random expressions over random lines, every match of a walk and its first group. Left out
// are the editor's own faults: it never tries an empty match at the end of a line, its "?" after a set or
// class repeats like "*", its "*?" and "+?" take more than they need at the end of an expression, and its
// "\<" and "\>" take the place a search starts from for the start of a line.
TEST(EditorSearch, RegularExpressionsFindWhatTheEditorsOwnFindOnAsciiText)
{
    SourceEditor editor;
    const QStringList singles = {"a", "b", "_", " ", ".", "\\.", "\\x61", "1", "(", "|"};
    const QStringList sets = {"[ab]", "[^a]", "[a-c_]", "[]a]", "\\w", "\\W", "\\d", "\\s", "\\S"};
    const QStringList texts = {"ab a_b  aab\nb1 (a|b)\r\nabc.a", "aaa bbb\n\n_a1_ ab", "a\rb\r\n(ab)(ab) x"};
    QRandomGenerator rng(6);
    const auto pick = [&rng](const QStringList &from) { return from.at(rng.bounded(int(from.size()))); };
    int compared = 0;
    for (int round = 0; round < 1500; ++round) {
        QString pattern = rng.bounded(5) == 0 ? QStringLiteral("^") : QString();
        const int atomCount = rng.bounded(1, 5);
        const int group = rng.bounded(-1, atomCount);
        for (int k = 0; k < atomCount; ++k) {
            if (k == group)
                pattern += QStringLiteral("\\(");
            const bool single = rng.bounded(2) == 0;
            pattern += single ? pick(singles) + pick({"", "", "*", "+", "?"}) : pick(sets) + pick({"", "", "*", "+"});
            if (k == group)
                pattern += QStringLiteral("\\)") + (rng.bounded(3) == 0 ? QStringLiteral("\\1") : QString());
        }
        if (rng.bounded(5) == 0)
            pattern += QLatin1Char('$');
        const QString text = pick(texts);
        editor.loadDocumentText(text);
        const QByteArray utf8 = pattern.toUtf8();
        const long length = editor.byteLength();
        const QByteArrayView bytes = editor.bytesFrom(0);
        const auto atLineEnd = [&](long p) { return p == length || bytes[p] == '\n' || bytes[p] == '\r'; };

        QList<QPair<long, long>> ours, theirs;
        QList<QByteArray> ourGroups, theirGroups;
        EditorSearch search(SearchText::of(editor), pattern, EditorSearch::RegularExpression | EditorSearch::MatchCase);
        for (long from = 0; const auto r = search.next(from);) {
            if (!(r->isEmpty() && atLineEnd(r->start))) {
                ours.append({r->start, r->end});
                ourGroups.append(*search.replacementFor(QStringLiteral("\\1")));
            }
            from = search.resumeAfter(*r);
        }
        for (long from = 0; from <= length;) {
            const auto r =
                editor.searchRange(utf8, int(EditorSearch::RegularExpression | EditorSearch::MatchCase), from, length);
            if (!r)
                break;
            if (!(r->isEmpty() && atLineEnd(r->start))) {
                theirs.append({r->start, r->end});
                theirGroups.append(editor.searchTag(1));
            }
            from = r->isEmpty() ? (r->start < length ? editor.positionAfter(r->start) : length + 1) : r->end;
        }
        const QString where = pattern + QStringLiteral(" in ")
            + QString(text)
                  .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                  .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        EXPECT_EQ(ours, theirs) << where.toStdString();
        EXPECT_EQ(ourGroups, theirGroups) << where.toStdString();
        compared += int(theirs.size());
    }
    EXPECT_GT(compared, 3000) << "the random expressions find enough to compare";
}

// A search that cannot look through the text says why and changes nothing: an expression of too many
// parts, and one the backtracking matcher gives up on (a word start on a long line of one letter).
TEST_F(FindTest, ASearchThatStopsAtItsBoundSaysSoAndReplacesNothing)
{
    const QString line = QString(160 * 1024, u'a');
    FindWindow &fw =
        open(line + QStringLiteral("\nab ab"), QStringLiteral("\\<") + QStringLiteral("a*").repeated(10) + u'b');
    fw.CheckRegEx()->setChecked(true);
    fw.ReplaceField()->setText(QStringLiteral("x"));
    editor->setSelectionByIndex(3, 3);
    // Find leaves the long line, finds what comes after it and says it passed one line over; Replace All,
    // which could not look through every line, replaces nothing and says how many it left.
    prompts->expect(QStringLiteral("message"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(line.size() + 1, line.size() + 3));
    EXPECT_EQ(prompts->pendingExpectations(), 0);
    ASSERT_FALSE(prompts->messages().isEmpty());
    EXPECT_TRUE(
        prompts->messages().last().startsWith(QStringLiteral("Before this match the search passed over 1 line")))
        << prompts->messages().last().toStdString();
    editor->setSelectionByIndex(3, 3);
    prompts->expect(QStringLiteral("message"));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(prompts->pendingExpectations(), 0);
    ASSERT_FALSE(prompts->messages().isEmpty());
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("The search was stopped on 1 line of the text")))
        << prompts->messages().last().toStdString();
    EXPECT_EQ(editor->documentText(), line + QStringLiteral("\nab ab"));
    EXPECT_EQ(selection(), Selection(3, 3));
    // Without the word start RE2 runs it, through the long line and on.
    fw.FindField()->setText(QStringLiteral("a*").repeated(10) + u'b');
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(line.size() + 1, line.size() + 3));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), line + QStringLiteral("\nx x"));

    fw.FindField()->setText(QStringLiteral("a?").repeated(200000));
    prompts->expect(QStringLiteral("message"));
    press(fw.FindButton());
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("The regular expression is too long")));
    EXPECT_EQ(prompts->pendingExpectations(), 0);
}

// A long search runs off the window's thread: the window's timers go on running and the progress prompt
// shows with Cancel. A cancelled Find leaves the selection and the search position as they were, a
// cancelled Replace All the text; a search whose text changed while it ran is dropped, its message too.
TEST_F(FindTest, ALongSearchLeavesTheWindowAnsweringAndNeitherACancelNorAnEditUnderItChangesAnything)
{
    BackgroundSearch::setProgressDelay(0);
    const auto restore =
        qScopeGuard([] { BackgroundSearch::setProgressDelay(BackgroundSearch::kDefaultProgressDelayMs); });
    // On a line of four million "a" this expression runs for seconds before it stops at its bound.
    const QString text = QString(4'000'000, u'a') + QStringLiteral("\nab");
    FindWindow &fw = open(text, QStringLiteral("\\(a*\\)\\1b"));
    fw.CheckRegEx()->setChecked(true);
    fw.ReplaceField()->setText(QStringLiteral("x"));
    editor->setSelectionByIndex(3, 3);
    // The editor draws a line of megabytes slowly (on a busy machine for longer than the search of a shorter
    // one takes): it has drawn the text before each search, and its caret does not blink meanwhile, so that
    // what the window does while a search runs is the search's own.
    const long caretPeriod = editor->SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    editor->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0UL);
    const auto blinking = qScopeGuard(
        [&] { editor->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, static_cast<unsigned long>(caretPeriod)); });
    const auto drawn = [&] {
        editor->viewport()->repaint();
        QCoreApplication::processEvents();
    };
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&beats] { ++beats; });
    heartbeat.start();
    const auto startBeats = [&] {
        drawn();
        beats = 0;
        return true;
    };
    // Cancelled once the window's timer has beaten while the search runs.
    prompts->onProgress = [&beats](const QString &) { return beats >= 3; };
    for (QPushButton *button : {fw.FindButton(), fw.ReplaceAllButton()}) {
        ASSERT_TRUE(startBeats());
        press(button);
        EXPECT_GE(beats, 3);
        EXPECT_EQ(selection(), Selection(3, 3));
        EXPECT_EQ(fw.NextPos, 0);
        EXPECT_TRUE(editor->documentText() == text);
    }
    EXPECT_EQ(prompts->progressShown, (QStringList{QStringLiteral("Searching…"), QStringLiteral("Replacing…")}));
    EXPECT_FALSE(editor->isUndoAvailable()) << "a cancelled Replace All replaced nothing";

    // The text edited while the search ran (here through the prompt, which the window lets act): its
    // answer, the stopped search's message, is dropped.
    const QString shorter = QString(2'000'000, u'a') + QStringLiteral("\nab");
    bool edited = false;
    prompts->onProgress = [&](const QString &) {
        if (!edited)
            editor->replaceRange(0, 1, QStringLiteral("b"));
        edited = true;
        return false;
    };
    for (QPushButton *button : {fw.FindButton(), fw.ReplaceAllButton()}) {
        editor->loadDocumentText(shorter);
        editor->setSelectionByIndex(3, 3);
        drawn();
        edited = false;
        press(button);
        EXPECT_TRUE(edited);
        EXPECT_TRUE(editor->documentText() == u'b' + shorter.mid(1));
        EXPECT_EQ(selection(), Selection(3, 3));
        EXPECT_EQ(fw.NextPos, 0);
    }
    EXPECT_EQ(prompts->progressShown.size(), 4);
}

TEST_F(FindTest, EmptyMatchesMoveTheSearchOnACharacter)
{
    FindWindow &fw = open(QStringLiteral("a\nb\n\nc"), QStringLiteral("^"));
    fw.CheckRegEx()->setChecked(true);
    EXPECT_EQ(walk(), (QList<Selection>{{0, 0}, {2, 2}, {4, 4}, {5, 5}})) << "each line once";
    fw.ReplaceField()->setText(QStringLiteral("> "));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("> a\n> b\n> \n> c"));
    EXPECT_EQ(editor->caretIndex(), 11) << "where it was, on the last line: before its replacement";

    editor->loadDocumentText(QStringLiteral("a\r\nb\r\n"));
    fw.FindField()->setText(QStringLiteral("$"));
    fw.NextPos = 0;
    EXPECT_EQ(walk(), (QList<Selection>{{1, 1}, {4, 4}, {6, 6}})) << "a line end, CR LF included, once";

    editor->loadDocumentText(QStringLiteral("xab"));
    fw.FindField()->setText(QStringLiteral("x*"));
    fw.NextPos = 0;
    EXPECT_EQ(walk(), (QList<Selection>{{0, 1}, {1, 1}, {2, 2}, {3, 3}})) << "an empty match at the very end too";
    fw.ReplaceField()->setText(QStringLiteral("-"));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("--a-b-"));

    // Replace on an empty match with nothing moves on too.
    editor->loadDocumentText(QStringLiteral("ab"));
    fw.FindField()->setText(QStringLiteral("^"));
    fw.ReplaceField()->clear();
    press(fw.FindButton());
    press(fw.ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("ab"));
    pressExpectingBeep(fw.NextButton());
}

TEST_F(FindTest, AnEmptySearchTextOnlyBeeps)
{
    FindWindow &fw = open(QStringLiteral("abc abc"));
    editor->setSelectionByIndex(1, 2);
    pressExpectingBeep(fw.FindButton()); // enabled from the start
    EXPECT_EQ(fw.NextPos, 0);
    EXPECT_EQ(selection(), Selection(1, 2));

    fw.FindField()->setText(QStringLiteral("abc"));
    press(fw.FindButton());
    fw.FindField()->clear();
    editor->setSelectionByIndex(1, 2);
    pressExpectingBeep(fw.NextButton());
    EXPECT_EQ(fw.NextPos, 3);
    EXPECT_EQ(selection(), Selection(1, 2));
    EXPECT_TRUE(fw.NextButton()->isEnabled());
}

TEST_F(FindTest, TheSearchPositionFollowsTheTextUnderIt)
{
    FindWindow &fw = open(QStringLiteral("éa é"), QStringLiteral("é"));
    press(fw.FindButton());
    EXPECT_EQ(fw.NextPos, 2) << "an editor position: é is two bytes";
    // Inside a character: the search starts at that character.
    fw.NextPos = 1;
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(0, 1));
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(3, 4));
    // Past the end of a text that shrank: nothing more to find.
    editor->loadDocumentText(QStringLiteral("é"));
    fw.NextPos = qint64(1) << 40;
    pressExpectingBeep(fw.NextButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("é"));
}

TEST_F(FindTest, AwkwardTextsNeitherHangNorLoseAnything)
{
    // Characters of two, three and four bytes, CR LF, and a match at the very end.
    const QString text = QStringLiteral("é€😀 x\r\nend é€😀");
    FindWindow &fw = open(text, QStringLiteral("É€😀"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 4));
    press(fw.NextButton());
    EXPECT_EQ(selection(), Selection(12, 16));
    pressExpectingBeep(fw.NextButton());
    fw.ReplaceField()->setText(QStringLiteral("[😀]"));
    press(fw.ReplaceAllButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("[😀] x\r\nend [😀]"));
    editor->undo();
    EXPECT_EQ(editor->documentText(), text);

    // Overlapping candidates: the next search starts after the match.
    editor->loadDocumentText(QStringLiteral("aaa"));
    fw.FindField()->setText(QStringLiteral("aa"));
    press(fw.FindButton());
    EXPECT_EQ(selection(), Selection(0, 2));
    pressExpectingBeep(fw.NextButton());

    // A 10 000-character search text, ours and the editor's.
    editor->loadDocumentText(QString(20000, QLatin1Char('a')));
    fw.FindField()->setText(QString(9999, QLatin1Char('a')) + QLatin1Char('b'));
    for (bool matchCase : {false, true}) {
        fw.CheckMatchCase()->setChecked(matchCase);
        pressExpectingBeep(fw.FindButton());
    }
    fw.CheckMatchCase()->setChecked(false);

    // A match inside a folded element is unfolded.
    editor->loadDocumentText(QStringLiteral("<div>\none\ntwo target\nthree\n</div>\n"));
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    editor->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, 0UL);
    ASSERT_FALSE(editor->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 2UL));
    fw.FindField()->setText(QStringLiteral("target"));
    press(fw.FindButton());
    EXPECT_EQ(editor->selectedText(), QStringLiteral("target"));
    EXPECT_TRUE(editor->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 2UL));
}

TEST_F(FindTest, OnTheOtherTabsNothingChanges)
{
    w = &openSavedWindow(QStringLiteral("<p>abc abc</p>"));
    editor = &w->sourceEditor();
    ASSERT_TRUE(w->runMenuAction(QStringLiteral("EditFind")));
    f = w->myFindWindow;
    f->FindField()->setText(QStringLiteral("abc"));
    f->ReplaceField()->setText(QStringLiteral("X"));
    press(f->FindButton());
    const Selection found = selection();
    const QString text = editor->documentText();
    for (View view : {View::Visual, View::Preview}) {
        showView(*w, view);
        for (QPushButton *b : {f->FindButton(), f->NextButton(), f->ReplaceButton(), f->ReplaceAllButton()}) {
            prompts->expect(QStringLiteral("message"));
            press(b);
            EXPECT_EQ(prompts->messages().last(),
                      QStringLiteral("Find and Replace are only available in the HTML Edit tab."));
        }
        EXPECT_EQ(editor->documentText(), text);
        EXPECT_EQ(selection(), found);
        EXPECT_EQ(f->NextPos, 6);
    }
    showView(*w, View::Source);
    press(f->ReplaceButton());
    EXPECT_EQ(editor->documentText(), QStringLiteral("<p>X abc</p>"));
}

// Replace All leaves the caret and the view where the user was: the caret in the same place of the text
// around it (at the start of the replacement when it was inside a match), the same line at the top of the
// view, though replacements above it added lines.
TEST_F(FindTest, ReplaceAllKeepsTheCaretAndTheView)
{
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("line %1 with a word\n").arg(line);
    const struct {
        const char *what;
        int caretLine;
        int caretColumn; // within "line N with a word"
        const char *replacement;
        int expectedColumn;
        int linesPerLine; // lines each line becomes
        int undoneColumn; // the caret's after Undo: on its line, as far as the line of then reaches
    } cases[] = {
        {"after a match on its line", 300, 20, "W", 17, 1, 17},
        {"before a match on its line", 300, 2, "W", 2, 1, 2},
        {"inside a match", 300, 18, "W", 16, 1, 16},
        {"replacements that add lines above", 300, 20, "two\nlines", 25, 2, 0},
    };
    FindWindow &fw = open(text, QStringLiteral("word"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        editor->loadDocumentText(text);
        editor->resize(600, 300);
        const int lineStart = int(text.indexOf(QStringLiteral("line %1 ").arg(c.caretLine)));
        editor->setSelectionByIndex(lineStart + c.caretColumn, lineStart + c.caretColumn);
        editor->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(c.caretLine - 5));
        fw.ReplaceField()->setText(QString::fromLatin1(c.replacement));
        press(fw.ReplaceAllButton());
        ASSERT_FALSE(editor->documentText().contains(QStringLiteral("word")));
        const int caretLine = c.caretLine * c.linesPerLine + c.linesPerLine - 1;
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                        editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)),
                  c.linesPerLine == 1 ? c.caretLine : caretLine);
        const QString now = editor->documentText();
        const int newLineStart = int(now.indexOf(QStringLiteral("line %1 ").arg(c.caretLine)));
        EXPECT_EQ(editor->caretIndex(), newLineStart + c.expectedColumn);
        EXPECT_EQ(editor->selectionStartIndex(), editor->selectionEndIndex()) << "nothing selected";
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), (c.caretLine - 5) * c.linesPerLine)
            << "the line that was at the top of the view is there still";
        EXPECT_EQ(editor->statusText(), QStringLiteral("Replace All: 400 matches replaced."));
        // Its Undo and Redo keep them too, rather than going to the last match they change (on the same
        // line, where the replacements add none).
        if (c.linesPerLine != 1)
            continue;
        const int caretAfter = editor->caretIndex();
        editor->undo();
        ASSERT_EQ(editor->documentText(), text);
        EXPECT_EQ(editor->caretIndex(), lineStart + c.undoneColumn) << "undone: the same line and column";
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), c.caretLine - 5) << "undone";
        editor->redo();
        EXPECT_EQ(editor->caretIndex(), caretAfter) << "made again";
        EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), (c.caretLine - 5) * c.linesPerLine)
            << "made again";
    }
}

TEST_F(FindTest, ReplaceAllColoursTheChangedTextAsAFreshColouringWould)
{
    // The first replacement opens a comment that runs to the end: every line below it, the view near the
    // start and the long text below it, changes colour.
    QString text = QStringLiteral("<html><body>\n");
    for (int line = 0; line < 20000; ++line)
        text += QStringLiteral("<p class=\"c\">line %1 word</p>\n").arg(line);
    text += QStringLiteral("</body></html>\n");
    FindWindow &fw = open(text, QStringLiteral("word"));
    fw.ReplaceField()->setText(QStringLiteral("<!--"));
    using Sci = QsciScintillaBase;
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 1500UL);
    const auto styleAt = [&](long p) {
        return editor->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p));
    };
    const long end = editor->byteLength() - 3; // in the last tag
    // The whole text coloured before the replacement, so that the colour of its end is a tag's.
    editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    const long tagStyle = styleAt(end);
    ASSERT_NE(tagStyle, 0);
    press(fw.ReplaceAllButton());
    ASSERT_TRUE(editor->documentText().contains(QStringLiteral("<!--")));
    const long length = editor->byteLength();
    // Replaced text has no colour until coloured; once coloured, the last tag is in the comment the first
    // replacement opened.
    const long opened = long(editor->documentText().indexOf(QStringLiteral("<!--"))) + 2;
    ASSERT_TRUE(waitUntil(
        [&] {
            return styleAt(length - 3) != 0 && styleAt(length - 3) != tagStyle
                && styleAt(length - 3) == styleAt(opened);
        },
        20000))
        << "coloured to the end";
    const auto styles = [&] {
        QByteArray all;
        for (long p = 0; p < length; ++p)
            all += char(styleAt(p));
        return all;
    };
    const QByteArray coloured = styles();
    editor->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    EXPECT_TRUE(coloured == styles()) << "the colours of the whole text, the view's among them";
}

TEST_F(FindTest, ReplaceAllOnTenMegabytesIsOneUndoStep)
{
    const QByteArray page = testsupport::readBytes(testsupport::corpusPath(QStringLiteral("rust-book-print.html")));
    QByteArray bytes;
    while (bytes.size() < (10 << 20))
        bytes += page;
    const QString text = QString::fromUtf8(bytes);
    FindWindow &fw = open(text, QStringLiteral("THE"));
    fw.ReplaceField()->setText(QStringLiteral("a “the”"));
    press(fw.ReplaceAllButton());
    QString expected = text;
    expected.replace(QStringLiteral("the"), QStringLiteral("a “the”"), Qt::CaseInsensitive);
    const QString replaced = editor->documentText();
    EXPECT_TRUE(replaced == expected);
    EXPECT_EQ(editor->caretIndex(), 0) << "the caret stays at the start";
    editor->undo();
    EXPECT_TRUE(editor->documentText().toUtf8() == bytes) << "one undo restores the text byte for byte";
    EXPECT_FALSE(editor->isUndoAvailable());
    EXPECT_EQ(editor->caretIndex(), 0) << "the caret stays at the start, not at the last match undone";
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 0) << "so does the view";

    // The Edit menu and the keys send Scintilla's own Undo and Redo: the whole change follows while the
    // window answers, and nothing else is taken with it.
    using Sci = QsciScintillaBase;
    editor->SendScintilla(Sci::SCI_REDO);
    EXPECT_TRUE(waitUntil([&] { return editor->documentText() == replaced; })) << "one redo makes it all again";
    EXPECT_FALSE(editor->isRedoAvailable());
    editor->SendScintilla(Sci::SCI_UNDO);
    EXPECT_TRUE(waitUntil([&] { return editor->documentText().toUtf8() == bytes; })) << "one undo takes it all";
    EXPECT_FALSE(editor->isUndoAvailable());
    // A change made before the rest of an Undo is taken ends it there: the change stays, and is undone
    // first, and the next Undo takes the rest.
    editor->SendScintilla(Sci::SCI_REDO);
    ASSERT_TRUE(waitUntil([&] { return editor->documentText() == replaced; }));
    editor->SendScintilla(Sci::SCI_UNDO);
    editor->replaceBytes(0, 0, "X");
    QCoreApplication::processEvents();
    const QString between = editor->documentText();
    EXPECT_TRUE(between.startsWith(QLatin1Char('X')) && between != QLatin1Char('X') + text
                && between != QLatin1Char('X') + replaced)
        << "part of the change undone, the new text kept";
    editor->SendScintilla(Sci::SCI_UNDO);
    EXPECT_TRUE(editor->documentText() == between.sliced(1)) << "the new text undone alone";
    editor->SendScintilla(Sci::SCI_UNDO);
    EXPECT_TRUE(waitUntil([&] { return editor->documentText().toUtf8() == bytes; }));

    fw.FindField()->setText(QStringLiteral("no such text anywhere"));
    pressExpectingBeep(fw.ReplaceAllButton());
}

TEST_F(FindTest, TheKeyboardReachesEveryControlAndFinishesTheWindow)
{
    using testsupport::focusName;
    using testsupport::pressKey;
    FindWindow &fw = open(QStringLiteral("abc abc"), QStringLiteral("abc"));
    ASSERT_TRUE(testsupport::activate(fw));
    fw.FindField()->setFocus();

    // Tab: both fields, the option boxes row by row, the buttons from left to right (a disabled one, Find
    // Next before a match, passed over); Shift+Tab goes back.
    EXPECT_EQ(testsupport::tabCycle(fw),
              (QStringList{"FindField", "ReplaceField", "CheckMatchCase", "CheckWholeWord", "CheckRegEx",
                           "CheckWordStart", "ReplaceAllButton", "FindButton", "ReplaceButton"}));
    pressKey(fw, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(fw), QStringLiteral("ReplaceButton"));

    // Return in the replace field searches on, as in the search field.
    fw.ReplaceField()->setFocus();
    testsupport::typeKeys(fw, QStringLiteral("xy"));
    EXPECT_EQ(fw.ReplaceField()->text(), QStringLiteral("xy"));
    pressKey(fw, Qt::Key_Return);
    EXPECT_EQ(selection(), Selection(0, 3));
    // Return on a focused button presses it: Replace replaces the match.
    while (focusName(fw) != QLatin1String("ReplaceButton"))
        pressKey(fw, Qt::Key_Tab);
    pressKey(fw, Qt::Key_Return);
    EXPECT_EQ(editor->documentText(), QStringLiteral("xy abc"));
    // Space ticks a focused box; Return there searches on.
    fw.CheckMatchCase()->setFocus();
    pressKey(fw, Qt::Key_Space);
    EXPECT_TRUE(fw.CheckMatchCase()->isChecked());
    pressKey(fw, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(selection(), Selection(3, 6));

    // A click on a box or a button leaves the keyboard in the field it was in.
    prompts->allow(QStringLiteral("beep"));
    fw.FindField()->setFocus();
    QTest::mouseClick(fw.CheckWholeWord(), Qt::LeftButton);
    QTest::mouseClick(fw.NextButton(), Qt::LeftButton);
    EXPECT_TRUE(fw.CheckWholeWord()->isChecked());
    EXPECT_EQ(focusName(fw), QStringLiteral("FindField"));

    // Escape closes it from any control.
    fw.CheckRegEx()->setFocus();
    QPointer<FindWindow> closing = &fw;
    pressKey(fw, Qt::Key_Escape);
    EXPECT_TRUE(w->myFindWindow.isNull());
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
}

} // namespace
