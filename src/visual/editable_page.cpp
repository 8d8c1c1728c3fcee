#include "visual/editable_page.h"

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

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool sameName(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Elements whose content the HTML parser reads as text up to their end tag.
bool isRawTextElement(QStringView name)
{
    for (const char *raw : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes",
                            "noscript"}) {
        if (sameName(name, raw))
            return true;
    }
    return false;
}

// What the page rewrite needs to know of a text: the first start tag of body, html and head and the first
// end tag of head and html, as the HTML tokenizer sees them.
struct PageTags {
    qsizetype bodyStart = -1;  // the "<" of the body start tag
    qsizetype bodyEnd = -1;    // its ">", -1 when the tag never ends
    bool bodyEditable = false; // the body start tag has a contenteditable attribute
    qsizetype htmlStart = -1;
    qsizetype htmlStartEnd = -1;
    qsizetype headStart = -1;
    qsizetype headStartEnd = -1;
    qsizetype headEndTag = -1; // the "<" of "</head"
    qsizetype headEndTagEnd = -1;
    qsizetype htmlEndTag = -1;
};

// Reads the attributes of a start tag from pos (just after its name) to its ">"; answers the position of
// that ">", or -1 when the text ends first. Quoted values may hold ">" and "<".
qsizetype scanAttributes(const QString &text, qsizetype pos, bool *hasContentEditable)
{
    const qsizetype n = text.size();
    while (pos < n) {
        const QChar c = text[pos];
        if (isSpace(c) || c == QLatin1Char('/')) {
            ++pos;
            continue;
        }
        if (c == QLatin1Char('>'))
            return pos;
        // An attribute name runs to a blank, "/", ">" or "=" (a leading "=" belongs to the name).
        const qsizetype nameStart = pos;
        ++pos;
        while (pos < n && !isSpace(text[pos]) && text[pos] != QLatin1Char('/') && text[pos] != QLatin1Char('>')
               && text[pos] != QLatin1Char('='))
            ++pos;
        if (hasContentEditable && sameName(QStringView(text).sliced(nameStart, pos - nameStart), "contenteditable"))
            *hasContentEditable = true;
        qsizetype after = pos;
        while (after < n && isSpace(text[after]))
            ++after;
        if (after < n && text[after] == QLatin1Char('=')) {
            pos = after + 1;
            while (pos < n && isSpace(text[pos]))
                ++pos;
            if (pos < n && (text[pos] == QLatin1Char('"') || text[pos] == QLatin1Char('\''))) {
                const qsizetype close = text.indexOf(text[pos], pos + 1);
                if (close < 0)
                    return -1;
                pos = close + 1;
            } else {
                while (pos < n && !isSpace(text[pos]) && text[pos] != QLatin1Char('>'))
                    ++pos;
            }
        }
    }
    return -1;
}

PageTags scanPageTags(const QString &text)
{
    PageTags tags;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype lt = text.indexOf(QLatin1Char('<'), pos);
        if (lt < 0 || lt + 1 >= n)
            break;
        const QChar next = text[lt + 1];
        if (next == QLatin1Char('!')) {
            if (QStringView(text).sliced(lt).startsWith(QLatin1String("<!--"))) {
                const qsizetype close = text.indexOf(QLatin1String("-->"), lt + 4);
                pos = close < 0 ? n : close + 3;
            } else {
                const qsizetype close = text.indexOf(QLatin1Char('>'), lt + 2);
                pos = close < 0 ? n : close + 1;
            }
            continue;
        }
        if (next == QLatin1Char('?')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), lt + 2);
            pos = close < 0 ? n : close + 1;
            continue;
        }
        const bool endTag = next == QLatin1Char('/');
        const qsizetype nameStart = lt + (endTag ? 2 : 1);
        if (nameStart >= n || !isAsciiLetter(text[nameStart])) {
            pos = lt + 1; // not a tag: a "<" in text
            continue;
        }
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && !isSpace(text[nameEnd]) && text[nameEnd] != QLatin1Char('/')
               && text[nameEnd] != QLatin1Char('>'))
            ++nameEnd;
        const QStringView name = QStringView(text).sliced(nameStart, nameEnd - nameStart);

        if (endTag) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), nameEnd);
            if (close < 0)
                break;
            if (tags.headEndTag < 0 && sameName(name, "head")) {
                tags.headEndTag = lt;
                tags.headEndTagEnd = close + 1;
            } else if (tags.htmlEndTag < 0 && sameName(name, "html")) {
                tags.htmlEndTag = lt;
            }
            pos = close + 1;
            continue;
        }

        const bool isBody = tags.bodyStart < 0 && sameName(name, "body");
        bool editable = false;
        const qsizetype close = scanAttributes(text, nameEnd, isBody ? &editable : nullptr);
        if (isBody) {
            tags.bodyStart = lt;
            tags.bodyEnd = close;
            tags.bodyEditable = editable;
        } else if (close >= 0 && tags.htmlStart < 0 && sameName(name, "html")) {
            tags.htmlStart = lt;
            tags.htmlStartEnd = close + 1;
        } else if (close >= 0 && tags.headStart < 0 && sameName(name, "head")) {
            tags.headStart = lt;
            tags.headStartEnd = close + 1;
        }
        if (close < 0)
            break;
        pos = close + 1;
        if (sameName(name, "plaintext"))
            break;
        if (isRawTextElement(name)) {
            // The content runs to the first end tag of the same name.
            qsizetype search = pos;
            qsizetype found = -1;
            while ((found = text.indexOf(QLatin1String("</"), search)) >= 0) {
                const qsizetype after = found + 2 + name.size();
                if (after <= n && QStringView(text).sliced(found + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
                    && (after == n || isSpace(text[after]) || text[after] == QLatin1Char('>')
                        || text[after] == QLatin1Char('/')))
                    break;
                search = found + 2;
            }
            pos = found < 0 ? n : found;
        }
    }
    return tags;
}

struct Insertion {
    qsizetype pos;
    QString text;
};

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
    page += QStringView(documentText).sliced(from);
    return page;
}
