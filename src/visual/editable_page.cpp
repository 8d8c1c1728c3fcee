/*
 * Turns a document's text into the text of a page that can be edited in place, and supplies the
 * script call that goes with it. The tag scan gives offsets into the source, the pieces to add are
 * collected against those offsets, and one forward pass copies the source with the pieces spliced
 * in. Nothing is parsed into a tree and written out again, so the author's markup stays as typed,
 * apart from loose white space after the body. The style text handed to the script is cut out of
 * the same head block the page receives, so the two cannot drift apart.
 */
#include "visual/editable_page.h"

#include "markup/html_tokens.h"
#include "markup/page_tags.h"
#include "platform/page_scripts.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

using markup::HtmlToken;
using markup::isLooseSpaceAfterBody;
using markup::PageTags;
using markup::scanPageTags;
using markup::tokenizeHtml;

const QString &editablePageHeadBlock()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const QString block = [] {
        // headBlockStyleText() finds the CSS by searching for the bare style tags, so the opening
        // tag must stay without attributes and neither tag may appear earlier in the block, not
        // even in a comment.
        const QStringList lines = {
            QStringLiteral("    "),
            QStringLiteral("    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"),
            QStringLiteral("    <style>"),
            QStringLiteral("        /* Aggressive global reset to strip out hidden layout restrictions on Linux */"),
            QStringLiteral("        * {"),
            QStringLiteral("            max-width: 100% !important;"),
            QStringLiteral("            box-sizing: border-box !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        html, body {"),
            QStringLiteral("            margin: 0 !important;"),
            QStringLiteral("            padding: 0 !important;"),
            QStringLiteral("            width: 100% !important;"),
            QStringLiteral("            height: 100% !important;"),
            QStringLiteral("            background-color: #ffffff !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        body[contenteditable], #editor { "),
            QStringLiteral("            width: 100% !important;"),
            QStringLiteral("            min-width: 100% !important;"),
            QStringLiteral("            height: 100% !important;"),
            QStringLiteral("            padding: 20px !important;"),
            QStringLiteral("            display: block !important;"),
            QStringLiteral("            overflow-x: hidden !important;"),
            QStringLiteral("            overflow-y: auto !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        /* Attach the border overlay to a fixed pseudo-element layer instead of body "
                           "content frame */"),
            QStringLiteral("        html::before {"),
            QStringLiteral("            content: '';"),
            QStringLiteral("            position: fixed;"),
            QStringLiteral("            top: 0;"),
            QStringLiteral("            left: 0;"),
            QStringLiteral("            width: 100%;"),
            QStringLiteral("            height: 100%;"),
            QStringLiteral("            box-shadow: inset 0 0 0 2px #ccc;"),
            QStringLiteral("            pointer-events: none; /* Allows user clicks to pass through straight to the "
                           "text editor underlying layer */"),
            QStringLiteral("            z-index: 99999;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        /* Switch border colors dynamically upon document focus tracking hooks */"),
            QStringLiteral("        html:focus-within::before {"),
            QStringLiteral("            box-shadow: inset 0 0 0 2px #4a90e2 !important;"),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        #editor:focus {"),
            QStringLiteral("            outline: none !important;"),
            QStringLiteral("        }"),
            QStringLiteral("    </style>"),
            QStringLiteral("    <script>"),
            QStringLiteral("        // Dirty flag tracking for performance optimization"),
            QStringLiteral("        window.editorDirty = false;"),
            QStringLiteral("        "),
            QStringLiteral("        // Track changes for smart sync"),
            QStringLiteral("        document.addEventListener('DOMContentLoaded', function() {"),
            QStringLiteral("            var editor = document.getElementById('editor') || document.body;"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('input', function() {"),
            QStringLiteral("                window.editorDirty = true;"),
            QStringLiteral("            });"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('paste', function() {"),
            QStringLiteral("                window.editorDirty = true;"),
            QStringLiteral("            });"),
            QStringLiteral("            "),
            QStringLiteral("            editor.addEventListener('keydown', function(e) {"),
            QStringLiteral("                if (e.key === 'Tab') {"),
            QStringLiteral("                    e.preventDefault();"),
            QStringLiteral(
                "                    document.execCommand('insertHTML', false, '&nbsp;&nbsp;&nbsp;&nbsp;');"),
            QStringLiteral("                }"),
            QStringLiteral("            });"),
            QStringLiteral("        });"),
            QStringLiteral("        "),
            QStringLiteral("        // Function to reset dirty flag"),
            QStringLiteral("        function resetDirtyFlag() { "),
            QStringLiteral("            window.editorDirty = false; "),
            QStringLiteral("        }"),
            QStringLiteral("        "),
            QStringLiteral("        // Function to check if editor has changes"),
            QStringLiteral("        function isDirty() { "),
            QStringLiteral("            return window.editorDirty || false; "),
            QStringLiteral("        }"),
            QStringLiteral("    </script>"),
        };
        // Every line gets a CR LF, the last one too, so whatever follows the block in the page
        // starts on a new line.
        QString text;
        for (const QString &line : lines) {
            text += line;
            text += QStringLiteral("\r\n");
        }
        return text;
    }();
    return block;
}

namespace {

// The leading space matters: the text is put straight behind what an existing body tag already
// holds, or behind a bare "<body", with no other separator. If the tag already has an id, the
// parser keeps the first one, and the head block's script then falls back to document.body.
const QString kEditableAttributes = QStringLiteral(" contenteditable=\"true\" id=\"editor\"");

// A piece of text to add before the character at pos. The offset counts in the original document,
// not in the page being built, so one insertion does not shift another.
struct Insertion {
    qsizetype pos;
    QString text;
};

// The text after the body without the white space around its landmarks: the parser would add that white
// space to the end of the body. Everything else is kept as written.
QString withoutLooseWhiteSpace(QStringView tail)
{
    // Token offsets count from the start of tail, not of the document. Only characters inside a
    // token are copied, so this relies on the tokens covering tail without gaps.
    const std::vector<HtmlToken> tokens = tokenizeHtml(tail);
    QString out;
    out.reserve(tail.size());
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (!isLooseSpaceAfterBody(tail, tokens, k))
            out += tail.sliced(tokens[k].start, tokens[k].end - tokens[k].start);
    return out;
}

} // namespace

QString makeEditablePageText(const QString &documentText)
{
    // A negative offset means the tag is absent; the offsets hold as long as documentText is the
    // text being sliced.
    const PageTags tags = scanPageTags(documentText);

    std::vector<Insertion> insertions;
    // The head block goes where the parser keeps it in the head: before the head end tag, after the head
    // start tag when the head is closed by something else, else before the body.
    qsizetype headPos = tags.contentStart;
    if (tags.headStart >= 0)
        headPos = tags.headEndTag >= 0 ? tags.headEndTag : tags.headStartEnd;
    else if (tags.explicitBody())
        headPos = tags.bodyStart;
    insertions.push_back({headPos, editablePageHeadBlock()});

    // A body that is already editable keeps its own attributes, and the head block is then the
    // only insertion.
    if (!tags.bodyEditable) {
        if (tags.explicitBody())
            insertions.push_back({tags.bodyEnd, kEditableAttributes});
        else // a body start tag where the parser starts the body
            insertions.push_back(
                {tags.contentStart, QStringLiteral("<body") + kEditableAttributes + QStringLiteral(">")});
    }
    // The sort must be stable. Without head and body tags both insertions sit at contentStart, and
    // the head block, pushed first, has to stay ahead of the body start tag or its style and
    // script would land inside the editable body.
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) { return a.pos < b.pos; });

    qsizetype extra = 0;
    for (const Insertion &ins : insertions)
        extra += ins.text.size();
    QString page;
    page.reserve(documentText.size() + extra);
    qsizetype from = 0;
    // Each round copies the source up to the insertion, then the insertion. With positions 3 and
    // 3, the first round copies [0, 3) and the second an empty span, so the texts follow each
    // other directly. Ascending positions keep the length passed to sliced() from going negative.
    for (const Insertion &ins : insertions) {
        page += QStringView(documentText).sliced(from, ins.pos - from);
        page += ins.text;
        from = ins.pos;
    }
    // Only the part from afterBody on is filtered. With from = 40 and afterBody = 90, [40, 90) is
    // copied untouched and the rest loses its loose white space. If afterBody lies before the last
    // insertion, that split would need a negative length, so the remainder is copied whole.
    if (tags.afterBody >= from) {
        page += QStringView(documentText).sliced(from, tags.afterBody - from);
        page += withoutLooseWhiteSpace(QStringView(documentText).sliced(tags.afterBody));
    } else {
        page += QStringView(documentText).sliced(from);
    }
    return page;
}

namespace {

// The content of the head block's style element, as the page's parser gives it (line ends LF).
QString headBlockStyleText()
{
    const QString &block = editablePageHeadBlock();
    const qsizetype open = block.indexOf(QLatin1String("<style>"));
    const qsizetype close = block.indexOf(QLatin1String("</style>"), open);
    // 7 is the length of "<style>". With open = 100 and close = 160 this takes 53 characters from
    // 107 on, including the line end after the opening tag and the indentation before the closing
    // one. mid() returns a copy, so the replacement leaves the shared block with its CR LF.
    return block.mid(open + 7, close - open - 7).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

// The call is assembled once from the named page scripts, with the style text as its one argument.
// That argument is derived from the head block, so a change to the CSS there reaches the script
// without an edit here.
const QString &visualEditingScript()
{
    static const QString script =
        pageScriptCallWith(u"visual-editing", {pageScriptFunction(u"block-commands"), pageScriptFunction(u"page-keys")},
                           {headBlockStyleText()});
    return script;
}
