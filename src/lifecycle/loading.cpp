#include "lifecycle/loading.h"

#include "app/win_main.h"
#include "document/document_file.h"
#include "document/file_types.h"
#include "document/markdown.h"
#include "html/html5_commands.h"
#include "lifecycle/charset_saving.h"
#include "lifecycle/closing.h"
#include "platform/errors.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "platform/worker_process.h"
#include "source/editor_setup.h"
#include "visual/temp_pages.h"
#include "visual/view_switching.h"
#include "visual/visual_page.h"
#include "visual/window_title.h"

#include <QDir>
#include <QFileInfo>

void openHtml(winMain &w, const QString &path)
{
    // Read whole before anything changes: a file that cannot be read leaves the open document as it was.
    const DocumentFile::Content content = DocumentFile::read(path);
    SourceEditor &editor = w.sourceEditor();
    editor.loadDocumentText(content.text, content.escapes);
    w.openDocument().opened(path, content, editor.bytesFrom(0), editor.lineEnd());
    setShortWindowTitle(w);
    // The shown view follows; the previous page's edits are not copied back.
    Q_EMIT w.documentReplaced(DocumentArrival::Document);
    showInvalidBytes(editor, content.fault);
    if (!content.fault.isValid())
        Prompts::instance().message(invalidFileMessage(QFileInfo(path).fileName(), content.fault));
}

namespace {
void openMarkdown(winMain &w, const QString &path)
{
    const DocumentFile::Content content = DocumentFile::read(path);
    // A conversion that fails leaves the document, and the file it is bound to, as they were.
    if (!LoadMarkdown(w, content.text))
        return;
    // The HTML is never written over the Markdown: the owner keeps the page as made, and no file record.
    SourceEditor &editor = w.sourceEditor();
    w.openDocument().openedMarkdown(path, editor.bytesFrom(0), editor.lineEnd());
    setShortWindowTitle(w);
    Q_EMIT w.documentReplaced(DocumentArrival::Document);
}
} // namespace

QString markdownPageText(const QString &css, const QString &body)
{
    const QString crlf = QStringLiteral("\r\n");
    QString page;
    page.reserve(css.size() + body.size() + 48);
    page += QStringLiteral("<html>") + crlf + QStringLiteral("<head>") + crlf;
    page += css;
    page += crlf + QStringLiteral("</head>") + crlf + QStringLiteral("<body>") + crlf;
    page += body;
    page += crlf + QStringLiteral("</body>");
    return page;
}

void runRestoringDocumentOnFailure(winMain &w, const std::function<void()> &steps)
{
    SourceEditor &editor = w.sourceEditor();
    const QString oldText = editor.documentText();
    const ByteEscapes::Places oldEscapes = editor.escapePlaces();
    const View oldView = shownView(w);
    const qint64 oldLastTab = w.lastTabIndex;
    try {
        steps();
    } catch (...) {
        if (editor.documentText() != oldText)
            editor.loadDocumentText(oldText, oldEscapes);
        // A tab switch that ran keeps its own record; otherwise the old record stands.
        if (shownView(w) == oldView)
            w.lastTabIndex = oldLastTab;
        throw;
    }
}

bool LoadMarkdown(winMain &w, const QString &markdown)
{
    QString text = markdown;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    w.m = std::make_shared<MarkdownDocument>(text, MarkdownDocument::kDefaultFlags);
    bool compiled = false;
    try {
        compiled = w.m->Compile(MarkdownDocument::kDefaultFlags);
    } catch (const RunCancelled &) {
        return false; // the user's own choice: nothing changed, nothing to say
    } catch (...) {
        // The library crashed or its run failed: nothing has changed yet.
        Prompts::instance().message(QStringLiteral("Error converting Markdown: ") + currentExceptionMessage());
        return false;
    }
    if (!compiled) {
        Prompts::instance().message(QStringLiteral("Failed to process data"));
        return false;
    }
    const QString page = markdownPageText(w.m->CSS(), w.m->Document());

    runRestoringDocumentOnFailure(w, [&] {
        w.sourceEditor().loadDocumentText(page);
        // The source view counts as the tab shown before, so the tab change made by the conversion does
        // not copy the previous document's visual page over the new page.
        w.lastTabIndex = 0;
        ConverttoHTML5TidyAll(w);
        SetupHTML5(w);
        // The conversion and formatting write their own line ends: Return follows the page they made.
        w.sourceEditor().followDocumentLineEnds();
        VisualPage::of(w.visualView()).loadText(page);
    });
    return true;
}

bool FileLoad_Action(winMain &w)
{
    if (!mayReplaceDocument(w))
        return true;
    CleanupTempFiles(w);
    const QString filter =
        FileTypeGroup1::filter({FileTypeGroup1::HTML(), FileTypeGroup1::MD(), FileTypeGroup1::Any()});
    const QString chosen = Prompts::instance().openFileName(QStringLiteral("Open HTML File"), filter, QString());
    if (!chosen.isEmpty() && QFileInfo::exists(chosen)) {
        const QString path = QFileInfo(chosen).absoluteFilePath();
        try {
            if (QFileInfo(path).suffix().compare(QLatin1String("md"), Qt::CaseInsensitive) == 0)
                openMarkdown(w, path);
            else
                openHtml(w, path);
        } catch (...) {
            Prompts::instance().message(QStringLiteral("Error loading file: ") + currentExceptionMessage());
        }
    }
    UpdateWindowTitle(w);
    return true;
}
