// The editor font size: the settings file, the sizes asked and applied to every style, the line number
// margin, and the size kept across a restart.

#include "dialogs/input/input_dialog.h"
#include "platform/source_editor.h"
#include "source/font_size.h"
#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using testsupport::WindowTest;

// Each test has its own configuration folder, so no other test (or test process) sees its settings file.
class FontSizeTest : public WindowTest {
protected:
    // HOME must point at the temporary folder before a test opens a window or touches the settings
    // file, because the file's path is taken from it. The old value is kept so that TearDown can
    // put it back.
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        // The base class closes down first, while HOME still names the temporary folder, so a
        // settings access during that work cannot reach the user's real folder.
        WindowTest::TearDown();
        qputenv("HOME", oldHome);
    }

    QString settingsFolder() const { return QFileInfo(EditorSettingsFile()).absolutePath(); }
    // Opening with WriteOnly alone empties the file first, so no bytes of an earlier case stay
    // behind a shorter one. The QFile destructor closes the file on return, which puts the bytes
    // on disk before the next read. The method returns void because ASSERT_TRUE needs that; a
    // failed assertion leaves only this helper, not the test that called it.
    void writeSettings(const QByteArray &bytes) const
    {
        QFile f(EditorSettingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray settingsBytes() const
    {
        QFile f(EditorSettingsFile());
        // The marker keeps a file that cannot be opened apart from an empty one, for which readAll
        // gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Asks the Scintilla control itself, so the tests see the size in force for that style and not
    // a value the program remembers.
    static long styleSize(SourceEditor *e, int style)
    {
        return e->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, style);
    }
    static QString styleFont(SourceEditor *e, int style)
    {
        // The message takes no buffer length, so the font name and its closing zero must fit in
        // these 128 bytes.
        char name[128] = {};
        e->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name);
        return QString::fromUtf8(name);
    }
    // Runs Editor > Font Size with the input dialog answering `answer` (nothing: cancelled); returns the
    // dialog's request.
    InputRequest chooseFontSize(winMain &w, const std::optional<QString> &answer)
    {
        // The answer has to be queued before the menu action runs, since the dialog is opened and
        // answered inside that call.
        if (answer)
            prompts->expectDialog<InputRequest>({.text = *answer});
        else
            prompts->expectDialogCancelled<InputRequest>();
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("EditorFontSize")));
        const QList<InputRequest> requests = prompts->dialogRequests<InputRequest>();
        // The prompts keep the requests of earlier calls in the same test, so the last one belongs
        // to this call. An empty request comes back when no dialog was opened, and the caller's
        // comparisons then fail instead of reading past an empty list.
        return requests.isEmpty() ? InputRequest() : requests.last();
    }

    // The folder is deleted with the fixture object, which happens after TearDown, so it outlives
    // the window.
    QTemporaryDir home;
    QByteArray oldHome;
};

// The default passed for the table is 12, and no accepted row holds 12, so a 12 in the expected
// column can only mean that the content was refused.
TEST_F(FontSizeTest, SettingsFileReadingNeverFailsAndFallsBackToTheDefault)
{
    EXPECT_TRUE(EditorSettingsFile().startsWith(home.path()));
    EXPECT_TRUE(EditorSettingsFile().endsWith(QStringLiteral("/Zovezur HTML Editor/editor_font_size.txt")));
    EXPECT_TRUE(QDir(settingsFolder()).exists()) << "locating the file creates its folder";
    EXPECT_EQ(LoadEditorFontSizePreference(12), 12) << "no file yet";

    // Accepted content is a whole number from 8 to 72 with optional white space around it. The row
    // with the zero byte gives its length, 3, because a plain literal would end at that byte and
    // leave just "1", which is refused for being too small. Its literal is split since "\04" would
    // be read as one octal escape. The last row shows that the number is found even behind 100000
    // spaces.
    const struct {
        QByteArray content;
        qint64 expected;
    } cases[] = {
        {"14", 14},
        {"14\n", 14},
        {"  14 \r\n", 14},
        {"8", 8},
        {"72", 72},
        {"5", 12},
        {"7", 12},
        {"73", 12},
        {"100", 12},
        {"", 12},
        {"   ", 12},
        {"abc", 12},
        {"12.5", 12},
        {"-14", 12},
        {"1 4", 12},
        {"99999999999999999999999", 12},
        {QByteArray("1\0"
                    "4",
                    3),
         12},
        {QByteArray(100000, ' ') + "20", 20},
    };
    for (const auto &c : cases) {
        writeSettings(c.content);
        // Only the first 30 bytes go into the message, which keeps the row with 100000 spaces
        // readable.
        EXPECT_EQ(LoadEditorFontSizePreference(12), c.expected) << c.content.left(30).toStdString();
    }
    writeSettings("none");
    EXPECT_EQ(LoadEditorFontSizePreference(-3), -3) << "the default is handed back untested";

    // The saved form is the bare digits, with no line end.
    SaveEditorFontSizePreference(14);
    EXPECT_EQ(settingsBytes(), QByteArray("14"));
}

// Follows one choice all the way: the menu command opens the dialog, the answer goes to the file,
// and the new size reaches the styles of the open editor.
TEST_F(FontSizeTest, AnAcceptedSizeIsSavedAndAppliedToEveryStyle)
{
    winMain &w = openWindow();
    SourceEditor *e = w.ScintillaControlMBS1();
    const long start = styleSize(e, QsciScintillaBase::STYLE_DEFAULT);
    EXPECT_EQ(start, 12) << "the editor set-up's size with no settings file";

    const InputRequest request = chooseFontSize(w, QStringLiteral("20"));
    EXPECT_EQ(request.prompt, QStringLiteral("Font size for the Edit tab"));
    EXPECT_EQ(request.title, QStringLiteral("Font Size (Whole Number 8-72)"));
    EXPECT_EQ(request.defaultAnswer, QStringLiteral("12"));

    EXPECT_EQ(settingsBytes(), QByteArray("20"));
    // The SGML styles 21 to 31, the other script languages' styles and the rest follow as well.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
        // The line number style is left out because it runs one point behind the text: 20 gives
        // 19, checked after the loop.
        if (style != QsciScintillaBase::STYLE_LINENUMBER) {
            EXPECT_EQ(styleSize(e, style), 20) << style;
        }
    }
    EXPECT_EQ(styleSize(e, QsciScintillaBase::STYLE_LINENUMBER), 19);

    // The next command starts from the size shown.
    EXPECT_EQ(chooseFontSize(w, std::nullopt).defaultAnswer, QStringLiteral("20"));
}

TEST_F(FontSizeTest, LinesShrinkWithTheSizeAndTheNumberMarginFitsTheWidestNumber)
{
    winMain &w = openWindow();
    SourceEditor *e = w.ScintillaControlMBS1();
    QString text;
    // The loop writes 11999 lines, and the last line end opens one more, empty line. The document
    // therefore has 12000 lines and its widest number has five digits.
    for (int line = 1; line < 12000; ++line)
        text += QStringLiteral("<p>line %1</p>\r\n").arg(line);
    e->loadDocumentText(text);
    const auto lineHeight = [e] { return e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0); };
    const auto marginWidth = [e] { return e->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0); };
    // The digits are measured in the line number style, since that is the font the margin draws
    // with and it is smaller than the text.
    const auto numberWidth = [e](const char *digits) {
        return e->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, digits);
    };
    // Line height in pixels depends on the fonts of the machine, so it is measured here and
    // compared later instead of being written as a constant.
    const long height12 = lineHeight();
    EXPECT_EQ(marginWidth(), 62) << "the set-up's width, where the numbers fit";

    chooseFontSize(w, QStringLiteral("18"));
    EXPECT_GT(lineHeight(), height12);
    EXPECT_GT(marginWidth(), numberWidth("12000")) << "five-digit numbers are not cut";

    chooseFontSize(w, QStringLiteral("12"));
    EXPECT_EQ(lineHeight(), height12) << "the lines come back to their height without a restart";
    EXPECT_EQ(marginWidth(), 62);

    // The margin follows the document: six digits widen it at once.
    chooseFontSize(w, QStringLiteral("18"));
    // Measured at size 18, after the last size change, so any further widening can come only from
    // the added lines.
    const long fiveDigits = marginWidth();
    QString more;
    // 12000 lines and 90000 more make 102000, which takes the numbers to six digits.
    for (int line = 0; line < 90000; ++line)
        more += QStringLiteral("\r\n");
    // The message wants a length in bytes. The count of QString units serves here because the text
    // is only CR and LF, one byte each in UTF-8.
    e->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, more.size(), more.toUtf8().constData());
    QCoreApplication::processEvents(); // the editor reports the change once the call that made it is done
    EXPECT_GT(marginWidth(), fiveDigits);
    EXPECT_GT(marginWidth(), numberWidth("100000"));
}

TEST_F(FontSizeTest, RefusedOrCancelledAnswersChangeNothing)
{
    winMain &w = openWindow();
    SourceEditor *e = w.ScintillaControlMBS1();
    // The list has the nearest values outside both limits, zero, a negative number, a word, a
    // fraction and a number too large for 64 bits.
    for (const char *answer : {"7", "73", "0", "-5", "abc", "12.5", "99999999999999999999"}) {
        prompts->expectDialog<InputRequest>({.text = QString::fromLatin1(answer)});
        // Each refusal needs two prompts in this order: the dialog with the bad answer, then the
        // message about it.
        prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("EditorFontSize"))) << answer;
        EXPECT_EQ(prompts->messages().last(), QStringLiteral("Please enter a font size between 8 and 72.")) << answer;
    }
    chooseFontSize(w, std::nullopt); // cancelled: no message
    // Seven refused answers gave seven messages, so the cancel added none.
    EXPECT_EQ(prompts->messages().size(), 7);
    EXPECT_EQ(styleSize(e, QsciScintillaBase::STYLE_DEFAULT), 12);
    EXPECT_FALSE(QFile::exists(EditorSettingsFile())) << "nothing was written";
}

TEST_F(FontSizeTest, TheLineNumbersAreOnePointSmallerButNeverBelowEight)
{
    winMain &w = openWindow();
    SourceEditor *e = w.ScintillaControlMBS1();
    // The line numbers use the size less one, with 8 as the floor: 10 gives 9 and 9 gives 8, but 8
    // would give 7 and is held at 8. The first row spells out std::pair so that the element type
    // can be deduced for the other rows.
    for (const auto &[size, lineNumbers] : {std::pair{8, 8}, {9, 8}, {10, 9}, {72, 71}}) {
        chooseFontSize(w, QString::number(size));
        EXPECT_EQ(styleSize(e, QsciScintillaBase::STYLE_DEFAULT), size);
        EXPECT_EQ(styleSize(e, QsciScintillaBase::STYLE_LINENUMBER), lineNumbers) << size;
    }
}

TEST_F(FontSizeTest, EveryChangedStyleGetsOneFontName)
{
    // "System" in any letter case, a blank name and a null name all give Consolas. Any other name
    // comes back untouched, even with its leading space.
    EXPECT_EQ(chooseEditorFontName(QStringLiteral("system")), QStringLiteral("Consolas"));
    EXPECT_EQ(chooseEditorFontName(QStringLiteral("SyStEm")), QStringLiteral("Consolas"));
    EXPECT_EQ(chooseEditorFontName(QStringLiteral("  ")), QStringLiteral("Consolas"));
    EXPECT_EQ(chooseEditorFontName(QString()), QStringLiteral("Consolas"));
    EXPECT_EQ(chooseEditorFontName(QStringLiteral(" Courier New")), QStringLiteral(" Courier New"));

    winMain &w = openWindow();
    SourceEditor *e = w.ScintillaControlMBS1();
    // The command takes the font name from the default style and gives it to the other styles, so
    // the name is set there before the size is chosen.
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT, "Courier New");
    chooseFontSize(w, QStringLiteral("16"));
    for (int style : {0, 20, 32, 33, 34, 35, 37, 40, 52})
        EXPECT_EQ(styleFont(e, style), QStringLiteral("Courier New")) << style;

    e->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT, "System");
    // Size 16 is already in force, yet the command still sets the fonts again; an early return for
    // an unchanged size would break this step.
    chooseFontSize(w, QStringLiteral("16"));
    for (int style : {0, 32, 33, 52})
        EXPECT_EQ(styleFont(e, style), QStringLiteral("Consolas")) << style;
}

TEST_F(FontSizeTest, AnUnwritableSettingsFileStillAppliesTheSizeSilently)
{
    // A folder in the file's place: the file cannot be written.
    ASSERT_TRUE(QDir().mkpath(EditorSettingsFile()));
    winMain &w = openWindow();
    chooseFontSize(w, QStringLiteral("30"));
    // The failed save is not reported, and the size still reaches the open editor. The following
    // load finds a folder where the file should be and falls back to its default, 12.
    EXPECT_TRUE(prompts->messages().isEmpty());
    EXPECT_EQ(styleSize(w.ScintillaControlMBS1(), QsciScintillaBase::STYLE_DEFAULT), 30);
    EXPECT_EQ(LoadEditorFontSizePreference(12), 12);
}

TEST_F(FontSizeTest, TheChosenSizeSurvivesARestart)
{
    winMain &first = openWindow();
    chooseFontSize(first, QStringLiteral("20"));
    closeWindow();

    // The next start finds the size where the editor set-up reads it.
    EXPECT_EQ(LoadEditorFontSizePreference(12), 20);
    winMain &second = openWindow();
    // Opening the second window leaves the saved size as it was.
    EXPECT_EQ(settingsBytes(), QByteArray("20"));
    chooseFontSize(second, QStringLiteral("9"));
    closeWindow();
    // A one-digit size after a two-digit one also proves that the file is replaced: a leftover
    // digit would make "90", which is out of range and would load as 12.
    EXPECT_EQ(LoadEditorFontSizePreference(12), 9);
}

} // namespace
