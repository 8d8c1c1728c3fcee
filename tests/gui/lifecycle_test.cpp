// The document's lifecycle in the window: New, Load (HTML and Markdown) and Save, the questions about unsaved
// changes, bad and large files, the title, and the temporary pages' clean-up.

#include "app/change_tests.h"
#include "document/document_file.h"
#include "document/new_document.h"
#include "document/open_document.h"
#include "lifecycle/closing.h"
#include "lifecycle/loading.h"
#include "lifecycle/saving.h"
#include "platform/errors.h"
#include "platform/source_editor.h"
#include "platform/tab_bar.h"
#include "source/format/format_commands.h"
#include "support/file_size_limit.h"
#include "support/named_pipe.h"
#include "support/temp_page_files.h"
#include "support/window_fixture.h"
#include "visual/temp_pages.h"
#include "visual/window_title.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStackedWidget>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

using testsupport::readBytes;
using testsupport::tempPages;
using testsupport::writeBytes;

using testsupport::FileSizeLimit;

const QString kProgram = QStringLiteral("zovezur-html-editor");
const QString kSaveFilter = QStringLiteral("Web/HTML (*.html *.htm);;special/any (*)");
const QString kOpenFilter = QStringLiteral("Web/HTML (*.html *.htm);;application/md (*.md);;special/any (*)");

class Lifecycle : public testsupport::WindowTest {
protected:
    SourceEditor *editor() { return winMain::instance()->ScintillaControlMBS1(); }
    QString text() { return editor()->documentText(); }

    // A window whose document is the file at path, opened as from the command line.
    winMain &openFile(const QString &path) { return openWindow({kProgram, path}); }

    // File > Load of path, answered in the open dialog.
    void load(winMain &w, const QString &path)
    {
        prompts->expect(QStringLiteral("openFile"), path);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    }

    QString makeFolder(const QString &name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name);
    }
};

// ---- New ----

TEST_F(Lifecycle, NewFromEveryTabGivesTheNeverSavedStarterPageInTheSourceView)
{
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        const QString folder = makeFolder(QStringLiteral("new%1").arg(tab));
        const QString path = folder + QStringLiteral("/page.html");
        writeBytes(path, "<p>old</p>");
        writeBytes(folder + QStringLiteral("/temp_wysiwyg_5.html"), "x");
        winMain &w = openFile(path);
        editor()->append(QStringLiteral("<p>unsaved</p>"));
        const QString edited = text();
        w.tabPane()->setSelectedIndex(tab);

        for (int run = 0; run < 2; ++run) {
            if (run == 0) // the edits are unsaved; the starter page is not
                prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("DontSave"));
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew")));
            EXPECT_EQ(text(), NewDocumentTemplate());
            EXPECT_TRUE(w.document().currentFile.isEmpty());
            EXPECT_TRUE(w.document().currentFileName.isEmpty());
            EXPECT_EQ(w.lastTabIndex, 0);
            EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
            EXPECT_EQ(w.PagePanel1()->currentIndex(), 0);
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));
            EXPECT_FALSE(HasUnsavedChanges(w));
        }
        // "Don't Save" wrote nothing; the pages the window wrote in the folder it left are gone, a file of
        // that name it did not write is not.
        EXPECT_EQ(readBytes(path), QByteArray("<p>old</p>"));
        EXPECT_EQ(tempPages(folder), QStringList{QStringLiteral("temp_wysiwyg_5.html")});
        // The text New replaced can be brought back.
        editor()->undo();
        EXPECT_EQ(text(), edited);
    }
}

TEST_F(Lifecycle, NewTakesTheStarterPagesLineEndForReturn)
{
    winMain &w = openFile(writeDoc(QStringLiteral("unix.html"), "<p>a</p>\n<p>b</p>\n"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew")));
    ASSERT_EQ(text(), NewDocumentTemplate());
    editor()->setSelectionByIndex(0, 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor(), &press);
    EXPECT_EQ(text(), QStringLiteral("\r\n") + NewDocumentTemplate());
}

TEST_F(Lifecycle, NewAndLoadAskFirstAboutUnsavedChanges)
{
    const QString path = writeDoc(QStringLiteral("page.html"), "<p>old</p>");
    const QString other = writeDoc(QStringLiteral("other.html"), "<p>other</p>");
    const QString edited = QStringLiteral("<p>old</p><p>unsaved</p>");
    struct Case {
        const char *command;
        const char *answer;
        bool replaced;
        QByteArray onDisk;
    };
    const Case cases[] = {
        {"FileNew", "Cancel", false, "<p>old</p>"},   {"FileNew", "DontSave", true, "<p>old</p>"},
        {"FileNew", "Save", true, edited.toUtf8()},   {"FileLoad", "Cancel", false, "<p>old</p>"},
        {"FileLoad", "DontSave", true, "<p>old</p>"}, {"FileLoad", "Save", true, edited.toUtf8()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.answer);
        writeBytes(path, "<p>old</p>");
        winMain &w = openFile(path);
        editor()->append(QStringLiteral("<p>unsaved</p>"));
        const QString title = w.windowTitle();

        prompts->expect(QStringLiteral("savePrompt"), QString::fromLatin1(c.answer));
        const bool load = QByteArray(c.command) == "FileLoad";
        if (load && c.replaced)
            prompts->expect(QStringLiteral("openFile"), other);
        EXPECT_TRUE(w.runMenuAction(QString::fromLatin1(c.command)));
        const auto question = std::find_if(prompts->shown().rbegin(), prompts->shown().rend(),
                                           [](const auto &p) { return p.kind == QLatin1String("savePrompt"); });
        ASSERT_NE(question, prompts->shown().rend());
        EXPECT_EQ(question->text, QStringLiteral("You have unsaved changes. Do you want to save them first?"));
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        EXPECT_EQ(readBytes(path), c.onDisk);
        if (!c.replaced) {
            EXPECT_EQ(text(), edited);
            EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
            EXPECT_EQ(w.windowTitle(), title);
        } else if (load) {
            EXPECT_EQ(text(), QStringLiteral("<p>other</p>"));
            EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(other));
        } else {
            EXPECT_EQ(text(), NewDocumentTemplate());
            EXPECT_TRUE(w.document().currentFile.isEmpty());
        }
        closeWindow();
    }

    // Without changes nothing is asked (a prompt not expected fails the test).
    winMain &w = openFile(path);
    prompts->expect(QStringLiteral("openFile"), other);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew")));
    EXPECT_EQ(text(), NewDocumentTemplate());

    // A never-saved document: "Save" whose file dialog is cancelled replaces nothing.
    editor()->append(QStringLiteral("<p>typed</p>"));
    const QString typed = text();
    prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("Save")).expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew")));
    EXPECT_EQ(text(), typed);
}

// ---- Load ----

TEST_F(Lifecycle, LoadChoosesTheMarkdownPathByTheWholeExtensionOnly)
{
    const QByteArray markdown = "# Title\n\nSome *text*.\n";
    struct Case {
        const char *name;
        bool converted;
    };
    const Case cases[] = {
        {"NOTES.MD", true},     {"notes.Md", true},   {"notes.md", true}, {"notes.markdown", false},
        {"notes.mdown", false}, {"notes.txt", false}, {"notes", false},
    };
    winMain &w = openWindow();
    // A converted page is never saved as such: the next Load asks about it first.
    prompts->allow(QStringLiteral("savePrompt"), QStringLiteral("DontSave"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeDoc(QString::fromUtf8(c.name), markdown);
        load(w, path);
        EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
        EXPECT_EQ(w.document().currentFileName, QString::fromUtf8(c.name));
        if (c.converted) {
            EXPECT_TRUE(text().contains(QStringLiteral("<h1"), Qt::CaseInsensitive));
            EXPECT_TRUE(text().contains(QStringLiteral("<em>text</em>"), Qt::CaseInsensitive));
            EXPECT_EQ(w.windowTitle(),
                      QStringLiteral("Zovezur HTML Editor - ") + c.name + QStringLiteral("   [Edit]  *"));
            EXPECT_TRUE(w.document().currentFileIsMarkdownSource);
        } else {
            EXPECT_EQ(text(), QString::fromUtf8(markdown));
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - ") + c.name + QStringLiteral("   [Edit]"));
            EXPECT_FALSE(w.document().currentFileIsMarkdownSource);
        }
    }
    const auto &shown = prompts->shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().text, QStringLiteral("Open HTML File"));
    EXPECT_EQ(shown.first().request.toStringList(), (QStringList{kOpenFilter, QString()}));
}

TEST_F(Lifecycle, LoadRemovesItsOwnPagesFirstEvenWhenCancelledAndNoFileOfTheUsers)
{
    const QString folder = makeFolder(QStringLiteral("doc"));
    const QString path = folder + QStringLiteral("/page.html");
    writeBytes(path, "<p>x</p>");
    // The user's own files, named as the pages are.
    const QStringList users = {QStringLiteral("temp_preview_123.html"), QStringLiteral("temp_wysiwyg_1.html")};
    for (const QString &name : users)
        writeBytes(folder + QLatin1Char('/') + name, "mine");
    winMain &w = openFile(path);
    w.tabPane()->setSelectedIndex(2); // writes a preview page
    w.tabPane()->setSelectedIndex(0);
    ASSERT_EQ(tempPages(folder).size(), 3);
    editor()->append(QStringLiteral("more"));
    w.setWindowTitle(QStringLiteral("stale"));

    prompts->expect(QStringLiteral("savePrompt"), QStringLiteral("DontSave"));
    load(w, QString());
    EXPECT_EQ(tempPages(folder), users);
    for (const QString &name : users)
        EXPECT_EQ(readBytes(folder + QLatin1Char('/') + name), QByteArray("mine"));
    EXPECT_EQ(text(), QStringLiteral("<p>x</p>more"));
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - page.html   [Edit]  *"));
}

TEST_F(Lifecycle, BadFilesGiveTheMessageOrOpenAndNeverLoseTheOpenDocument)
{
    const QString path = writeDoc(QStringLiteral("open.html"), "<p>open</p>");
    winMain &w = openFile(path);
    editor()->append(QStringLiteral(" edited"));
    const QString before = text();
    prompts->allow(QStringLiteral("savePrompt"), QStringLiteral("DontSave"));

    const QString pipe = docPath(QStringLiteral("pipe.html"));
    testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    struct Case {
        QString chosen;
        bool message;
    };
    const Case cases[] = {
        {docPath(QStringLiteral("missing.html")), false}, // silently ignored
        {dir.path(), true},                               // a folder
        {QStringLiteral("/proc/self/mem"), true},         // exists, cannot be read
        {pipe, true},                                     // a named pipe, never waited on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        prompts->expect(QStringLiteral("openFile"), c.chosen);
        if (c.message)
            prompts->expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
        EXPECT_EQ(text(), before);
        EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - open.html   [Edit]  *"));
    }
    const QStringList messages = prompts->messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.last(), QStringLiteral("Error loading file: \"pipe.html\" is not a regular file."));
    for (const QString &m : messages) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Error loading file: "))) << m.toStdString();
        EXPECT_GT(m.size(), QStringLiteral("Error loading file: ").size()) << "the reason is given";
    }

    // An empty file opens as an empty, unchanged document.
    const QString empty = writeDoc(QStringLiteral("empty.html"), QByteArray());
    load(w, empty);
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("empty.html"));
    EXPECT_FALSE(HasUnsavedChanges(w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - empty.html   [Edit]"));
}

TEST_F(Lifecycle, ANamedPipeOnTheCommandLineOrInPlaceOfTheFileIsNeverWaitedOn)
{
    const QString pipe = docPath(QStringLiteral("pipe.html"));
    testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    prompts->expect(QStringLiteral("message"));
    winMain &w = openFile(pipe);
    EXPECT_EQ(prompts->messages(),
              QStringList{QStringLiteral("Error loading file: \"pipe.html\" is not a regular file.")});
    EXPECT_TRUE(w.document().currentFile.isEmpty());
    EXPECT_EQ(text(), NewDocumentTemplate());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));

    // The open document's file replaced by a pipe: nothing reads it. The user changed nothing, so nothing is
    // unsaved; with an edit, closing asks about another program's change, and Cancel keeps the window.
    const QString path = writeDoc(QStringLiteral("page.html"), "<p>x</p>");
    load(w, path);
    ASSERT_TRUE(QFile::remove(path));
    testsupport::NamedPipe inPlace(path);
    ASSERT_TRUE(inPlace.made());
    EXPECT_FALSE(HasUnsavedChangesQuick(w));
    EXPECT_FALSE(HasUnsavedChanges(w));
    UpdateWindowTitle(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - page.html   [Edit]"));
    editor()->append(QStringLiteral(" edited"));
    prompts->expect(QStringLiteral("choice"), QStringLiteral("Cancel"));
    EXPECT_FALSE(closeDocumentCheck(w));
    EXPECT_EQ(prompts->pendingExpectations(), 0);
}

TEST_F(Lifecycle, TheChangeTestsSeeEveryEditAndNoChangeOfAnotherProgramsButADeletion)
{
    // A legacy page compares as the text it opened as, not as its bytes.
    const QString legacy = writeDoc(QStringLiteral("legacy.html"), "<p>Caf\xE9 \x93q\x94</p>\r\n");
    winMain &w = openFile(legacy);
    EXPECT_FALSE(HasUnsavedChangesQuick(w));
    editor()->append(QStringLiteral("\u00e9"));
    EXPECT_TRUE(HasUnsavedChangesQuick(w));
    closeWindow();

    const QString path = writeDoc(QStringLiteral("page.html"), "<p>one</p>");
    openFile(path);
    const auto bothAre = [&](bool changed, const char *why) {
        EXPECT_EQ(HasUnsavedChangesQuick(*winMain::instance()), changed) << why;
        EXPECT_EQ(HasUnsavedChanges(*winMain::instance()), changed) << why;
    };
    bothAre(false, "opened");
    // An edit of the same length made by the editor itself, then undone.
    editor()->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, 4UL, 5L);
    editor()->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, 1UL, "u");
    bothAre(true, "one letter replaced");
    editor()->undo();
    bothAre(false, "undone");
    editor()->replaceDocumentText(QStringLiteral("<p>One</p>"));
    bothAre(true, "letter case");
    editor()->replaceDocumentText(QStringLiteral("<p>one</p>"));
    bothAre(false, "back as it was read");
    // Another program's writes are no change of the user's, whatever the file holds now.
    writeBytes(path, "<p>two</p>");
    bothAre(false, "written by another program");
    editor()->replaceDocumentText(QStringLiteral("<p>two</p>"));
    bothAre(true, "the editor holds what the other program wrote, not what was read");
    editor()->replaceDocumentText(QStringLiteral("<p>one</p>"));
    // A file deleted since: the text is nowhere else.
    ASSERT_TRUE(QFile::remove(path));
    bothAre(true, "deleted");
    // Saved, the text is what was written.
    EXPECT_TRUE(SaveDocument(*winMain::instance(), false));
    bothAre(false, "saved again");
}

TEST_F(Lifecycle, SaveWritesOverNothingButARegularFile)
{
    const QString path = writeDoc(QStringLiteral("page.html"), "<p>x</p>");
    winMain &w = openFile(path);
    editor()->append(QStringLiteral(" edited"));
    // The document's path has since become a link to a named pipe.
    const QString pipe = docPath(QStringLiteral("pipe"));
    testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(pipe, path));
    // Another program put it there; asked, the user would still overwrite it.
    prompts->expect(QStringLiteral("choice"), QStringLiteral("&Overwrite")).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(
        prompts->messages(),
        QStringList{QStringLiteral("Error saving file: \"page.html\" is not a regular file; it was not replaced.")});
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - page.html   [Edit]  *"));
}

TEST_F(Lifecycle, LegacyAndBinaryPagesSurviveLoadAndSaveByteForByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    struct Case {
        QByteArray bytes;
        bool oneCharacterPerByte;
        bool invalid = false;
    };
    const Case cases[] = {
        {QByteArray("<p>Caf\xE9 \x80 \x93quoted\x94</p>\r\n"), true},        // Windows-1252
        {QByteArray("<p>x</p>") + all + QByteArray("<p>Caf\xE9</p>"), true}, // every byte, NUL included
        {QByteArray("\xEF\xBB\xBF<p>Caf\xC3\xA9</p>\n"), false},             // UTF-8 with its mark
        {QByteArray("<p>\xC3\xA9\xFF</p>"), false, true}, // UTF-8 with a byte that is not: said at the open
    };
    winMain &w = openWindow();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString path = docPath(QStringLiteral("legacy%1.html").arg(n++));
        writeBytes(path, c.bytes);
        if (c.invalid) {
            prompts->expect(QStringLiteral("openFile"), path).expect(QStringLiteral("message"));
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
            EXPECT_EQ(prompts->pendingExpectations(), 0);
        } else {
            load(w, path);
        }
        EXPECT_TRUE(text().startsWith(QStringLiteral("<p>"))) << "opened";
        if (c.oneCharacterPerByte) {
            EXPECT_EQ(text().size(), c.bytes.size()) << "nothing cut short";
        }
        EXPECT_FALSE(HasUnsavedChanges(w));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        EXPECT_EQ(readBytes(path), c.bytes);
    }
}

TEST_F(Lifecycle, Utf16PagesOpenAsTextAndAreSavedBackInTheirByteOrderWithOrWithoutTheirMark)
{
    // As a Windows editor saves "Unicode" text: the mark (or none), then two bytes a character, CR LF.
    const auto utf16 = [](const QString &text, bool bigEndian, bool mark) {
        QByteArray bytes = !mark ? QByteArray() : bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return bytes;
    };
    const QString page = QStringLiteral("<html>\r\n<head><meta charset=\"utf-16\"></head>\r\n<body><p>Caf\u00E9 "
                                        "\u2192 \U0001F600</p></body>\r\n</html>\r\n");
    winMain &w = openWindow();
    for (const bool mark : {true, false}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big endian" : "little endian") + (mark ? ", mark" : ", no mark"));
            const QString path = docPath(QStringLiteral("page-%1-%2.html").arg(int(mark)).arg(int(bigEndian)));
            writeBytes(path, utf16(page, bigEndian, mark));
            load(w, path);
            EXPECT_EQ(text(), page);
            EXPECT_EQ(w.windowTitle(),
                      QStringLiteral("Zovezur HTML Editor - %1   [Edit]").arg(QFileInfo(path).fileName()));
            editor()->setSelectionByIndex(0, text().indexOf(QStringLiteral("</p>")));
            editor()->replaceSelectedText(QStringLiteral(" \u00FC"));
            const QString edited = text();
            ASSERT_NE(edited, page);
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
            EXPECT_EQ(readBytes(path), utf16(edited, bigEndian, mark));
            EXPECT_FALSE(HasUnsavedChanges(w));
        }
    }
}

// A file not valid in the encoding it is read in opens with a message that says what was found and on which
// line; saved unedited it keeps its bytes, and an edit elsewhere changes no byte outside the edit (a UTF-8
// page with one Latin-1 byte and no mark included, which once became Windows-1252 and was double-encoded).
TEST_F(Lifecycle, APageNotValidInItsEncodingOpensWithAMessageAndKeepsItsBytes)
{
    const struct {
        QByteArray bytes;
        const char *encoding;
        const char *found;
        QByteArray typed; // "ß" as the file's encoding writes it
    } cases[] = {
        {QByteArray("<meta charset=\"utf-8\">\n<p>Gr\xC3\xBC\xC3\x9F"
                    "e \xE2\x82\xAC</p>\n<p>\xA9 2024</p>\n"),
         "UTF-8", "line 3 holds the byte A9", "\xC3\x9F"},
        {QByteArray("\xEF\xBB\xBF<meta charset=\"utf-8\"><p>Gr\xC3\xBC\xC3\x9F"
                    "e</p><p>\xE2\x82</p>"),
         "UTF-8", "line 1 holds the byte E2", "\xC3\x9F"},
        {QByteArray("<\0p\0>\0\n\0\x3D\xD8<\0/\0p\0>\0", 18), "UTF-16", "line 2 holds the bytes 3D D8",
         QByteArray("\xDF\0", 2)},
        {QByteArray("<\0p\0>\0x\0y", 9), "UTF-16", "line 1 holds the byte 79", QByteArray("\xDF\0", 2)},
    };
    winMain &w = openWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString path = docPath(QStringLiteral("bad.html"));
        writeBytes(path, c.bytes);
        prompts->expect(QStringLiteral("openFile"), path).expect(QStringLiteral("message"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        ASSERT_FALSE(prompts->messages().isEmpty());
        const QString message = prompts->messages().last();
        EXPECT_TRUE(message.startsWith(QStringLiteral("\"bad.html\" is not valid %1: ").arg(c.encoding)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.found))) << message.toStdString();
        if (c.bytes.contains("Gr\xC3\xBC\xC3\x9F")) {
            EXPECT_TRUE(text().contains(QStringLiteral("Grüß"))) << "the valid text reads as " << c.encoding;
        }
        EXPECT_FALSE(HasUnsavedChanges(w));
        const qsizetype messages = prompts->messages().size();
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        EXPECT_EQ(readBytes(path), c.bytes);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        EXPECT_EQ(readBytes(path), c.bytes) << "and again";

        // An edit at the start: the typed text in the file's encoding, every other byte as it was.
        editor()->setSelectionByIndex(0, 0);
        editor()->replaceSelectedText(QStringLiteral("ß"));
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        QByteArray expected = c.bytes;
        expected.insert(c.bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0, c.typed);
        EXPECT_EQ(readBytes(path).toHex(' '), expected.toHex(' '));
        EXPECT_FALSE(HasUnsavedChanges(w));
        EXPECT_EQ(prompts->messages().size(), messages) << "nothing more to tell";
    }
}

// A legacy page keeps its bytes; a character typed that its Windows-1252 cannot store is written as a
// character reference, and the user is told so once, before the file is written.
TEST_F(Lifecycle, ALegacyPageThatGainsOtherCharactersTakesReferencesAndTheUserIsToldOnce)
{
    const QString path = writeDoc(QStringLiteral("legacy.html"), "<p>Caf\xE9</p>");
    winMain &w = openFile(path);
    EXPECT_EQ(text(), QStringLiteral("<p>Café</p>"));
    editor()->append(QStringLiteral("<p>€ 😀</p>"));
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(readBytes(path), QByteArray("<p>Caf\xE9</p><p>\x80 &#128512;</p>"));
    ASSERT_EQ(prompts->messages().size(), 1);
    EXPECT_TRUE(prompts->messages().first().contains(QStringLiteral("Windows-1252")));
    editor()->append(QStringLiteral("!"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(prompts->messages().size(), 1) << "told once";
    EXPECT_FALSE(HasUnsavedChanges(w));
}

TEST_F(Lifecycle, LargeFilesOpen)
{
    QByteArray html = "<!DOCTYPE html><html><body>\n";
    const QByteArray para = "<p>Zovezur caf\xC3\xA9 paragraph with some text in it.</p>\n";
    html.reserve(20 * 1024 * 1024 + 100);
    while (html.size() < 20 * 1024 * 1024)
        html += para;
    html += "</body></html>";
    const QString htmlPath = writeDoc(QStringLiteral("big.html"), html);

    // Discount grows its output with a realloc for every block it writes. The C library grows a large block
    // in place; AddressSanitizer's realloc moves and copies it every time, so there the conversion's cost
    // grows with the square of the document (5 MB of Markdown: some 400 GB copied, hours of work). The
    // sanitizer build converts half a megabyte (a few GB copied).
#if defined(__SANITIZE_ADDRESS__)
    const qsizetype markdownSize = 512 * 1024;
#else
    const qsizetype markdownSize = 5 * 1024 * 1024;
#endif
    QByteArray markdown;
    const QByteArray md = readBytes(testsupport::corpusPath(QStringLiteral("node-fs-api.md")));
    ASSERT_GT(md.size(), 1000);
    while (markdown.size() < markdownSize)
        markdown += md + "\n\n";
    const QString mdPath = writeDoc(QStringLiteral("big.md"), markdown);

    winMain &w = openWindow();
    load(w, htmlPath);
    EXPECT_EQ(text().toUtf8().size(), html.size());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - big.html   [Edit]"));

    load(w, mdPath);
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("big.md"));
    EXPECT_TRUE(text().contains(QStringLiteral("<body"), Qt::CaseInsensitive));
    EXPECT_GT(text().size(), markdownSize);
    EXPECT_TRUE(text().contains(QStringLiteral("<h2"), Qt::CaseInsensitive)) << "converted, not raw Markdown";
}

TEST_F(Lifecycle, MarkdownLineEndsDoNotMatterAndTheEditTabIsShown)
{
    const QString folder = makeFolder(QStringLiteral("md"));
    const QString lf = folder + QStringLiteral("/lf.md");
    const QString crlf = folder + QStringLiteral("/crlf.md");
    const QString cr = folder + QStringLiteral("/cr.md");
    writeBytes(lf, "# Head\n\n* one\n* two\n\n```\ncode\n```\n");
    writeBytes(crlf, "# Head\r\n\r\n* one\r\n* two\r\n\r\n```\r\ncode\r\n```\r\n");
    writeBytes(cr, "# Head\r\r* one\r* two\r\r```\rcode\r```\r");
    const QString html = writeDoc(QStringLiteral("start.html"), "<p>start</p>");

    winMain &w = openFile(html);
    w.tabPane()->setSelectedIndex(2);
    prompts->allow(QStringLiteral("savePrompt"), QStringLiteral("DontSave")); // before each converted page goes
    load(w, lf);
    const QString page = text();
    EXPECT_TRUE(page.contains(QStringLiteral("<li>two</li>")));
    // The page arrives formatted: the list items stand indented in their list, and formatting again
    // changes nothing.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\n +<li>two</li>")).match(page).hasMatch()) << page.toStdString();
    EXPECT_EQ(formatAll(page), page);
    EXPECT_EQ(w.tabPane()->SelectedIndex(), 0);
    EXPECT_EQ(w.lastTabIndex, 0);
    // Saved nowhere as HTML, the page carries the mark; unedited, it has nothing to ask about.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - lf.md   [Edit]  *"));
    EXPECT_FALSE(HasUnsavedChanges(w));
    editor()->append(QStringLiteral(" "));
    EXPECT_TRUE(HasUnsavedChanges(w));
    EXPECT_TRUE(HasUnsavedChangesQuick(w));
    // The preview page goes beside the Markdown file, once the Preview tab is shown.
    EXPECT_EQ(readBytes(lf), QByteArray("# Head\n\n* one\n* two\n\n```\ncode\n```\n"));
    w.tabPane()->setSelectedIndex(2);
    EXPECT_EQ(QFileInfo(w.previewTempPage().path()).absolutePath(), QFileInfo(lf).absolutePath());
    w.tabPane()->setSelectedIndex(0);

    load(w, crlf);
    EXPECT_EQ(text(), page);
    load(w, cr);
    EXPECT_EQ(text(), page);
}

TEST_F(Lifecycle, AFailedConversionLeavesTheDocumentAsItWas)
{
    const QString path = writeDoc(QStringLiteral("page.html"), "<p>mine</p>");
    winMain &w = openFile(path);
    w.tabPane()->setSelectedIndex(2);
    EXPECT_EQ(w.lastTabIndex, 2);

    // A step after the page went into the editor throws.
    EXPECT_THROW(runRestoringDocumentOnFailure(w,
                                               [&] {
                                                   editor()->loadDocumentText(QStringLiteral("<html>other</html>"));
                                                   w.lastTabIndex = 0;
                                                   throw AppError(QStringLiteral("refused"));
                                               }),
                 AppError);
    EXPECT_EQ(text(), QStringLiteral("<p>mine</p>"));
    EXPECT_EQ(w.lastTabIndex, 2);
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));

    // Steps that complete keep their result.
    runRestoringDocumentOnFailure(w, [&] { editor()->loadDocumentText(QStringLiteral("new")); });
    EXPECT_EQ(text(), QStringLiteral("new"));
}

// ---- Save ----

TEST_F(Lifecycle, FirstSaveAsksForAFileAndBindsTheDocumentToIt)
{
    winMain &w = openWindow();
    const QString content = QStringLiteral("<p>Café</p>\r\nline two\nno end");
    editor()->loadDocumentText(content);
    const QString path = docPath(QStringLiteral("saved.html"));

    prompts->expect(QStringLiteral("saveFile"), path);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    ASSERT_EQ(prompts->shown().size(), 1);
    EXPECT_EQ(prompts->shown().first().text, QStringLiteral("Save HTML File"));
    EXPECT_EQ(prompts->shown().first().request.toStringList(),
              (QStringList{kSaveFilter, QStringLiteral("document.html")}));
    EXPECT_EQ(readBytes(path), content.toUtf8());
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("saved.html"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - saved.html   [Edit]"));

    // Later saves write there without asking; an empty document writes an empty file.
    editor()->loadDocumentText(QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(readBytes(path), QByteArray());

    // Save As still suggests "document.html"; cancelling changes nothing.
    editor()->loadDocumentText(QStringLiteral("<p>changed</p>"));
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSaveAs")));
    EXPECT_EQ(prompts->shown().last().request.toStringList().at(1), QStringLiteral("document.html"));
    EXPECT_EQ(readBytes(path), QByteArray());
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(path));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - saved.html   [Edit]  *"));
}

// ---- The open document's owner ----

// Every way a document replaces the open one starts the owner afresh: the Preview's answers, the file's
// record, its encoding and line end, the text it compares with. A save to the same file keeps the answers.
TEST_F(Lifecycle, EveryWayADocumentArrivesStartsItsOwnerAfresh)
{
    const QString crlf = writeDoc(QStringLiteral("crlf.html"), "<p>one</p>\r\n<p>two</p>\r\n");
    const QString legacy = writeDoc(QStringLiteral("legacy.html"), "<p>Caf\xE9</p>\n<p>x</p>\n");
    const QString md = writeDoc(QStringLiteral("notes.md"), "# Notes\n");
    const QString saved = docPath(QStringLiteral("saved.html"));
    // The command line: the first document.
    winMain &w = openFile(crlf);
    OpenDocument &owner = w.openDocument();
    EXPECT_EQ(owner.onDisk().path, crlf);
    EXPECT_EQ(owner.onDisk().size, 24);
    EXPECT_EQ(owner.lineEnd(), QStringLiteral("\r\n"));
    EXPECT_FALSE(HasUnsavedChanges(w));

    struct Step {
        const char *what;
        std::function<void()> run;
        QString file;   // currentFile afterwards
        QString onDisk; // the record's path; empty: none
        DocumentFile::Encoding encoding;
        QString lineEnd;
        bool freshAnswers;
    };
    const Step steps[] = {
        {"Load of another file", [&] { load(w, legacy); }, legacy, legacy, DocumentFile::Encoding::Windows1252,
         QStringLiteral("\n"), true},
        {"Load of the same file again", [&] { load(w, legacy); }, legacy, legacy, DocumentFile::Encoding::Windows1252,
         QStringLiteral("\n"), true},
        {"Save to the same file", [&] { EXPECT_TRUE(SaveDocument(w, false)); }, legacy, legacy,
         DocumentFile::Encoding::Windows1252, QStringLiteral("\n"), false},
        {"Save As another file",
         [&] {
             prompts->expect(QStringLiteral("saveFile"), saved);
             EXPECT_TRUE(SaveDocument(w, true));
         },
         saved, saved, DocumentFile::Encoding::Windows1252, QStringLiteral("\n"), true},
        {"Markdown", [&] { load(w, md); }, md, QString(), DocumentFile::Encoding::Utf8, QStringLiteral("\n"), true},
        {"New", [&] { EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileNew"))); }, QString(), QString(),
         DocumentFile::Encoding::Utf8, QStringLiteral("\r\n"), true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        owner.previewAnswers().allowed.insert(QStringLiteral("/elsewhere/a.png"));
        owner.previewAnswers().refused.insert(QStringLiteral("/elsewhere/b.png"));
        EXPECT_FALSE(HasUnsavedChangesQuick(w)) << "the cache holds an answer before";
        step.run();
        EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(step.file));
        EXPECT_EQ(owner.onDisk().path, step.onDisk);
        if (!step.onDisk.isEmpty()) {
            EXPECT_EQ(owner.onDisk().size, readBytes(step.onDisk).size());
        }
        EXPECT_EQ(w.document().currentFileEncoding, step.encoding);
        EXPECT_EQ(owner.lineEnd(), step.lineEnd);
        EXPECT_EQ(owner.previewAnswers().allowed.isEmpty(), step.freshAnswers);
        EXPECT_EQ(owner.previewAnswers().refused.isEmpty(), step.freshAnswers);
        // The text compares with what arrived, not with what was there before.
        EXPECT_FALSE(HasUnsavedChanges(w));
        if (!w.document().currentFile.isEmpty()) {
            EXPECT_FALSE(HasUnsavedChangesQuick(w));
            const QString arrived = text();
            editor()->append(QStringLiteral(" "));
            EXPECT_TRUE(HasUnsavedChangesQuick(w));
            editor()->replaceDocumentText(arrived);
        }
    }
}

// ---- Another program's changes ----

// How another program changes the file: appends to it, or writes a new file and renames it over the old one
// (as a build step or version control does). Answers the bytes the file then holds.
QByteArray changeFromOutside(const QString &path, bool byRename)
{
    const QByteArray theirs = readBytes(path) + "<!-- theirs -->\n";
    if (!byRename) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write("<!-- theirs -->\n");
        return theirs;
    }
    const QString fresh = path + QStringLiteral(".new");
    writeBytes(fresh, theirs);
    EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    return theirs;
}

const QString kChangedOutside = QStringLiteral("The file was changed by another program since it was opened or saved");

TEST_F(Lifecycle, SavingOverAnotherProgramsChangeAsksFirstAndEachAnswerKeepsToIt)
{
    for (const bool byRename : {false, true}) {
        for (const char *answer : {"&Overwrite", "Save &As", "Cancel"}) {
            SCOPED_TRACE(std::string(byRename ? "renamed over, " : "appended, ") + answer);
            const QString path = writeDoc(QStringLiteral("page.html"), "<p>mine</p>\n");
            const QString copy = docPath(QStringLiteral("copy.html"));
            QFile::remove(copy);
            winMain &w = openFile(path);
            const qsizetype before = prompts->shown().size();
            // A save of its own first: the file as last saved is what counts then.
            editor()->append(QStringLiteral("<p>one</p>\n"));
            EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
            ASSERT_EQ(prompts->shown().size(), before);
            editor()->append(QStringLiteral("<p>two</p>\n"));
            const QByteArray theirs = changeFromOutside(path, byRename);

            prompts->expect(QStringLiteral("choice"), QString::fromLatin1(answer));
            if (QByteArray(answer) == "Save &As")
                prompts->expect(QStringLiteral("saveFile"), copy);
            const bool saved = SaveDocument(w, false);
            ASSERT_GT(prompts->shown().size(), before);
            const testsupport::ScriptedPrompts::Shown &question = prompts->shown().at(before);
            ASSERT_EQ(question.kind, QStringLiteral("choice"));
            EXPECT_TRUE(question.text.startsWith(kChangedOutside));
            // Each button says whose text it keeps.
            EXPECT_TRUE(question.text.contains(QStringLiteral("Overwrite writes your text over the other program's "
                                                              "file: its changes are lost.")));
            EXPECT_TRUE(question.text.contains(QStringLiteral("Save As saves your text in another file and keeps "
                                                              "the other program's file as it is.")));
            EXPECT_EQ(
                question.request.toStringList(),
                (QStringList{QStringLiteral("&Overwrite"), QStringLiteral("Save &As"), QStringLiteral("Cancel")}));
            const QByteArray mine = text().toUtf8();
            if (QByteArray(answer) == "&Overwrite") {
                EXPECT_TRUE(saved);
                EXPECT_EQ(readBytes(path), mine);
                // What was written is the file now: the next save asks nothing.
                editor()->append(QStringLiteral("<p>three</p>\n"));
                EXPECT_TRUE(SaveDocument(w, false));
                EXPECT_EQ(readBytes(path), text().toUtf8());
            } else if (QByteArray(answer) == "Save &As") {
                EXPECT_TRUE(saved);
                EXPECT_EQ(readBytes(path), theirs);
                EXPECT_EQ(readBytes(copy), mine);
                EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(copy));
            } else {
                EXPECT_FALSE(saved);
                EXPECT_EQ(readBytes(path), theirs);
                EXPECT_TRUE(HasUnsavedChanges(w));
            }
            closeWindow();
        }
    }
}

TEST_F(Lifecycle, NothingIsAskedWhereNoByteAnotherProgramWroteWouldBeLost)
{
    const QString path = writeDoc(QStringLiteral("page.html"), "<p>mine</p>\n");
    winMain &w = openFile(path);
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"touched",
         [&] {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 3600, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
        {"replaced by a copy of itself",
         [&] {
             writeBytes(path + QStringLiteral(".new"), readBytes(path));
             ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }}, // written again
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor()->append(QStringLiteral("<p>more</p>\n"));
        c.change();
        EXPECT_TRUE(SaveDocument(w, false));
        EXPECT_EQ(readBytes(path), text().toUtf8());
    }
    // Save As onto another file was confirmed in its dialog; the bound file is not looked at.
    changeFromOutside(path, true);
    const QString other = writeDoc(QStringLiteral("other.html"), "<p>other</p>");
    prompts->expect(QStringLiteral("saveFile"), other);
    EXPECT_TRUE(SaveDocument(w, true));
    EXPECT_EQ(readBytes(other), text().toUtf8());
    EXPECT_EQ(prompts->shownKinds(), QStringList{QStringLiteral("saveFile")});
}

// New, Load and closing after another program changed the file: with nothing typed nothing is asked and the
// title has no mark, also after a tab switch; with typing they say so and offer Save As, Discard and Cancel
// (the default), never a save over the other program's text.
TEST_F(Lifecycle, NewLoadAndCloseAfterAnotherProgramsChangeAskOnlyAboutTheUsersEditsAndNeverOverwrite)
{
    const QString other = writeDoc(QStringLiteral("other.html"), "<p>other</p>");
    const QString copy = docPath(QStringLiteral("copy.html"));
    struct Case {
        const char *command;
        bool typed;
        const char *answer; // nullptr: nothing is asked
        bool goesOn;        // the document is replaced, or the window may close
    };
    const Case cases[] = {
        {"FileNew", false, nullptr, true},   {"FileLoad", false, nullptr, true},   {"Close", false, nullptr, true},
        {"FileNew", true, "Cancel", false},  {"FileLoad", true, "Cancel", false},  {"Close", true, "Cancel", false},
        {"FileNew", true, "&Discard", true}, {"FileLoad", true, "&Discard", true}, {"Close", true, "&Discard", true},
        {"FileNew", true, "Save &As", true}, {"Close", true, "Save &As", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.typed ? " typed " : " untyped ") + (c.answer ? c.answer : "-"));
        const QString path = writeDoc(QStringLiteral("page.html"), "<p>mine</p>\n");
        QFile::remove(copy);
        winMain &w = openFile(path);
        if (c.typed)
            editor()->append(QStringLiteral("<p>typed</p>\n"));
        const QString mine = text();
        const QByteArray theirs = changeFromOutside(path, true);
        w.tabPane()->setSelectedIndex(2);
        w.tabPane()->setSelectedIndex(0);
        EXPECT_EQ(w.windowTitle().endsWith(QStringLiteral("*")), c.typed) << w.windowTitle().toStdString();

        const qsizetype before = prompts->shown().size();
        if (c.answer)
            prompts->expect(QStringLiteral("choice"), QString::fromLatin1(c.answer));
        if (c.answer && QByteArray(c.answer) == "Save &As")
            prompts->expect(QStringLiteral("saveFile"), copy);
        const bool close = QByteArray(c.command) == "Close";
        const bool load = QByteArray(c.command) == "FileLoad";
        if (load && c.goesOn)
            prompts->expect(QStringLiteral("openFile"), other);
        const bool wentOn = close ? closeDocumentCheck(w) : (w.runMenuAction(QString::fromLatin1(c.command)), true);
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        if (c.answer) {
            ASSERT_GT(prompts->shown().size(), before);
            const testsupport::ScriptedPrompts::Shown &question = prompts->shown().at(before);
            EXPECT_EQ(question.kind, QStringLiteral("choice"));
            EXPECT_TRUE(question.text.startsWith(kChangedOutside));
            EXPECT_TRUE(question.text.contains(
                QStringLiteral("Discard throws away your changes and keeps the other program's file.")));
            EXPECT_TRUE(question.text.contains(QStringLiteral("Save As saves your changes in another file")));
            EXPECT_EQ(question.request.toStringList(),
                      (QStringList{QStringLiteral("Save &As"), QStringLiteral("&Discard"), QStringLiteral("Cancel")}));
        }
        EXPECT_FALSE(prompts->shownKinds().contains(QStringLiteral("savePrompt"))) << "no \"unsaved changes\"";
        EXPECT_EQ(readBytes(path), theirs) << "the other program's text stays";
        if (close) {
            EXPECT_EQ(wentOn, c.goesOn);
        }
        const bool replaced = !close && c.goesOn;
        EXPECT_EQ(text() == mine, !replaced);
        if (c.answer && QByteArray(c.answer) == "Save &As") {
            EXPECT_EQ(readBytes(copy), mine.toUtf8());
        }
        closeWindow();
    }
}

TEST_F(Lifecycle, AFailedWriteKeepsTheOldFileWholeAndTheDocumentUnsaved)
{
    QByteArray old = "<p>old</p>\n";
    const QString path = writeDoc(QStringLiteral("page.html"), old);
    winMain &w = openFile(path);
    editor()->loadDocumentText(QString(64 * 1024, QLatin1Char('x')));
    {
        FileSizeLimit diskFull(16 * 1024);
        prompts->expect(QStringLiteral("message"));
        EXPECT_FALSE(SaveDocumentWithSync(w, false));
    }
    ASSERT_EQ(prompts->messages().size(), 1);
    // The reason the system gave, not an "Unknown error" for the short write before it.
    EXPECT_EQ(prompts->messages().first(),
              QStringLiteral("Error saving file: ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(HasUnsavedChanges(w));
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        EXPECT_TRUE(name == QLatin1String("page.html") || isTempPageName(name))
            << "left behind: " << name.toStdString();

    // The folder goes away: the same message, the binding stays, and a later Save tries it again.
    const QString folder = makeFolder(QStringLiteral("gone"));
    const QString inGone = folder + QStringLiteral("/new.html");
    prompts->expect(QStringLiteral("saveFile"), inGone);
    EXPECT_TRUE(SaveDocument(w, true));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_TRUE(prompts->messages().last().startsWith(QStringLiteral("Error saving file: ")));
    EXPECT_EQ(w.document().currentFile, QDir::toNativeSeparators(inGone));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - new.html   [Edit]  *"));
    QDir().mkpath(folder);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(readBytes(inGone).size(), 64 * 1024);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - new.html   [Edit]"));
}

TEST_F(Lifecycle, AConvertedMarkdownDocumentNeverOverwritesItsMarkdown)
{
    const QString folder = makeFolder(QStringLiteral("notes"));
    const QString md = folder + QStringLiteral("/notes.md");
    const QByteArray markdown = "# Notes\n\nText.\n";
    writeBytes(md, markdown);
    winMain &w = openWindow();
    load(w, md);

    // Cancelled: still bound to the Markdown file, which is untouched.
    prompts->expect(QStringLiteral("saveFile"), QString());
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(prompts->shown().last().request.toStringList(),
              (QStringList{kSaveFilter, folder + QStringLiteral("/notes.html")}));
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("notes.md"));
    EXPECT_EQ(readBytes(md), markdown);

    const QString html = folder + QStringLiteral("/notes.html");
    prompts->expect(QStringLiteral("saveFile"), html);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(readBytes(md), markdown);
    EXPECT_EQ(readBytes(html), text().toUtf8());
    EXPECT_EQ(w.document().currentFileName, QStringLiteral("notes.html"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - notes.html   [Edit]"));
    // From now on it is an ordinary document.
    editor()->append(QStringLiteral("<!-- more -->"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_TRUE(readBytes(html).endsWith("<!-- more -->"));
}

TEST_F(Lifecycle, SaveAsIntoAnotherFolderRemovesThePagesOfTheFolderLeft)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    writeBytes(a + QStringLiteral("/page.html"), "<p>a</p>");
    winMain &w = openFile(a + QStringLiteral("/page.html"));
    w.tabPane()->setSelectedIndex(2); // writes a preview page in a
    writeBytes(a + QStringLiteral("/temp_wysiwyg_7.html"), "the user's");
    ASSERT_EQ(tempPages(a).size(), 2);

    // Save As in the same folder keeps the page; into another folder removes it, and only it.
    prompts->expect(QStringLiteral("saveFile"), a + QStringLiteral("/copy.html"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSaveAs")));
    EXPECT_EQ(tempPages(a).size(), 2);
    prompts->expect(QStringLiteral("saveFile"), b + QStringLiteral("/moved.html"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSaveAs")));
    EXPECT_EQ(tempPages(a), QStringList{QStringLiteral("temp_wysiwyg_7.html")});
    EXPECT_EQ(readBytes(b + QStringLiteral("/moved.html")), QByteArray("<p>a</p>"));
    // On the preview tab the saved text is shown again, from a page in the new folder.
    EXPECT_EQ(QFileInfo(w.previewTempPage().path()).absolutePath(), b);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - moved.html   [Preview]"));
}

// ---- Change tests and title ----

TEST_F(Lifecycle, ChangeTestsCompareTheTextWithTheFileExactly)
{
    const QString original = QStringLiteral("<html>\r\n<body>\r\n    <p>Text</p>\r\n</body>\r\n</html>");
    const QString path = writeDoc(QStringLiteral("page.html"), original.toUtf8());
    winMain &w = openFile(path);
    struct Case {
        QString text;
        bool changed;
        const char *why;
    };
    QString upper = original;
    upper.replace(QStringLiteral("<p>"), QStringLiteral("<P>"));
    QString reindented = original;
    reindented.replace(QStringLiteral("    <p>"), QStringLiteral("\t<p>"));
    const Case cases[] = {
        {original, false, "unchanged"},
        {upper, true, "letter case only"},
        {reindented, true, "indentation only"},
        {original + QString(20, QLatin1Char(' ')), true, "20 more blanks"},
        {original + QString(21, QLatin1Char(' ')), true, "21 more blanks"},
        {original.left(original.size() - 1) + QLatin1Char('L'), true, "same length"},
    };
    for (const Case &c : cases) {
        editor()->loadDocumentText(c.text);
        EXPECT_EQ(HasUnsavedChanges(w), c.changed) << c.why;
        EXPECT_EQ(HasUnsavedChangesQuick(w), c.changed) << c.why;
    }

    editor()->loadDocumentText(original);
    QFile::remove(path);
    EXPECT_TRUE(HasUnsavedChanges(w)) << "file deleted";
    EXPECT_TRUE(HasUnsavedChangesQuick(w));
    // A folder in its place is another program's doing: the text is as it was read.
    QDir().mkpath(path);
    EXPECT_FALSE(HasUnsavedChanges(w)) << "a folder in the file's place";
    EXPECT_FALSE(HasUnsavedChangesQuick(w));
}

TEST_F(Lifecycle, TitleFollowsTheStateAtEachRefresh)
{
    winMain &w = openWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor   [Edit]  *"));
    const QString path = docPath(QStringLiteral("t.html"));
    prompts->expect(QStringLiteral("saveFile"), path);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - t.html   [Edit]"));

    editor()->append(QStringLiteral(" "));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - t.html   [Edit]")) << "only a refresh changes it";
    UpdateWindowTitle(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - t.html   [Edit]  *"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    w.tabPane()->setSelectedIndex(2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - t.html   [Preview]"));
    QFile::remove(path);
    UpdateWindowTitle(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Zovezur HTML Editor - t.html   [Preview]  *"));
}

// ---- Temporary pages ----

TEST_F(Lifecycle, CleanupRemovesThePagesTheWindowWroteByTheirNamesAndNothingElse)
{
    const QString folder = makeFolder(QStringLiteral("site"));
    const QString outside = makeFolder(QStringLiteral("outside"));
    const QString doc = folder + QStringLiteral("/index.html");
    writeBytes(doc, "<p>x</p>");
    // Files the window did not write, whatever their names: another run's pages, the user's own.
    const QStringList others = {QStringLiteral("Temp_Preview_3.HTML"), QStringLiteral("temp_preview_1.html"),
                                QStringLiteral("temp_preview_123.html"), QStringLiteral("temp_wysiwyg_2.html")};
    for (const QString &name : others)
        writeBytes(folder + QLatin1Char('/') + name, "theirs");

    winMain &w = openFile(doc);
    const auto writePreviewPage = [&] {
        w.tabPane()->setSelectedIndex(2);
        w.tabPane()->setSelectedIndex(0);
        return QDir::fromNativeSeparators(w.previewTempPage().path());
    };
    const QString ours = writePreviewPage();
    ASSERT_TRUE(QFileInfo::exists(ours));
    CleanupTempFiles(w);
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(w.previewTempPage().path().isEmpty());
    // What the folder holds besides the document.
    const auto left = [&] {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        names.removeAll(QStringLiteral("index.html"));
        return names;
    };
    EXPECT_EQ(left(), others);
    for (const QString &name : others)
        EXPECT_EQ(readBytes(folder + QLatin1Char('/') + name), QByteArray("theirs"));

    // A page put in place of the window's own by a link: the link goes, what it points to stays.
    const QString linked = writePreviewPage();
    writeBytes(outside + QStringLiteral("/target.html"), "target");
    ASSERT_TRUE(QFile::remove(linked));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.html"), linked));
    CleanupTempFiles(w);
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(readBytes(outside + QStringLiteral("/target.html")), QByteArray("target"));

    // The window's page goes also when its document is gone.
    const QString orphan = writePreviewPage();
    QFile::remove(doc);
    CleanupTempFiles(w);
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_EQ(left(), others);
}

TEST_F(Lifecycle, TheOpenDocumentIsNeverSweptAwayWhateverItsName)
{
    // Saved under the name of its own preview page, the document stays through the next preview, a Load
    // that is cancelled and the clean-up that closing runs.
    const QString folder = makeFolder(QStringLiteral("pages"));
    const QString page = folder + QStringLiteral("/page.html");
    writeBytes(page, "<p>x</p>");
    winMain &w = openFile(page);
    w.tabPane()->setSelectedIndex(2); // writes a preview page
    w.tabPane()->setSelectedIndex(0);
    const QString asPage = QDir::fromNativeSeparators(w.previewTempPage().path());
    ASSERT_TRUE(isTempPageName(QFileInfo(asPage).fileName()));
    editor()->loadDocumentText(QStringLiteral("<p>kept</p>"));
    prompts->expect(QStringLiteral("saveFile"), asPage);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSaveAs")));
    ASSERT_EQ(readBytes(asPage), QByteArray("<p>kept</p>"));
    w.tabPane()->setSelectedIndex(2);
    load(w, QString());
    CleanupTempFiles(w);
    EXPECT_EQ(readBytes(asPage), QByteArray("<p>kept</p>"));
    EXPECT_EQ(tempPages(folder), QStringList{QFileInfo(asPage).fileName()});
}

} // namespace
