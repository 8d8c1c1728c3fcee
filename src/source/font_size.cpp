/*
 * Reads, checks, stores and applies the text size of the source editor. The menu command takes the
 * current size and font from the editor's default style, asks for a new size, and passes the
 * answer through the same parser and range check that the stored value meets on loading. An
 * accepted size goes first to the settings file and then to the editor's styles. Loading and
 * saving swallow their errors, so a missing or damaged file only means the default size.
 */
#include "source/font_size.h"

#include "app/win_main.h"
#include "platform/input_request.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr qint64 MinimumSize = 8;
constexpr qint64 MaximumSize = 72;

bool inRange(qint64 size)
{
    return size >= MinimumSize && size <= MaximumSize;
}

QString styleFont(SourceEditor *editor, int style)
{
    // With a null buffer Scintilla only returns the name's length in bytes; the second call fills
    // a buffer one byte longer, for the terminating NUL, which truncate then cuts off.
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, static_cast<char *>(nullptr));
    QByteArray name(length + 1, '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name.data());
    name.truncate(length);
    return QString::fromUtf8(name);
}

void setStyle(SourceEditor *editor, int style, int size, const QByteArray &font)
{
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, style, size);
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, style, font.constData());
}

} // namespace

QString EditorSettingsFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("Zovezur HTML Editor"));
    if (!QDir().mkpath(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("editor_font_size.txt"));
}

std::optional<qint64> parseFontSize(const QString &text)
{
    bool ok = false;
    // Base 10 with a full match: " 14\n" gives 14, while "12.5", "0x10", an empty text or a number
    // too big for 64 bits gives nullopt. The range is left to the callers, so "200" parses.
    const qint64 size = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return size;
}

qint64 LoadEditorFontSizePreference(qint64 defaultSize)
{
    try {
        const QString path = EditorSettingsFile();
        if (path.isEmpty())
            return defaultSize;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return defaultSize;
        const std::optional<qint64> size = parseFontSize(QString::fromUtf8(file.readAll()));
        // An out-of-range value is not clamped: a stored 200 yields defaultSize, not 72.
        return size && inRange(*size) ? *size : defaultSize;
    } catch (...) {
        return defaultSize;
    }
}

void SaveEditorFontSizePreference(qint64 size)
{
    try {
        const QString path = EditorSettingsFile();
        if (path.isEmpty())
            return;
        // QSaveFile writes to a temporary file and replaces the old one only in commit, so a
        // failed write keeps the previous setting.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QByteArray::number(size));
        file.commit();
    } catch (...) {
        // The setting is a convenience: failing to keep it must not disturb the command.
    }
}

QString chooseEditorFontName(const QString &defaultStyleFont)
{
    if (defaultStyleFont.trimmed().isEmpty()
        || defaultStyleFont.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Consolas");
    return defaultStyleFont;
}

void applyEditorFontSize(SourceEditor *editor, int size, const QString &fontName)
{
    const QByteArray font = fontName.toUtf8();
    // Every style, not only those the set-up colours: the line height follows the largest style there is.
    for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style)
        if (style != QsciScintillaBase::STYLE_LINENUMBER)
            setStyle(editor, style, size, font);
    // Size 12 gives line numbers of 11; size 8 stays at 8, not 7.
    setStyle(editor, QsciScintillaBase::STYLE_LINENUMBER, std::max(8, size - 1), font);
    editor->fitLineNumberMargin();
    editor->viewport()->update();
}

bool EditorFontSize_Action(winMain &w)
{
    SourceEditor *editor = &w.sourceEditor();
    const long current = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, QsciScintillaBase::STYLE_DEFAULT);
    const QString fontName = chooseEditorFontName(styleFont(editor, QsciScintillaBase::STYLE_DEFAULT));

    const std::optional<InputResult> asked =
        Prompts::showDialog(InputRequest{QStringLiteral("Font size for the Edit tab"),
                                         QStringLiteral("Font Size (Whole Number 8-72)"), QString::number(current)});
    // No result and an empty answer both end the command silently; an answer of blanks alone goes
    // on to the parser and brings up the message.
    const QString answer = asked ? asked->text : QString();
    if (answer.isEmpty())
        return true;

    const std::optional<qint64> size = parseFontSize(answer);
    if (!size || !inRange(*size)) {
        Prompts::instance().message(QStringLiteral("Please enter a font size between 8 and 72."));
        return true;
    }
    // Saved first: any later set-up of the editor already finds the new size.
    SaveEditorFontSizePreference(*size);
    // The range check above makes the narrowing to int lossless.
    applyEditorFontSize(editor, static_cast<int>(*size), fontName);
    return true;
}
