/*
 * Turns the source editor's text into one HTML file on disk and reports the outcome in message
 * boxes. The command checks the tab and the text first, then asks for a path, and converts only
 * once it has one, so a cancelled dialog costs no conversion. The converter receives the question
 * about outside files as a callback and hands back lists of paths, which the helpers here turn
 * into the lines of the success message. A returned error and a thrown one end in the same catch
 * block.
 */
#include "html/export_command.h"

#include "app/win_main.h"
#include "document/document_file.h"
#include "document/file_types.h"
#include "html/save_target.h"
#include "html/single_file_export.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "visual/view_switching.h"
#include "visual/window_title.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The most references one line names; the rest are counted, so 13 values give ten names and " and
// 3 more".
constexpr int kNamedReferences = 10;

void message(const QString &text)
{
    Prompts::instance().message(text);
}

// A line of the success message: a head and the references under it, as many as fit.
QString referencesLine(const QString &head, const QStringList &values)
{
    QStringList named = values.mid(0, kNamedReferences);
    QString line = head + named.join(QStringLiteral(", "));
    if (values.size() > kNamedReferences)
        line += QStringLiteral(" and %1 more").arg(values.size() - kNamedReferences);
    return line;
}

// Asks, over the main window, whether the files outside the document's folder may be built in.
bool mayBuildInOutsideFiles(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    // One answer covers all the listed paths, so the list is shown without a cap; true lets the
    // files be built in.
    return Prompts::instance().question(QStringLiteral("This page uses files from outside its folder:") + kCrLf
                                        + shown.join(kCrLf) + kCrLf + kCrLf
                                        + QStringLiteral("Build them into the export? No keeps them as references."));
}

// The lines of the success message after "Saved to:": what is not there, what stayed a reference, and
// every file built in from outside the document's folder.
QString referenceLines(const SingleFileExport &result)
{
    QString lines;
    if (!result.missing.isEmpty())
        lines += kCrLf + referencesLine(QStringLiteral("Not found, not embedded: "), result.missing);
    if (!result.leftExternal.isEmpty())
        lines += kCrLf + referencesLine(QStringLiteral("Kept as references, not embedded: "), result.leftExternal);
    // The two lists of outside files are joined whole rather than through referencesLine, so none
    // of them disappears behind a count.
    if (!result.outsideKept.isEmpty())
        lines += kCrLf + QStringLiteral("Kept as references, outside the document's folder: ")
            + result.outsideKept.join(QStringLiteral(", "));
    if (!result.builtInFromOutside.isEmpty()) {
        QStringList shown;
        for (const QString &path : result.builtInFromOutside)
            shown << QDir::toNativeSeparators(path);
        lines +=
            kCrLf + QStringLiteral("Built in from outside the document's folder: ") + shown.join(QStringLiteral(", "));
    }
    return lines;
}

} // namespace

bool FileExportSingleFile_Action(winMain &w)
{
    if (shownView(w) != View::Source) {
        message(QStringLiteral("Single file export is only available in the HTML Edit tab."));
        return true;
    }
    try {
        const QString text = w.sourceEditor().documentText();
        if (text.trimmed().isEmpty()) {
            message(QStringLiteral("No HTML content to export."));
            return true;
        }
        const QString filter = FileTypeGroup1::filter({FileTypeGroup1::HTML(), FileTypeGroup1::Any()});
        QString path =
            Prompts::instance().saveFileName(QStringLiteral("Export Single File HTML5"), filter,
                                             suggestedSavePath(w, QStringLiteral("single-file-export.html")));
        // An empty path means the dialog was cancelled. The test has to come before the default
        // extension is added, which could make an empty path look like a chosen one.
        if (path.isEmpty())
            return true;
        path = withDefaultExtension(path, QStringLiteral(".html"));

        const SingleFileExport result =
            ConvertToSingleFileHTML5(text, w.document().currentFile, w.conversionLog, mayBuildInOutsideFiles);
        // Throwing here skips the write and the success message, and the catch below words this
        // failure like any other.
        if (result.error)
            throw AppError(*result.error);
        DocumentFile::write(path, result.text, DocumentFile::Encoding::Utf8);

        message(QStringLiteral("Single file HTML5 export completed successfully!") + kCrLf
                + QStringLiteral("Saved to: ") + QFileInfo(path).fileName() + referenceLines(result));
    } catch (...) {
        message(QStringLiteral("Error exporting single file HTML5: ") + currentExceptionMessage());
    }
    // Reached after a success and after a caught failure alike; the early returns above skip it.
    UpdateWindowTitle(w);
    return true;
}
