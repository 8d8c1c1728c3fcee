#include "visual/preview.h"

#include "app/win_main.h"
#include "document/page_files.h"
#include "platform/file_writes.h"
#include "platform/prompts.h"
#include "platform/served_kinds.h"
#include "platform/served_pages.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// What the user answered about the files outside the document's folder that its page names: the open
// document's owner keeps them, and lets them go when another document is open.
using OutsideFilesAnswers = PreviewAnswers;

OutsideFilesAnswers &answersOf(winMain &w)
{
    return w.openDocument().previewAnswers();
}

// Whether the preview could ever serve a file the page names: a file of a kind a page shows, named by a
// name of the same kind.
bool isServable(const NamedPageFile &named)
{
    const LocalKind kind = kindOfFile(named.file);
    return kind != LocalKind::None
        && std::any_of(named.namedAs.begin(), named.namedAs.end(),
                       [kind](const QString &path) { return kindOfFile(path) == kind; });
}

// Asks, over the main window, whether the preview may show these files from outside the document's
// folder: each is named by its path, those of one folder together, a blank line between folders.
bool mayShowOutsideFiles(const QStringList &paths)
{
    QMap<QString, QStringList> byFolder;
    for (const QString &path : paths)
        byFolder[QFileInfo(path).absolutePath()].append(QDir::toNativeSeparators(path));
    QStringList groups;
    for (const QStringList &files : std::as_const(byFolder))
        groups << files.join(kCrLf);
    return Prompts::instance().question(
        QStringLiteral("This page uses files from outside its folder:") + kCrLf + groups.join(kCrLf + kCrLf) + kCrLf
        + kCrLf
        + QStringLiteral("Show them in the preview? No keeps them out. The answer holds until the document is "
                         "opened again."));
}

QString leftOutStatus(qsizetype count)
{
    return count == 1
        ? QStringLiteral("The preview leaves out 1 file from outside the document's folder.")
        : QStringLiteral("The preview leaves out %1 files from outside the document's folder.").arg(count);
}

// The files the page of the document may show wherever they are, of those it names (namedPageFiles): those
// of its own inside the document's folder tree, and those outside it (or reached through a link into a
// hidden folder) that the user let it have, asked once for each the preview could serve, before the page
// is shown. The status line tells how many it could not have.
QStringList pageFilesOf(winMain &w, const QString &document, const QList<NamedPageFile> &namedFiles)
{
    const QString folder = QDir::cleanPath(QFileInfo(document).absolutePath());
    const QString tree = QDir(folder).canonicalPath();
    QStringList files, outside;
    for (const NamedPageFile &named : namedFiles) {
        if (isFolderTreeFile(named.file, named.namedAs, tree, folder, AskedBy::Markup))
            files.append(named.file);
        else if (isServable(named))
            outside.append(named.file);
    }
    OutsideFilesAnswers &answers = answersOf(w);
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

bool UpdatePreview(winMain &w)
{
    if (shownView(w) != View::Preview) {
        w.previewView().loadText(QString());
        return true;
    }
    // Shown while it is read, the page is styled and laid out again each time a piece of it has come in, which
    // on a large page takes most of the load (the engine hands it over from the program a small piece at a
    // time): the view shows the page once its document is read whole, and its images and other files come in
    // as the page is shown (one that never answers holds nothing up).
    WebView &view = w.previewView();
    view.hide();
    auto *waiting = new QObject(&view);
    const auto showPage = [&view, waiting] {
        view.show();
        waiting->deleteLater();
    };
    QObject::connect(&view, &WebView::pageParsed, waiting, showPage);
    QObject::connect(&view, &WebView::pageLoaded, waiting, showPage);
    bool loading = false;
    try {
        loading = loadPreview(w);
    } catch (...) {
        view.show();
        delete waiting;
        throw;
    }
    if (!loading) {
        view.show();
        delete waiting;
    }
    return loading;
}

bool loadPreview(winMain &w)
{
    SourceEditor &editor = w.sourceEditor();
    WebView &view = w.previewView();
    const QString file = w.document().currentFile;
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        view.setPageFiles({});
        view.loadText(editor.documentText());
        return true;
    }
    const QString document = w.document().path();
    // The text decoded, the files it names found and its page written take a large page a tenth of a second
    // each: on a thread of their own, the window waiting.
    struct Read {
        QString text;
        QList<NamedPageFile> namedFiles;
        bool done = false;
    };
    const auto read = std::make_shared<Read>();
    const quint64 version = editor.textVersion();
    std::optional<QString> page;
    bool written = true;
    try {
        page = w.previewTempPage().replaceBesideWaiting(
            file,
            [source = editor.textCopy(), document, read] {
                read->text = source.text();
                read->namedFiles = namedPageFiles(read->text, document);
                read->done = true;
                return read->text;
            },
            QStringLiteral("Loading the preview…"));
        if (!page)
            return false;
    } catch (...) {
        written = false;
    }
    if (!read->done) {
        read->text = editor.documentText();
        read->namedFiles = namedPageFiles(read->text, document);
    }
    editor.keepTextCopy(read->text, version);
    view.setPageFiles(pageFilesOf(w, document, read->namedFiles));
    if (written) {
        try {
            view.loadFile(*page);
            return true;
        } catch (...) {
        }
    }
    // The text itself, resolved against the document's folder; failing that (a page too large to hand over
    // directly cannot be written there), with no base folder at all.
    try {
        view.loadText(read->text, QFileInfo(file).absolutePath(), copyPermissions(file));
    } catch (...) {
        view.loadText(read->text, QString(), copyPermissions(file));
    }
    return true;
}
