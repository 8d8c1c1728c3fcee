#include "visual/preview.h"

#include "app/win_main.h"
#include "html/single_file_export.h"
#include "platform/file_writes.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr qsizetype kNamedFiles = 10;

// What the user answered about the files outside the document's folder that its page names: the open
// document's owner keeps them, and lets them go when another document is open.
using OutsideFilesAnswers = PreviewAnswers;

OutsideFilesAnswers &answersOf(winMain &w, const QString &document)
{
    Q_UNUSED(document);
    return w.openDocument().previewAnswers();
}

// Asks, over the main window, whether the preview may show these files from outside the document's folder.
bool mayShowOutsideFiles(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths.mid(0, kNamedFiles))
        shown << QDir::toNativeSeparators(path);
    if (paths.size() > kNamedFiles)
        shown << QStringLiteral("and %1 more").arg(paths.size() - kNamedFiles);
    return Prompts::instance().question(QStringLiteral("This page uses files from outside its folder:") + kCrLf
                                        + shown.join(kCrLf) + kCrLf + kCrLf
                                        + QStringLiteral("Show them in the preview? No keeps them out."));
}

QString leftOutStatus(qsizetype count)
{
    return count == 1
        ? QStringLiteral("The preview leaves out 1 file from outside the document's folder.")
        : QStringLiteral("The preview leaves out %1 files from outside the document's folder.").arg(count);
}

// The files the page of the document may show wherever they are: those of its own inside the document's
// folder tree, and those outside it that the user let it have (asked once for each, before the page is
// shown). The status line tells how many it could not have.
QStringList pageFilesOf(winMain &w, const QString &document, const QString &text)
{
    const QString tree = QDir(QFileInfo(document).absolutePath()).canonicalPath();
    const QString under = tree.endsWith(QLatin1Char('/')) ? tree : tree + QLatin1Char('/');
    QStringList files, outside;
    for (const QString &file : pageOwnFiles(text, document))
        (file.startsWith(under) ? files : outside).append(file);
    OutsideFilesAnswers &answers = answersOf(w, document);
    QStringList unanswered;
    for (const QString &file : outside)
        if (!answers.allowed.contains(file) && !answers.refused.contains(file))
            unanswered.append(file);
    if (!unanswered.isEmpty()) {
        const bool yes = mayShowOutsideFiles(unanswered);
        for (const QString &file : unanswered)
            (yes ? answers.allowed : answers.refused).insert(file);
    }
    qsizetype leftOut = 0;
    for (const QString &file : outside) {
        if (answers.allowed.contains(file))
            files.append(file);
        else
            ++leftOut;
    }
    SourceEditor &editor = w.sourceEditor();
    if (leftOut > 0)
        editor.setStatusText(leftOutStatus(leftOut));
    else if (editor.statusText().startsWith(QLatin1String("The preview leaves out ")))
        editor.setStatusText(QString());
    return files;
}

} // namespace

void UpdatePreview(winMain &w)
{
    if (shownView(w) == View::Preview)
        loadPreview(w);
    else
        w.previewView().loadText(QString());
}

void loadPreview(winMain &w)
{
    const QString text = w.sourceEditor().documentText();
    WebView &view = w.previewView();
    const QString file = w.document().currentFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        view.setPageFiles({});
        view.loadText(text);
        return;
    }
    const QString folder = QFileInfo(file).absolutePath();
    view.setPageFiles(pageFilesOf(w, w.document().path(), text));
    try {
        view.loadFile(w.previewTempPage().replaceBeside(file, text));
    } catch (...) {
        // The text itself, resolved against the document's folder; failing that (a page too large to hand
        // over directly cannot be written there), with no base folder at all.
        try {
            view.loadText(text, folder, copyPermissions(file));
        } catch (...) {
            view.loadText(text, QString(), copyPermissions(file));
        }
    }
}
