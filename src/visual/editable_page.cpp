#include "visual/editable_page.h"

#include "visual/page_tags.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

const QString &EditablePageHeadBlock()
{
    static const QString block = [] {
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
            QStringLiteral("        /* Attach the border overlay to a fixed pseudo-element layer instead of body content frame */"),
            QStringLiteral("        html::before {"),
            QStringLiteral("            content: '';"),
            QStringLiteral("            position: fixed;"),
            QStringLiteral("            top: 0;"),
            QStringLiteral("            left: 0;"),
            QStringLiteral("            width: 100%;"),
            QStringLiteral("            height: 100%;"),
            QStringLiteral("            box-shadow: inset 0 0 0 2px #ccc;"),
            QStringLiteral("            pointer-events: none; /* Allows user clicks to pass through straight to the text editor underlying layer */"),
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
            QStringLiteral("                    document.execCommand('insertHTML', false, '&nbsp;&nbsp;&nbsp;&nbsp;');"),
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

const QString kEditableAttributes = QStringLiteral(" contenteditable=\"true\" id=\"editor\"");

struct Insertion {
    qsizetype pos;
    QString text;
};

// The text after the body (or the html end tag) without the white space between its tags: the parser
// would add that white space to the end of the body, and each copy of the body back into the document
// would then gain the line ends that follow "</body>".
QString withoutLooseWhiteSpace(QStringView tail)
{
    QString out;
    out.reserve(tail.size());
    qsizetype i = 0;
    const qsizetype n = tail.size();
    while (i < n) {
        const QChar c = tail[i];
        if (c == QLatin1Char('<')) {
            const bool comment = tail.sliced(i).startsWith(QLatin1String("<!--"));
            const qsizetype close = comment ? tail.indexOf(QLatin1String("-->"), i + 4) : tail.indexOf(QLatin1Char('>'), i + 1);
            const qsizetype end = close < 0 ? n : close + (comment ? 3 : 1);
            out += tail.sliced(i, end - i);
            i = end;
        } else {
            if (!(c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
                  || c == QLatin1Char('\f')))
                out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QString MakeEditablePageText(const QString &documentText)
{
    const PageTags tags = scanPageTags(documentText);
    const bool isPage = tags.bodyStart >= 0 || tags.htmlStart >= 0 || tags.headStart >= 0;

    if (!isPage) {
        // A fragment: it becomes the body of a page skeleton.
        const QString open = QStringLiteral("<html><head>") + EditablePageHeadBlock() + QStringLiteral("</head><body")
            + kEditableAttributes + QStringLiteral(">");
        const QString close = QStringLiteral("</body></html>");
        QString page;
        page.reserve(open.size() + documentText.size() + close.size());
        page += open;
        page += documentText;
        page += close;
        return page;
    }

    std::vector<Insertion> insertions;
    // The head block goes before the head end tag; a page that leaves its head end tag out gets it after
    // its head start tag, or before its body, or after its html start tag: every page gets its change flag.
    qsizetype headPos = -1;
    if (tags.headEndTag >= 0)
        headPos = tags.headEndTag;
    else if (tags.headStart >= 0)
        headPos = tags.headStartEnd;
    else if (tags.bodyStart >= 0)
        headPos = tags.bodyStart;
    else
        headPos = tags.htmlStartEnd;
    insertions.push_back({headPos, EditablePageHeadBlock()});

    if (tags.bodyStart >= 0) {
        if (tags.bodyEnd >= 0 && !tags.bodyEditable)
            insertions.push_back({tags.bodyEnd, kEditableAttributes});
    } else {
        // A page without a body start tag: one placed after the head starts its body; the parser adds the
        // attributes of a body start tag that comes later to the body it has made, so a page without a
        // head end tag gets one before its html end tag or at its end.
        const QString bodyTag = QStringLiteral("<body") + kEditableAttributes + QStringLiteral(">");
        qsizetype bodyPos = documentText.size();
        if (tags.headEndTag >= 0)
            bodyPos = tags.headEndTagEnd;
        else if (tags.htmlEndTag >= 0)
            bodyPos = tags.htmlEndTag;
        insertions.push_back({bodyPos, bodyTag});
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion &a, const Insertion &b) { return a.pos < b.pos; });

    qsizetype extra = 0;
    for (const Insertion &ins : insertions)
        extra += ins.text.size();
    QString page;
    page.reserve(documentText.size() + extra);
    qsizetype from = 0;
    for (const Insertion &ins : insertions) {
        page += QStringView(documentText).sliced(from, ins.pos - from);
        page += ins.text;
        from = ins.pos;
    }
    const qsizetype tail = tags.bodyEndTag >= 0 ? tags.bodyEndTag : tags.htmlEndTag;
    if (tail >= from) {
        page += QStringView(documentText).sliced(from, tail - from);
        page += withoutLooseWhiteSpace(QStringView(documentText).sliced(tail));
    } else {
        page += QStringView(documentText).sliced(from);
    }
    return page;
}
