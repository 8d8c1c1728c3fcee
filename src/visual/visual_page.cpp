/*
 * Puts pages into the visual view and turns the edits made there into changes to the editor's
 * text. The four loading methods first go through pageLoading, which notes the source version and
 * drops the starts and history, and only then give the view its new content. Later,
 * prepareWriteBack works out starts from the recorded body, and writeBack combines them with the
 * history and the recorded changes into one source edit. The page contract script is built from
 * the script text of the editable pages themselves, so the two stay in step.
 */
#include "visual/visual_page.h"

#include "app/win_main.h"
#include "platform/errors.h"
#include "platform/page_scripts.h"
#include "platform/web_view.h"
#include "visual/editable_page.h"
#include "visual/visual_scripts.h"

#include <QStringList>

QString initialVisualPageText()
{
    // The script tag below must stay the first one and carry no attributes: firstScriptText looks
    // for exactly that spelling when it cuts the script out for the page contract.
    static const QStringList lines = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang='en'>"),
        QStringLiteral("<head>"),
        QStringLiteral("    <meta charset='UTF-8'>"),
        QStringLiteral("    <meta name='viewport' content='width=device-width, initial-scale=1.0'>"),
        QStringLiteral("    <title>WYSIWYG Editor</title>"),
        QStringLiteral("    <style>"),
        QStringLiteral("        body { margin: 0; padding: 10px; font-family: Arial, sans-serif; }"),
        QStringLiteral("        .editable { min-height: 400px; border: 1px solid #ccc; padding: 10px; }"),
        QStringLiteral("        .editable:focus { outline: 2px solid #007acc; }"),
        QStringLiteral("        a {"),
        QStringLiteral("            color: #007acc;"),
        QStringLiteral("            text-decoration: underline;"),
        QStringLiteral("        }"),
        QStringLiteral("    </style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("    <div class='editable' contenteditable='true' id='editor'>"),
        QStringLiteral("        <h1>Welcome to WYSIWYG Editor</h1>"),
        QStringLiteral("        <p>Start typing here... This is a visual HTML editor!</p>"),
        QStringLiteral("        <p>You can use the toolbar buttons to format your text.</p>"),
        QStringLiteral("        <ul>"),
        QStringLiteral("            <li>Bold, italic, and underline text</li>"),
        QStringLiteral("            <li>Create headings and lists</li>"),
        QStringLiteral("            <li>Insert links and images</li>"),
        QStringLiteral("            <li>Change text colors</li>"),
        QStringLiteral("        </ul>"),
        QStringLiteral("        <p>Use the <strong>Sync\u2192HTML</strong> button to transfer your changes to the HTML "
                       "editor.</p>"),
        QStringLiteral("    </div>"),
        QStringLiteral("    <script>"),
        QStringLiteral("        window.editorDirty = false;"),
        QStringLiteral("        document.getElementById('editor').addEventListener('keydown', function(e) {"),
        QStringLiteral("            if (e.key === 'Tab') {"),
        QStringLiteral("                e.preventDefault();"),
        QStringLiteral("                document.execCommand('insertHTML', false, '&nbsp;&nbsp;&nbsp;&nbsp;');"),
        QStringLiteral("            }"),
        QStringLiteral("        });"),
        QStringLiteral("        document.getElementById('editor').addEventListener('input', function() {"),
        QStringLiteral("            window.editorDirty = true;"),
        QStringLiteral("        });"),
        QStringLiteral("        document.getElementById('editor').addEventListener('paste', function() {"),
        QStringLiteral("            window.editorDirty = true;"),
        QStringLiteral("        });"),
        QStringLiteral("        function resetDirtyFlag() {"),
        QStringLiteral("            window.editorDirty = false;"),
        QStringLiteral("        }"),
        QStringLiteral("    </script>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void InitializeWYSIWYG(winMain &w)
{
    // The view must already have its VisualPage, otherwise of() throws AppError and nothing is
    // loaded.
    VisualPage::of(w.visualView()).loadInitialPage();
}

namespace {

// The content of the first script element of a page text, as the page's parser gives it (line ends LF).
QString firstScriptText(const QString &page)
{
    const qsizetype open = page.indexOf(QLatin1String("<script>"));
    const qsizetype close = page.indexOf(QLatin1String("</script>"), open);
    // Both results are tested here, after both searches, so a page without either tag gives an
    // empty text instead of a wrong cut.
    if (open < 0 || close < 0)
        return QString();
    // 8 is the length of the opening tag: with open at 100 and close at 150, the 42 characters
    // from 108 are taken. An HTML parser turns CR LF into LF, so the text must be changed likewise
    // to equal what the page holds.
    return page.mid(open + 8, close - open - 8).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

QString visualPageContractScript()
{
    // Reading both scripts out of the page texts means that an edit to either page's script
    // reaches the contract without a second copy to keep up to date.
    const QString documentScript = firstScriptText(editablePageHeadBlock());
    const QString initialScript = firstScriptText(initialVisualPageText());
    return pageScriptCall(u"page-contract", {documentScript, initialScript});
}

namespace {

void installVisualPageContract(WebView &view)
{
    // Both scripts have to be in the view before the load starts, so the loading methods call this
    // ahead of loadText or loadFile.
    view.setPageScript(QStringLiteral("zovezur-page-contract"), visualPageContractScript());
    view.setPageScript(QStringLiteral("zovezur-visual-editing"), visualEditingScript());
}

} // namespace

// The view is the QObject parent and deletes this object, so m_view needs no null check and no
// caller may delete the page.
VisualPage::VisualPage(WebView &view) : QObject(&view), m_view(view), m_recording(new BodyRecording(view)) {}

VisualPage &VisualPage::of(const WebView &view)
{
    // An empty name matches a child of any name, so the type alone decides. The page found can be
    // changed even though the view is const.
    VisualPage *page = view.findChild<VisualPage *>(QString(), Qt::FindDirectChildrenOnly);
    if (!page)
        throw AppError(QStringLiteral("The view keeps no visual page."));
    return *page;
}

void VisualPage::pageLoading(std::optional<quint64> sourceVersion)
{
    // With no version here, the comparison in prepareWriteBack fails for every source version, so
    // such a page never gets starts.
    m_loadedFrom = sourceVersion;
    m_starts.clear();
    m_history.clear();
}

void VisualPage::loadInitialPage()
{
    pageLoading(std::nullopt);
    installVisualPageContract(m_view);
    m_view.loadText(initialVisualPageText());
}

void VisualPage::loadEditablePage(const QString &path, quint64 sourceVersion)
{
    pageLoading(sourceVersion);
    installVisualPageContract(m_view);
    m_view.loadFile(path);
}

// Installs no scripts itself, unlike the two methods above, and adds nothing to the text.
void VisualPage::loadText(const QString &text, std::optional<quint64> sourceVersion)
{
    pageLoading(sourceVersion);
    m_view.loadText(text);
}

void VisualPage::leave()
{
    pageLoading(std::nullopt);
    m_view.loadText(QString());
}

void VisualPage::prepareWriteBack(quint64 sourceVersion, const std::function<QString()> &sourceText)
{
    // Starts worked out for another text would not fit this one. A page loaded from version 7
    // while the editor is at 8 loses its starts; an empty m_loadedFrom differs from any version
    // and ends here too.
    if (m_loadedFrom != sourceVersion) {
        m_starts.clear();
        return;
    }
    m_starts.prepare(sourceVersion, sourceText, m_recording->recordedVersion(), m_recording->recordedBody());
}

std::vector<AlignmentStart> VisualPage::writeBackStarts(quint64 sourceVersion) const
{
    // The recording's version is read at the time of the call, so edits recorded since
    // prepareWriteBack count in the lookup.
    return m_starts.startsFor(sourceVersion, m_recording->recordedVersion());
}

BodySourceEdit VisualPage::writeBack(const QString &source, quint64 sourceVersion, BodyChanges &&changes)
{
    // The edit must be computed before the next statement empties changes, which it reads. It is
    // returned for the caller to apply; source itself is not altered.
    const BodySourceEdit edit =
        writeBackBodyChange(source, changes.recorded, changes.change, writeBackStarts(sourceVersion), &m_history);
    // The parameter is only a reference to the caller's object, so returning would not free its
    // contents; assigning an empty value does.
    changes = BodyChanges();
    m_starts.release();
    return edit;
}
