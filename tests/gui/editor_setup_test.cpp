// The source editor's set-up, checked through what Scintilla reports back.
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "source/editor_setup.h"
#include "source/font_size.h"
#include "support/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Shorthand for messages whose reply is a number. Getters without an argument need only the
// message, as both parameters default to 0; messages that fill a text buffer go through
// textReply() or property() instead.
long sci(SourceEditor &e, unsigned msg, unsigned long wParam = 0, long lParam = 0)
{
    return e.SendScintilla(msg, wParam, lParam);
}

// A Scintilla colour (red in the lowest byte) as #RRGGBB.
QString colour(long sciColour)
{
    // The bytes are picked from the low end up: 0x48372D gives red 2D, green 37 and blue 48, hence
    // "#2D3748".
    const QColor c(sciColour & 0xFF, (sciColour >> 8) & 0xFF, (sciColour >> 16) & 0xFF);
    // QColor::name() writes lower-case hex digits, while the expected values in the tables are
    // upper case and compared as plain strings.
    return c.name(QColor::HexRgb).toUpper();
}

// Scintilla writes its answer into the caller's buffer. The buffer starts zeroed, so an empty
// answer reads as an empty string. An answer has to fit 256 bytes with its terminator, since no
// length is asked for first.
QString textReply(SourceEditor &e, unsigned msg, unsigned long wParam)
{
    char buf[256] = {};
    e.SendScintilla(msg, wParam, buf);
    return QString::fromUtf8(buf);
}

// Unlike textReply(), this passes the property's name as the first argument, and the value comes
// back as text even where it is a number, such as "1". Values must fit 64 bytes.
QString property(SourceEditor &e, const char *key)
{
    char buf[64] = {};
    e.SendScintilla(Sci::SCI_GETPROPERTY, key, buf);
    return QString::fromUtf8(buf);
}

// The settings file lives under the home folder; this binary gets one of its own so that no other test
// process changes the saved size under it.
void isolateHome()
{
    // Static, so the folder outlives the single test: QTemporaryDir deletes its folder when
    // destroyed, and HOME points there until the process ends.
    static QTemporaryDir home;
    static bool done = false;
    if (!done) {
        // Has to happen before EditorSettingsFile() is asked for a path or a window is opened, or
        // the settings of the real home folder would be in play.
        qputenv("HOME", home.path().toUtf8());
        done = true;
    }
}

// Writes the settings file's text; nullptr removes the file.
void saveSizeText(const char *text)
{
    const QString path = EditorSettingsFile();
    // A fatal failure leaves only this helper, not the test that called it. It also stops here
    // before an empty path is removed or opened.
    ASSERT_FALSE(path.isEmpty());
    QFile::remove(path);
    // No file and an empty file are different cases: nullptr ends here with the file gone, while
    // "" goes on and creates a file of no bytes.
    if (!text)
        return;
    // The file is closed when f goes out of scope, so the text is on disk by the time the caller
    // runs SetupHTML5().
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Each test starts and ends without a settings file, so a size saved by one cannot reach another,
// whatever order they run in. A test that wants a saved size writes it itself and then runs the
// set-up again.
class EditorSetupTest : public testsupport::WindowTest {
protected:
    void SetUp() override
    {
        // The order matters: saveSizeText(nullptr) deletes the settings file, which must by then
        // be the one in the temporary home and not the user's own.
        isolateHome();
        saveSizeText(nullptr);
    }
    void TearDown() override
    {
        saveSizeText(nullptr);
        WindowTest::TearDown();
    }

    // Dereferences the window's pointer, so it may be called only while the control exists. The
    // test that deletes the editor asks for the pointer itself.
    SourceEditor &editor(winMain &w) { return *w.ScintillaControlMBS1(); }
};

// One style as it is expected. Colours are "#RRGGBB" text in upper case, the form that colour()
// returns.
struct StyleRow {
    int style;
    const char *fore;
    const char *back;
    bool bold;
    bool italic;
};

// Every style the set-up changes; every other style carries the default style's values.
const StyleRow changedStyles[] = {
    {32, "#2D3748", "#FFFFFF", false, false}, {0, "#2D3748", "#FFFFFF", false, false},
    {1, "#E53E3E", "#FFFFFF", true, false},   {2, "#FF0000", "#FED7D7", false, false},
    {3, "#3182CE", "#FFFFFF", false, false},  {4, "#FF0000", "#FED7D7", false, false},
    {5, "#805AD5", "#FFFFFF", false, false},  {6, "#38A169", "#FFFFFF", false, false},
    {7, "#38A169", "#FFFFFF", false, false},  {19, "#38A169", "#FFFFFF", false, false},
    {8, "#4A5568", "#FFFFFF", false, false},  {9, "#718096", "#FFFFFF", false, true},
    {10, "#D69E2E", "#FFFFFF", false, false}, {11, "#E53E3E", "#FFFFFF", false, false},
    {12, "#3182CE", "#FFFFFF", false, false}, {13, "#3182CE", "#FFFFFF", false, false},
    {17, "#805AD5", "#FFFFFF", false, false}, {41, "#2D3748", "#FFFFFF", false, false},
    {42, "#718096", "#FFFFFF", false, true},  {43, "#718096", "#FFFFFF", false, true},
    {44, "#4A5568", "#FFFFFF", false, true},  {45, "#805AD5", "#FFFFFF", false, false},
    {46, "#2D3748", "#FFFFFF", false, false}, {47, "#D53F8C", "#FFFFFF", true, false},
    {48, "#38A169", "#FFFFFF", false, false}, {49, "#38A169", "#FFFFFF", false, false},
    {50, "#4A5568", "#FFFFFF", false, false}, {51, "#FF0000", "#FFFFFF", false, false},
    {52, "#D69E2E", "#FFFFFF", false, false}, {33, "#F0F0F0", "#808080", false, false},
    {34, "#3182CE", "#FFFFFF", true, false},  {35, "#E53E3E", "#FFFFFF", true, false},
    {37, "#E2E8F0", "#FFFFFF", false, false},
};

TEST_F(EditorSetupTest, EveryStyleHasTheSchemeFontAndSavedSize)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    std::map<int, StyleRow> expected;
    for (const StyleRow &row : changedStyles)
        expected[row.style] = row;

    // Scintilla's clear-all gives the call-tip style (38) colours of its own.
    const int callTip = 38;
    // Walks the whole range and not just the table, so a style that the set-up changes by accident
    // is found too.
    for (int style = 0; style < 128; ++style) {
        if (style == callTip)
            continue;
        const auto it = expected.find(style);
        // A style missing from the table is held to the default look: style 60, for instance, must
        // be #2D3748 on #FFFFFF, neither bold nor italic.
        const StyleRow row = it != expected.end() ? it->second : StyleRow{style, "#2D3748", "#FFFFFF", false, false};
        SCOPED_TRACE(style);
        EXPECT_EQ(colour(sci(e, Sci::SCI_STYLEGETFORE, style)), QString::fromLatin1(row.fore));
        EXPECT_EQ(colour(sci(e, Sci::SCI_STYLEGETBACK, style)), QString::fromLatin1(row.back));
        EXPECT_EQ(sci(e, Sci::SCI_STYLEGETBOLD, style) != 0, row.bold);
        EXPECT_EQ(sci(e, Sci::SCI_STYLEGETITALIC, style) != 0, row.italic);
        EXPECT_EQ(textReply(e, Sci::SCI_STYLEGETFONT, style), QStringLiteral("Consolas"));
        // Style 33 is the line numbers, which are one point smaller than the text: 11 beside 12.
        EXPECT_EQ(sci(e, Sci::SCI_STYLEGETSIZE, style), style == 33 ? 11 : 12) << "no settings file: 12 points";
    }
}

TEST_F(EditorSetupTest, SavedFontSizeSetsEveryStyleAndTheLineNumbersOneLess)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    // The ends of the accepted range, 8 and 72, are kept, while 7 and 73 just outside it fall back
    // to 12, as do empty text, a word and a missing file. Blanks around the number are ignored.
    // The final "8" shows that a valid size takes hold again after the fallbacks.
    const struct {
        const char *saved;
        long size;
    } cases[] = {
        {"20", 20}, {" 14 \n", 14}, {"8", 8},    {"72", 72},    {"7", 12},
        {"73", 12}, {"", 12},       {"abc", 12}, {nullptr, 12}, {"8", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "(no file)");
        // Saved first and set up afterwards: the window opened without a file, so the new size
        // arrives only because SetupHTML5() reads the file on each run.
        saveSizeText(c.saved);
        SetupHTML5(w);
        for (int style : {0, 1, 9, 32, 34, 37, 47, 100})
            EXPECT_EQ(sci(e, Sci::SCI_STYLEGETSIZE, style), c.size) << style;
        // The line numbers follow the size in use, not the text in the file: "20" gives 19, "8"
        // gives 7, and "73" gives 11 because the size fell back to 12. The smaller size is not
        // held to the lower limit of 8.
        EXPECT_EQ(sci(e, Sci::SCI_STYLEGETSIZE, Sci::STYLE_LINENUMBER), c.size - 1);
    }
}

TEST_F(EditorSetupTest, LexerPropertiesMarginsMarkersAndCaret)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);

    EXPECT_EQ(textReply(e, Sci::SCI_GETLEXERLANGUAGE, 0), QStringLiteral("hypertext"));
    EXPECT_EQ(e.statusText(), QStringLiteral("HTML5 lexer initialized successfully"));
    // No QsciLexer object is attached. The language and the styles are set in Scintilla directly,
    // which is why this test reads them back by message.
    EXPECT_EQ(e.lexer(), nullptr);
    EXPECT_TRUE(sci(e, Sci::SCI_GETCODEPAGE) == Sci::SC_CP_UTF8);

    const std::pair<const char *, const char *> properties[] = {
        {"fold", "1"},
        {"fold.html", "1"},
        {"fold.html.preprocessor", "1"},
        {"fold.hypertext.comment", "1"},
        {"fold.hypertext.heredoc", "1"},
        {"lexer.html.tags.case.sensitive", "0"},
        {"lexer.html.allow.scripts", "1"},
        {"html.tags.case.sensitive", "0"},
        {"asp.default.language", "1"},
    };
    for (const auto &[key, value] : properties)
        EXPECT_EQ(property(e, key), QString::fromLatin1(value)) << key;

    // A mask has one bit for each marker number. 0x01FFFFFF lets markers 0 to 24 into margin 1 and
    // 0xFE000000 lets 25 to 31 into margin 2. The two share no bit and cover all 32, so a marker
    // shows in exactly one of them.
    const struct {
        int margin;
        int type;
        int width;
        quint32 mask;
        bool sensitive;
    } margins[] = {
        {0, Sci::SC_MARGIN_NUMBER, 62, 0, false},
        {1, Sci::SC_MARGIN_SYMBOL, 25, 0x01FFFFFF, true},
        {2, Sci::SC_MARGIN_SYMBOL, 25, 0xFE000000, true},
    };
    for (const auto &m : margins) {
        SCOPED_TRACE(m.margin);
        EXPECT_EQ(sci(e, Sci::SCI_GETMARGINTYPEN, m.margin), m.type);
        EXPECT_EQ(sci(e, Sci::SCI_GETMARGINWIDTHN, m.margin), m.width);
        // The folding margin's mask has its top bit set and can come back as a negative number.
        // Cutting both sides to 32 unsigned bits compares the bits alone.
        EXPECT_EQ(static_cast<quint32>(sci(e, Sci::SCI_GETMARGINMASKN, m.margin)), m.mask);
        EXPECT_EQ(sci(e, Sci::SCI_GETMARGINSENSITIVEN, m.margin) != 0, m.sensitive);
    }

    // Marker symbols: arrows on fold headers, nothing elsewhere; a bookmark and a circle.
    const std::pair<int, int> markers[] = {
        {31, Sci::SC_MARK_ARROWDOWN}, {30, Sci::SC_MARK_ARROW},   {29, Sci::SC_MARK_EMPTY},
        {28, Sci::SC_MARK_EMPTY},     {25, Sci::SC_MARK_ARROW},   {26, Sci::SC_MARK_ARROWDOWN},
        {27, Sci::SC_MARK_EMPTY},     {0, Sci::SC_MARK_BOOKMARK}, {1, Sci::SC_MARK_CIRCLE},
    };
    // Markers 25 to 31 are the numbers Scintilla reserves for folding, so the masks above put them
    // in margin 2. Markers 0 and 1 fall into margin 1.
    for (const auto &[marker, symbol] : markers)
        EXPECT_EQ(sci(e, Sci::SCI_MARKERSYMBOLDEFINED, marker), symbol) << marker;

    const struct {
        int indicator;
        const char *fore;
    } indicators[] = {{0, "#E53E3E"}, {1, "#D69E2E"}};
    for (const auto &i : indicators) {
        SCOPED_TRACE(i.indicator);
        EXPECT_EQ(sci(e, Sci::SCI_INDICGETSTYLE, i.indicator), Sci::INDIC_SQUIGGLE);
        EXPECT_EQ(colour(sci(e, Sci::SCI_INDICGETFORE, i.indicator)), QString::fromLatin1(i.fore));
        // Scintilla answers with a number for a flag, so anything but 0 counts as drawn under the
        // text.
        EXPECT_NE(sci(e, Sci::SCI_INDICGETUNDER, i.indicator), 0);
        EXPECT_EQ(sci(e, Sci::SCI_INDICGETALPHA, i.indicator), 128);
    }

    const struct {
        const char *what;
        unsigned msg;
        long value;
    } settings[] = {
        {"caret width", Sci::SCI_GETCARETWIDTH, 2},
        {"indentation guides", Sci::SCI_GETINDENTATIONGUIDES, Sci::SC_IV_REAL},
        {"caret line visible", Sci::SCI_GETCARETLINEVISIBLE, 1},
        {"autocompletion ignores case", Sci::SCI_AUTOCGETIGNORECASE, 1},
        {"autocompletion hides itself", Sci::SCI_AUTOCGETAUTOHIDE, 1},
        {"autocompletion rows", Sci::SCI_AUTOCGETMAXHEIGHT, 10},
        {"autocompletion width", Sci::SCI_AUTOCGETMAXWIDTH, 300},
        // The editor colours what the view does not show itself, as far as an edit matters.
        {"no styling of Scintilla's own in idle time", Sci::SCI_GETIDLESTYLING, Sci::SC_IDLESTYLING_NONE},
        // Nothing is folded away: Scintilla leaves out its handling of fold changes.
        {"folding on clicks", Sci::SCI_GETAUTOMATICFOLD, Sci::SC_AUTOMATICFOLD_SHOW | Sci::SC_AUTOMATICFOLD_CLICK},
    };
    for (const auto &s : settings)
        EXPECT_EQ(sci(e, s.msg), s.value) << s.what;
    // The editor reports the behaviour it offers, with the change flag, while Scintilla itself was
    // told only show and click. The two values differ on purpose:
    // FoldsFollowAnEditAsScintillaWouldHaveThem uses this one to switch Scintilla's own handling
    // on.
    EXPECT_EQ(e.automaticFold(),
              Sci::SC_AUTOMATICFOLD_SHOW | Sci::SC_AUTOMATICFOLD_CLICK | Sci::SC_AUTOMATICFOLD_CHANGE);
    EXPECT_EQ(colour(sci(e, Sci::SCI_GETCARETFORE)), QStringLiteral("#2D3748"));
    EXPECT_EQ(colour(sci(e, Sci::SCI_GETCARETLINEBACK)), QStringLiteral("#F7FAFC"));
    EXPECT_FALSE(e.isListActive()) << "nothing opens the autocompletion list";
}

TEST_F(EditorSetupTest, KeywordSetsDecideHowTheLexerStylesWords)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    const QString text = QStringLiteral("<!-- note -->\n"
                                        "<div class=\"a\" bogus='b' id=c>&amp; 12</div>\n"
                                        "<DIV>caps</DIV><foo>unknown</foo><br/>\n"
                                        "<script>\n"
                                        "var myVar = Promise; // line\n"
                                        "/* block */ /** doc */ let r = /ab+c/; x = 'one' + \"two\" + 3.5;\n"
                                        "function f() {}\n"
                                        "var s = \"open\n"
                                        "</script>\n"
                                        "<script language=\"vbscript\">\n"
                                        "color = zzz\n"
                                        "</script>\n");
    e.loadDocumentText(text);
    // Styles from the start to the end of the text at once (-1 stands for the end). Without it the
    // styles and fold levels read below could be those of text not styled yet.
    sci(e, Sci::SCI_COLOURISE, 0, -1);

    // Each row names a piece of the text and the style of its first character. The "=" row takes
    // occurrence 3, the fourth one: three belong to the attributes class, bogus and id, and the
    // next is the operator after myVar.
    const struct {
        const char *what;
        int occurrence; // 0: the first
        int style;
    } cases[] = {
        {"<!--", 0, 9},
        {"div", 0, 1},
        {"class", 0, 3},
        {"\"a\"", 0, 6},
        {"bogus", 0, 4},
        {"'b'", 0, 7},
        {"c>", 0, 19},
        {"&amp;", 0, 10},
        {"DIV", 0, 1},
        {"foo", 0, 2},
        {"/>", 0, 11},
        {"var", 0, 47},
        {"myVar", 0, 46},
        {"Promise", 0, 47},
        {"// line", 0, 43},
        {"/* block", 0, 42},
        {"/** doc", 0, 44},
        {"let", 0, 47},
        {"/ab+c/", 0, 52},
        {"'one'", 0, 49},
        {"\"two\"", 0, 48},
        {"3.5", 0, 45},
        {"function", 0, 47},
        {"\"open", 0, 48},
        {"=", 3, 50},
        // Keyword set 2 is the lexer's VBScript set: its words are keywords there.
        {"color", 0, 74},
        {"zzz", 0, 76},
        // A string still open at the end of its line: the line end takes the open-string style.
        {"n\n</script>", 0, 48},
        {"\n</script>", 0, 51},
    };
    for (const auto &c : cases) {
        int index = -1;
        // Starting from -1 makes the first search begin at index 0, and each further pass begins
        // one past the last match.
        for (int n = 0; n <= c.occurrence; ++n)
            index = text.indexOf(QString::fromLatin1(c.what), index + 1);
        ASSERT_GE(index, 0) << c.what;
        // The lexer's styles are stored by byte position, so the index in the QString is converted
        // first.
        EXPECT_EQ(sci(e, Sci::SCI_GETSTYLEAT, e.positionFromIndex(index)), c.style) << c.what;
    }

    // The element structure folds: the script block and the element on several lines are fold headers.
    const int scriptLine = 3;
    EXPECT_TRUE(sci(e, Sci::SCI_GETFOLDLEVEL, scriptLine) & Sci::SC_FOLDLEVELHEADERFLAG);
    EXPECT_FALSE(sci(e, Sci::SCI_GETFOLDLEVEL, 0) & Sci::SC_FOLDLEVELHEADERFLAG);
}

TEST_F(EditorSetupTest, WordListsGoToTheAutocompletionWordsOnEveryRun)
{
    // The expected number of words and characters of each list, checked before the window's words
    // are compared. A word lost or added by an edit of a list shows here.
    const struct {
        const char *list;
        int words;
        int chars;
    } lists[] = {{htmlWordList(), 345, 2898}, {javaScriptWordList(), 67, 448}, {cssWordList(), 28, 210}};
    QStringList all;
    for (const auto &l : lists) {
        const QString text = QString::fromLatin1(l.list);
        EXPECT_EQ(text.size(), l.chars);
        // Each list ends in one blank, which would give an empty last word when split;
        // SkipEmptyParts drops it. With no leading or double blanks the blanks are plain
        // separators.
        EXPECT_TRUE(text.endsWith(QLatin1Char(' ')) && !text.startsWith(QLatin1Char(' ')));
        EXPECT_FALSE(text.contains(QStringLiteral("  ")));
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_EQ(words.size(), l.words);
        all += words;
    }

    winMain &w = openWindow();
    // Fatal on purpose: the checks below index into the list, which must therefore have its full
    // 345 + 67 + 28 = 440 words.
    ASSERT_EQ(w.AutoCompleteWords, all) << "the opening's run appends the HTML, JavaScript and CSS words";
    EXPECT_EQ(w.AutoCompleteWords.first(), QStringLiteral("a"));
    // Indexes 344 and 345 are the seam between two lists: the last of the 345 HTML words and the
    // first JavaScript word.
    EXPECT_EQ(w.AutoCompleteWords.at(344), QStringLiteral("system"));
    EXPECT_EQ(w.AutoCompleteWords.at(345), QStringLiteral("abstract"));
    EXPECT_EQ(w.AutoCompleteWords.last(), QStringLiteral("link"));
    // Words found in two of the lists stay in twice; appending removes no duplicates.
    for (const char *word : {"title", "class", "width", "html"})
        EXPECT_EQ(w.AutoCompleteWords.count(QString::fromLatin1(word)), 2) << word;
    // The count respects case, so "Boolean" and "boolean" are two words. Words with a sign in
    // them, such as "!doctype" and "z-index", stay in one piece.
    for (const char *word : {"Boolean", "boolean", "!doctype", "@media", "z-index"})
        EXPECT_EQ(w.AutoCompleteWords.count(QString::fromLatin1(word)), 1) << word;
    // 440 words but 423 different ones: 17 entries repeat a word that is already there.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 423);

    SetupHTML5(w);
    EXPECT_EQ(w.AutoCompleteWords, all + all) << "a second run appends the same words again";

    AddWordsForAutoComplete(w, QStringLiteral("single"));
    EXPECT_EQ(w.AutoCompleteWords.last(), QStringLiteral("single"));
    const qsizetype before = w.AutoCompleteWords.size();
    // An empty text has no words, so the list must not gain an empty entry.
    AddWordsForAutoComplete(w, QString());
    EXPECT_EQ(w.AutoCompleteWords.size(), before);
}

TEST_F(EditorSetupTest, RunningAgainKeepsTextSelectionAndEverySetting)
{
    winMain &w = openWindow();
    SourceEditor &e = editor(w);
    const QString text = QStringLiteral("<p>café 😀</p>\n<div>\n  <b>x</b>\n</div>\n").repeated(100);
    e.loadDocumentText(text);
    e.setSelectionByIndex(5, 10);
    sci(e, Sci::SCI_SETFIRSTVISIBLELINE, 20);

    // Asks the editor anew on each call and returns plain text, so two states can be compared as a
    // whole and a mismatch shows the entry that differs. The call-tip style is included here,
    // since only equality between runs matters.
    auto snapshot = [&] {
        QStringList s;
        for (int style = 0; style < 128; ++style)
            s << QStringLiteral("%1:%2/%3/%4/%5/%6/%7")
                     .arg(style)
                     .arg(sci(e, Sci::SCI_STYLEGETFORE, style))
                     .arg(sci(e, Sci::SCI_STYLEGETBACK, style))
                     .arg(sci(e, Sci::SCI_STYLEGETBOLD, style))
                     .arg(sci(e, Sci::SCI_STYLEGETITALIC, style))
                     .arg(sci(e, Sci::SCI_STYLEGETSIZE, style))
                     .arg(textReply(e, Sci::SCI_STYLEGETFONT, style));
        for (int m = 0; m < 5; ++m)
            s << QStringLiteral("margin%1:%2/%3/%4/%5")
                     .arg(m)
                     .arg(sci(e, Sci::SCI_GETMARGINTYPEN, m))
                     .arg(sci(e, Sci::SCI_GETMARGINWIDTHN, m))
                     .arg(sci(e, Sci::SCI_GETMARGINMASKN, m))
                     .arg(sci(e, Sci::SCI_GETMARGINSENSITIVEN, m));
        for (int marker = 0; marker < 32; ++marker)
            s << QStringLiteral("marker%1:%2").arg(marker).arg(sci(e, Sci::SCI_MARKERSYMBOLDEFINED, marker));
        return s;
    };
    const QStringList first = snapshot();

    SetupHTML5(w);
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(e.documentText(), text);
    EXPECT_EQ(e.selectionStartIndex(), 5);
    EXPECT_EQ(e.selectionEndIndex(), 10);
    EXPECT_EQ(sci(e, Sci::SCI_GETFIRSTVISIBLELINE), 20);
    EXPECT_FALSE(e.isUndoAvailable()) << "the set-up makes no edit";

    // A font size changed in between is undone by the next run; the margins keep their widths.
    e.SendScintilla(Sci::SCI_STYLESETSIZE, 1, 30);
    // Margin 0 goes from 62 pixels to 5. The snapshot matches again only if the next run sets the
    // width back, just as it does with the size of style 1.
    sci(e, Sci::SCI_SETMARGINWIDTHN, 0, 5);
    SetupHTML5(w);
    EXPECT_EQ(snapshot(), first);

    // Disabling and enabling the editor brings back the scheme's text and paper colours.
    e.setEnabled(false);
    e.setEnabled(true);
    EXPECT_EQ(snapshot(), first);
}

TEST_F(EditorSetupTest, WithoutTheEditorTheRunFailsBeforeAnyStep)
{
    winMain &w = openWindow();
    // A copy taken before the run, because the list in the window is the one SetupHTML5() would
    // append to.
    const QStringList words = w.AutoCompleteWords;
    delete w.ScintillaControlMBS1();
    // The window's accessor must answer null after the delete and not a dangling pointer;
    // SetupHTML5() could not notice the missing editor otherwise.
    ASSERT_EQ(w.ScintillaControlMBS1(), nullptr);
    EXPECT_THROW(SetupHTML5(w), AppError);
    EXPECT_EQ(w.AutoCompleteWords, words) << "nothing is appended when the first step fails";
}

// ---- what the settings look like on screen ----

class EditorPaintTest : public EditorSetupTest {
protected:
    // Opens the window with text in the editor, sized to show it.
    SourceEditor &openWith(const QString &text)
    {
        winMain &w = openWindow();
        SourceEditor &e = editor(w);
        e.loadDocumentText(text);
        // Everything is styled before the first picture is taken, so colours and fold arrows do
        // not depend on how far the view has got.
        sci(e, Sci::SCI_COLOURISE, 0, -1);
        return e;
    }

    static QImage paint(SourceEditor &e)
    {
        // Only the viewport is pictured, so x = 0 is the left edge of margin 0 and the coordinates
        // are those that click() uses. The fixed pixel format lets colours be compared exactly.
        return e.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static int lineMiddleY(SourceEditor &e, int line)
    {
        // The position goes into the last argument of the next message, and the y that comes back
        // is the top of the line in the viewport. Half a line height is added to reach the middle.
        const long pos = sci(e, Sci::SCI_POSITIONFROMLINE, line);
        return static_cast<int>(sci(e, Sci::SCI_POINTYFROMPOSITION, 0, pos) + sci(e, Sci::SCI_TEXTHEIGHT, line) / 2);
    }

    // How many pixels of colour rgb lie in the rectangle.
    static int count(const QImage &img, const QRect &r, QRgb rgb)
    {
        int n = 0;
        // Clipped first, as QImage::pixel() must not be asked for a point outside the image.
        // QRect's bottom() and right() are the last row and column inside it, hence the <= in the
        // loops.
        const QRect clipped = r.intersected(img.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            for (int x = clipped.left(); x <= clipped.right(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    }

    static void click(SourceEditor &e, QPoint at)
    {
        // Mouse events go to the viewport, the child widget that receives them in a Qt scroll
        // area, while key presses in the tests below go to the editor itself. The release follows
        // at the same point, so no drag is left open.
        QWidget *vp = e.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    }
};

TEST_F(EditorPaintTest, SelectionIsBlackOnCyanAndTheCaretLineIsTinted)
{
    SourceEditor &e = openWith(QStringLiteral("<b>bold tag</b>\n<!-- a comment -->\nplain\nplain\n"));
    const int y0 = lineMiddleY(e, 0);
    const int y2 = lineMiddleY(e, 2);
    // The text begins after the three margins of 62, 25 and 25 pixels, at x = 112.
    const int textLeft = 62 + 25 + 25;
    const QRect line0(textLeft, y0 - 3, 150, 7);

    QImage before = paint(e);
    EXPECT_GT(count(before, line0, 0xE53E3E), 0) << "the tag shows in its red";

    e.setSelectionByIndex(0, 36);                  // the first two lines
    sci(e, Sci::SCI_SETCARETLINEVISIBLEALWAYS, 1); // the offscreen window may not hold the focus
    const QImage selected = paint(e);
    EXPECT_GT(count(selected, line0, 0x00FFFF), 100);
    EXPECT_EQ(count(selected, line0, 0xE53E3E), 0) << "selected text loses its style colour";
    // 0xFFFF00 is cyan with its red and blue bytes swapped, which is what a colour given to
    // Scintilla in the wrong byte order would show.
    EXPECT_EQ(count(selected, line0, 0xFFFF00), 0);

    e.setSelectionByIndex(40, 40); // caret on line 2
    const QImage caretLine = paint(e);
    // A strip one pixel high that starts 100 pixels into the text area, to the right of the short
    // word, so letters do not hide the tint. The same strip one line lower must show none of it.
    EXPECT_GT(count(caretLine, QRect(textLeft + 100, y2, 200, 1), 0xF7FAFC), 150);
    EXPECT_EQ(count(caretLine, QRect(textLeft + 100, lineMiddleY(e, 3), 200, 1), 0xF7FAFC), 0);
    EXPECT_EQ(count(caretLine, line0, 0x00FFFF), 0);

    // Margins 0 and 1 show the line-number background; the folding margin does not.
    EXPECT_GT(count(caretLine, QRect(2, y2, 20, 1), 0x808080), 15);
    // Margin 1 covers x from 62 to 86 and is empty here, so all 20 pixels must match. In margin 0
    // the digits may take some, hence only more than 15. Margin 2 begins at 87, and its strip must
    // hold none.
    EXPECT_EQ(count(caretLine, QRect(64, y2, 20, 1), 0x808080), 20);
    EXPECT_EQ(count(caretLine, QRect(89, y2, 20, 1), 0x808080), 0);
}

TEST_F(EditorPaintTest, FoldArrowsShowOnHeadersAndClicksInTheMargins)
{
    const QString text = QStringLiteral("<div>\n  <ul>\n    <li>a</li>\n  </ul>\n</div>\n<p>x</p>\n");
    SourceEditor &e = openWith(text);
    // Only the left edge and the width are used; marginRow() supplies the top and height for the
    // line it is given.
    const QRect foldMargin(62 + 25, 0, 25, 0);
    auto marginRow = [&](int line) {
        const int y = lineMiddleY(e, line);
        const int h = static_cast<int>(sci(e, Sci::SCI_TEXTHEIGHT, line));
        return QRect(foldMargin.left(), y - h / 2, foldMargin.width(), h);
    };
    QImage img = paint(e);
    for (int header : {0, 1}) {
        EXPECT_GT(count(img, marginRow(header), 0x4A5568), 3) << "an arrow on fold header " << header;
    }
    for (int other : {2, 3, 4, 5})
        EXPECT_EQ(count(img, marginRow(other), 0x4A5568), 0) << "nothing on line " << other;

    // A click in the symbol margin does nothing; one in the folding margin folds the element.
    e.setSelectionByIndex(2, 2);
    // x = 74 is the middle of margin 1. That margin is sensitive to clicks, so the unchanged
    // selection shows that a click there has no effect.
    click(e, QPoint(62 + 12, lineMiddleY(e, 1)));
    EXPECT_EQ(e.selectionStartIndex(), 2);
    EXPECT_EQ(e.selectionEndIndex(), 2);

    click(e, QPoint(62 + 25 + 12, lineMiddleY(e, 1)));
    EXPECT_EQ(sci(e, Sci::SCI_GETFOLDEXPANDED, 1), 0);
    EXPECT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, 2), 0);
    EXPECT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, 4), 1);
    EXPECT_EQ(e.documentText(), text) << "folding hides lines, it changes no text";

    // The same click opens the fold again, as it toggles the header.
    click(e, QPoint(62 + 25 + 12, lineMiddleY(e, 1)));
    EXPECT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, 2), 1);

    // A click on a line number selects that line.
    click(e, QPoint(20, lineMiddleY(e, 5)));
    EXPECT_EQ(e.selectedText(), QStringLiteral("<p>x</p>\n"));
}

TEST_F(EditorPaintTest, AnEditThatUndoesAFoldedHeaderShowsItsLines)
{
    // Folded by a click, then the header's tag is edited away (by a replace, and by typing over it): the
    // lines it hid show again, however the styling reaches them.
    const QString text = QStringLiteral("<div>\n  <ul>\n    <li>a</li>\n  </ul>\n</div>\n<p>x</p>\n");
    SourceEditor &e = openWith(text);
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "replaced");
        // Each pass starts from fresh text with its folds open. A click toggles, so a fold left
        // closed would be opened by it and the ASSERT below would stop the test.
        e.loadDocumentText(text);
        sci(e, Sci::SCI_COLOURISE, 0, -1);
        paint(e);
        click(e, QPoint(62 + 25 + 12, lineMiddleY(e, 1)));
        ASSERT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, 2), 0);
        const int tag = int(text.indexOf(QStringLiteral("<ul>")));
        if (typed) {
            e.setSelectionByIndex(tag, tag + 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&e, &press);
        } else {
            e.replaceRange(tag, tag + 4, QStringLiteral("ul"));
        }
        // Painting first lets the editor react as it does on screen; the message after it styles
        // whatever is left, so the fold levels read next are final.
        paint(e);
        sci(e, Sci::SCI_COLOURISE, 0, -1);
        EXPECT_EQ(sci(e, Sci::SCI_GETFOLDLEVEL, 1) & Sci::SC_FOLDLEVELHEADERFLAG, 0) << "line 1 is no fold header now";
        for (int line = 2; line <= 3; ++line)
            EXPECT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, line), 1) << "line " << line;
        EXPECT_EQ(sci(e, Sci::SCI_GETALLLINESVISIBLE), 1);
    }
}

// With a fold closed, an edit that changes fold levels leaves shown the same lines, and open the same
// headers, as Scintilla's own handling of fold changes (which the editor leaves out for its cost): the
// fold stays closed where its block is whole, a shown line taken into a closed block opens it, and so
// does a header that is one no longer.
TEST_F(EditorPaintTest, FoldsFollowAnEditAsScintillaWouldHaveThem)
{
    const QString text =
        QStringLiteral("<div>\n  <ul>\n    <li>a</li>\n    <li>b</li>\n  </ul>\n  <p>c</p>\n</div>\n<p>d</p>\n");
    const struct {
        const char *what;
        const char *from; // the first occurrence replaced
        const char *to;
        bool typed;             // a Delete at its start in place of a replace (from is one character then)
        std::vector<int> shown; // lines 0 to 7 after it: 1 shown
    } cases[] = {
        {"levels of every line after it", "<", "", true, {1, 1, 0, 0, 0, 1, 1, 1}},
        {"a shown line taken into the block", "  </ul>\n", "", false, {1, 1, 1, 1, 1, 1, 1}},
        {"the header's tag undone", "<ul>", "ul>", false, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    SourceEditor &e = openWith(text);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Index 0 holds what the editor's own handling gives and index 1 what Scintilla's gives,
        // with the bool of the loop as the index.
        std::vector<int> shown[2], expanded[2];
        for (const bool scintilla : {false, true}) {
            e.loadDocumentText(text);
            sci(e, Sci::SCI_COLOURISE, 0, -1);
            paint(e);
            sci(e, Sci::SCI_FOLDLINE, 1, Sci::SC_FOLDACTION_CONTRACT);
            ASSERT_EQ(sci(e, Sci::SCI_GETLINEVISIBLE, 2), 0);
            // automaticFold() includes the change flag, so this pass hands fold changes to
            // Scintilla. The other pass leaves the flag off and relies on the editor.
            if (scintilla)
                sci(e, Sci::SCI_SETAUTOMATICFOLD, e.automaticFold());
            const int at = int(text.indexOf(QString::fromUtf8(c.from)));
            if (c.typed) {
                // With nothing selected, Delete removes the one character after the caret, which
                // is why a typed case must have a single character to remove.
                e.setSelectionByIndex(at, at);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(&e, &press);
            } else {
                // qstrlen() counts bytes while the range is in characters. The two agree because
                // the texts replaced here are plain ASCII.
                e.replaceRange(at, at + int(qstrlen(c.from)), QString::fromUtf8(c.to));
            }
            paint(e);
            sci(e, Sci::SCI_COLOURISE, 0, -1);
            // Stops before the empty line after the final line end, so 8 lines give 8 entries,
            // matching the lists in the table.
            for (long line = 0; line < sci(e, Sci::SCI_GETLINECOUNT) - 1; ++line) {
                shown[scintilla].push_back(int(sci(e, Sci::SCI_GETLINEVISIBLE, line)));
                expanded[scintilla].push_back(int(sci(e, Sci::SCI_GETFOLDEXPANDED, line)));
            }
            // The same editor serves all cases, so the change flag is taken off again; otherwise
            // the next case's first pass would run with Scintilla's handling too.
            sci(e, Sci::SCI_SETAUTOMATICFOLD, e.automaticFold() & ~Sci::SC_AUTOMATICFOLD_CHANGE);
        }
        // The table fixes the visible lines in absolute terms, so both ways being wrong alike
        // would still fail. Which headers are open is only compared between the two.
        EXPECT_EQ(shown[0], c.shown);
        EXPECT_EQ(shown[0], shown[1]) << "the lines Scintilla would show";
        EXPECT_EQ(expanded[0], expanded[1]) << "the headers Scintilla would open";
    }
}

} // namespace
