// Save through the File menu keeps to the charset a real legacy page declares: what the user types goes
// into the file in that charset, or as a character reference, or (asked first) the page becomes UTF-8.
// Every question comes before anything is written.

#include "app/change_tests.h"
#include "platform/source_editor.h"
#include "support/window_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using testsupport::readBytes;

class CharsetSave : public testsupport::WindowTest {
protected:
    // The source editor's caret just before the first occurrence of marker, then text typed there.
    void typeBefore(SourceEditor &editor, const QString &marker, const QString &text)
    {
        const int at = int(editor.documentText().indexOf(marker));
        ASSERT_GE(at, 0) << marker.toStdString();
        editor.setSelectionByIndex(at, at);
        // Key presses that carry the characters, as a keyboard layout that has them gives them.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&editor, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&editor, &release);
        }
    }
};

// A libxslt API page that declares ISO-8859-1 (in its XML declaration and its meta) and holds ASCII only.
TEST_F(CharsetSave, TypedTextGoesIntoALatin1PageInItsOwnCharset)
{
    const QByteArray original = readBytes(testsupport::corpusPath(QStringLiteral("legacy-html4.html")));
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(original.contains("charset=ISO-8859-1"));
    const QString path = writeDoc(QStringLiteral("api.html"), original);
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path});
    SourceEditor &editor = w.sourceEditor();
    ASSERT_EQ(editor.documentText().toLatin1(), original);
    const QByteArray marker = "</title>";
    const qsizetype title = original.indexOf(marker);
    ASSERT_GT(title, 0);

    // "é" fits: one byte, E9, and nothing else of the file changes.
    typeBefore(editor, QString::fromLatin1(marker), QStringLiteral("é"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    QByteArray expected = original;
    expected.insert(title, "\xE9");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_FALSE(HasUnsavedChanges(w));

    // "→" does not: a reference, in the file and in the editor, and the user is told.
    typeBefore(editor, QString::fromLatin1(marker), QStringLiteral("→"));
    prompts->expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    expected.insert(title + 1, "&#8594;");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_TRUE(prompts->messages().last().contains(QStringLiteral("\"ISO-8859-1\"")));
    EXPECT_TRUE(editor.documentText().contains(QStringLiteral("é&#8594;</title>")));
    EXPECT_FALSE(HasUnsavedChanges(w));

    // In the style sheet a reference would not be read as the character: the user is asked first. No
    // leaves the file as it was and the document unsaved.
    typeBefore(editor, QStringLiteral("TD {"), QStringLiteral("→"));
    prompts->expect(QStringLiteral("question"), false);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_TRUE(HasUnsavedChanges(w));

    // Yes: the page declares UTF-8 in both places and is written as UTF-8.
    prompts->expect(QStringLiteral("question"), true);
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
    expected.insert(expected.indexOf("TD {"), "\xE2\x86\x92");
    expected.replace("\xE9", "\xC3\xA9");
    expected.replace("encoding=\"ISO-8859-1\"", "encoding=\"utf-8\"");
    expected.replace("charset=ISO-8859-1", "charset=utf-8");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_FALSE(HasUnsavedChanges(w));
    EXPECT_EQ(prompts->pendingExpectations(), 0);
}

// A Windows-1252 page whose declaration the user changes to UTF-8: Save asks first, Cancel (the default)
// writes nothing, Keep Windows-1252 writes only the edit, Save as UTF-8 writes every character once in UTF-8.
TEST_F(CharsetSave, APageThatNowDeclaresUtf8IsAskedAboutBeforeAnythingIsWritten)
{
    const QByteArray original = "<html><head><meta charset=iso-8859-1></head><body><p>Gr\xFC\xDF"
                                "e</p></body></html>";
    const QString path = writeDoc(QStringLiteral("legacy.html"), original);
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path});
    SourceEditor &editor = w.sourceEditor();
    ASSERT_TRUE(editor.documentText().contains(QStringLiteral("Grüße")));
    const int at = int(editor.documentText().indexOf(QStringLiteral("iso-8859-1")));
    editor.setSelectionByIndex(at, at + 10);
    editor.replaceSelectedText(QStringLiteral("utf-8"));
    QByteArray kept = original;
    kept.replace("iso-8859-1", "utf-8");

    const QStringList buttons{QStringLiteral("Save as &UTF-8"), QStringLiteral("&Keep Windows-1252"),
                              QStringLiteral("Cancel")};
    for (const QString &answer : {buttons[2], buttons[1], buttons[0]}) {
        SCOPED_TRACE(answer.toStdString());
        prompts->expect(QStringLiteral("choice"), answer);
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        EXPECT_EQ(prompts->pendingExpectations(), 0);
        EXPECT_EQ(prompts->shown().last().request.toStringList(), buttons);
        // The question says what Keep Windows-1252 leaves, as the file it writes reads again: "ü" and "ß"
        // are the bytes FC and DF, not UTF-8.
        const QString asked = prompts->shown().last().text;
        EXPECT_TRUE(asked.contains(QStringLiteral("the file then declares UTF-8 while it holds Windows-1252 "
                                                  "bytes, and opened again, it is read as UTF-8 and called not "
                                                  "valid: the byte FC on line 1 and 1 more show as their values "
                                                  "in boxes")))
            << asked.toStdString();
        if (answer == buttons[2]) {
            EXPECT_EQ(readBytes(path), original);
            EXPECT_TRUE(HasUnsavedChanges(w));
        } else if (answer == buttons[1]) {
            EXPECT_EQ(readBytes(path), kept);
            EXPECT_FALSE(HasUnsavedChanges(w));
            editor.append(QStringLiteral(" "));
        } else {
            QByteArray utf8 = kept + " ";
            utf8.replace("Gr\xFC\xDF"
                         "e",
                         "Gr\xC3\xBC\xC3\x9F"
                         "e");
            EXPECT_EQ(readBytes(path), utf8);
            EXPECT_FALSE(HasUnsavedChanges(w));
        }
    }
    // The file Keep Windows-1252 writes opens as the question said.
    const QString keptPath = writeDoc(QStringLiteral("kept.html"), kept);
    prompts->expect(QStringLiteral("openFile"), keptPath).expect(QStringLiteral("message"));
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileLoad")));
    EXPECT_EQ(prompts->pendingExpectations(), 0);
    EXPECT_TRUE(prompts->messages().last().contains(
        QStringLiteral("is not valid UTF-8: line 1 holds the byte FC, which is not UTF-8 there (2 places in all)")))
        << prompts->messages().last().toStdString();
}

} // namespace
