// The formatters on the real pages of the shared corpus (and the page a Markdown load makes of
// node-fs-api.md): what the page shows and holds stays the same, the raw contents stay exactly, a second
// run changes nothing, and sibling blocks stand at the same column.
#include "document/markdown.h"
#include "lifecycle/loading.h"
#include "source/format/css_beautifier.h"
#include "source/format/format_commands.h"
#include "source/format/html_formatter.h"
#include "source/format/js_beautifier.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// What a page shows and holds, read here with the tokenizer's rules written out plainly once more: the
// text outside tags, comments, scripts, styles and the title, its white space collapsed as a browser
// collapses it (each run one space, the ends trimmed); every attribute value, in document order; and the
// exact content of each pre and textarea.
struct PageContent {
    QString text;
    QStringList values;
    QStringList preformatted;
};

// One tag at lt ("<" and a letter, or "</" and a letter): its end after ">", its name in lower case, and
// its attributes as "tag name=value" (a quote opens a value that runs to the same quote). -1 when the
// tag never ends.
qsizetype readTag(const QString &html, qsizetype lt, QString &name, bool &endTag, QStringList &attributes)
{
    const qsizetype n = html.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    endTag = html[lt + 1] == u'/';
    qsizetype i = lt + (endTag ? 2 : 1);
    const qsizetype nameStart = i;
    while (i < n && !isSpace(html[i]) && html[i] != u'/' && html[i] != u'>')
        ++i;
    name = html.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        if (html[i] == u'>')
            return i + 1;
        if (isSpace(html[i]) || html[i] == u'/') {
            ++i;
            continue;
        }
        const qsizetype attrStart = i;
        while (i < n && !isSpace(html[i]) && html[i] != u'/' && html[i] != u'>' && (i == attrStart || html[i] != u'='))
            ++i;
        const QString attr = html.mid(attrStart, i - attrStart).toLower();
        qsizetype j = i;
        while (j < n && isSpace(html[j]))
            ++j;
        QString value;
        if (j < n && html[j] == u'=') {
            i = j + 1;
            while (i < n && isSpace(html[i]))
                ++i;
            if (i < n && (html[i] == u'"' || html[i] == u'\'')) {
                const qsizetype close = html.indexOf(html[i], i + 1);
                if (close < 0)
                    return -1;
                value = html.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < n && !isSpace(html[i]) && html[i] != u'>')
                    ++i;
                value = html.mid(valueStart, i - valueStart);
            }
        }
        attributes.append(name + u' ' + attr + u'=' + value);
    }
    return -1;
}

PageContent pageContent(const QString &html)
{
    PageContent c;
    QString text;
    QStringList openPre; // the text of each pre being read
    const qsizetype n = html.size();
    qsizetype i = 0;
    auto addText = [&](QStringView t) {
        text += t;
        for (QString &p : openPre)
            p += t;
    };
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        addText(QStringView(html).sliced(i, (lt < 0 ? n : lt) - i));
        if (lt < 0)
            break;
        i = lt + 1;
        if (QStringView(html).sliced(lt).startsWith(u"<!--")) {
            qsizetype end = n;
            for (const QString &close : {QStringLiteral("-->"), QStringLiteral("--!>")}) {
                const qsizetype k = html.indexOf(close, lt + 4);
                if (k >= 0)
                    end = std::min(end, k + close.size());
            }
            i = end;
            continue;
        }
        if (lt + 1 < n && (html[lt + 1] == u'!' || html[lt + 1] == u'?')) {
            const qsizetype gt = html.indexOf(u'>', lt);
            i = gt < 0 ? n : gt + 1;
            continue;
        }
        const qsizetype letter = lt + 1 < n && html[lt + 1] == u'/' ? lt + 2 : lt + 1;
        if (letter >= n || !html[letter].isLetter() || html[letter].unicode() > 127) {
            addText(u"<");
            continue;
        }
        QString name;
        bool endTag = false;
        const qsizetype end = readTag(html, lt, name, endTag, c.values);
        if (end < 0)
            break;
        i = end;
        if (endTag) {
            if (name == QStringLiteral("pre") && !openPre.isEmpty())
                c.preformatted.append(openPre.takeLast());
            continue;
        }
        if (name == QStringLiteral("pre"))
            openPre.append(QString());
        for (const char *raw : {"script", "style", "title", "textarea"}) {
            if (name != QLatin1String(raw))
                continue;
            const qsizetype close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            const qsizetype contentEnd = close < 0 ? n : close;
            if (name == QStringLiteral("textarea")) {
                addText(QStringView(html).sliced(i, contentEnd - i));
                c.preformatted.append(html.mid(i, contentEnd - i));
            }
            i = contentEnd;
        }
    }
    // White space collapsed as a browser collapses it.
    QString collapsed;
    collapsed.reserve(text.size());
    bool space = false;
    for (QChar ch : text) {
        if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f') {
            space = true;
            continue;
        }
        if (space && !collapsed.isEmpty())
            collapsed += u' ';
        space = false;
        collapsed += ch;
    }
    c.text = collapsed;
    return c;
}

// The first place where two texts differ, with some context.
std::string firstDifference(const QString &a, const QString &b)
{
    qsizetype k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k])
        ++k;
    return "at " + std::to_string(k) + ":\n" + a.mid(k - 60, 120).toStdString() + "\n---\n"
        + b.mid(k - 60, 120).toStdString();
}

QString markdownPage()
{
    const QString md =
        QString::fromUtf8(testsupport::readBytes(testsupport::corpusPath(QStringLiteral("node-fs-api.md"))));
    MarkdownDocument doc(md);
    if (!doc.Compile())
        return QString();
    return markdownPageText(doc.CSS(), doc.Document());
}

const std::map<std::string, QString> &corpusPages()
{
    static const std::map<std::string, QString> pages = [] {
        std::map<std::string, QString> p;
        auto read = [](const char *name) {
            return testsupport::readBytes(testsupport::corpusPath(QString::fromLatin1(name)));
        };
        p["rust-book-print.html"] = QString::fromUtf8(read("rust-book-print.html"));
        p["legacy-html4.html"] = QString::fromUtf8(read("legacy-html4.html"));
        p["legacy-xhtml-latin1.html"] = QString::fromLatin1(read("legacy-xhtml-latin1.html"));
        p["node-fs-api.md as a page"] = markdownPage();
        return p;
    }();
    return pages;
}

TEST(FormatCorpus, FormattingKeepsWhatEveryPageShowsAndIsStable)
{
    const std::pair<const char *, QString (*)(const QString &)> formatters[] = {
        {"Tidy HTML", &TidyHTML},
        {"Beautify CSS", &BeautifyEmbeddedCSS},
        {"Beautify JavaScript", &BeautifyEmbeddedJavaScript},
        {"Format All", &formatAll},
    };
    for (const auto &[page, text] : corpusPages()) {
        ASSERT_FALSE(text.isEmpty()) << page;
        const PageContent before = pageContent(text);
        ASSERT_GT(before.text.size(), 1000) << page;
        ASSERT_FALSE(before.values.isEmpty()) << page;
        for (const auto &[name, format] : formatters) {
            const QString out = format(text);
            const PageContent after = pageContent(out);
            EXPECT_TRUE(after.text == before.text)
                << name << " changed the text of " << page << " " << firstDifference(before.text, after.text);
            EXPECT_EQ(after.values, before.values) << name << " changed attribute values of " << page;
            EXPECT_EQ(after.preformatted, before.preformatted) << name << " changed pre text of " << page;
            const QString again = format(out);
            EXPECT_TRUE(again == out) << name << " is not stable on " << page << " " << firstDifference(out, again);
        }
    }
}

// The leading spaces of each line that begins with one of the given start tags.
std::map<QString, QList<qsizetype>> columnsOf(const QString &text, const QStringList &tags)
{
    std::map<QString, QList<qsizetype>> columns;
    for (const QString &line : text.split(u'\n')) {
        qsizetype k = 0;
        while (k < line.size() && line[k] == u' ')
            ++k;
        for (const QString &tag : tags) {
            if (line.mid(k).startsWith(u'<' + tag + u'>') || line.mid(k).startsWith(u'<' + tag + u' '))
                columns[tag].append(k);
        }
    }
    return columns;
}

TEST(FormatCorpus, SiblingBlocksStartAtTheSameColumn)
{
    // After a Markdown load: the headings and paragraphs of the body are siblings, whatever paragraphs
    // end on a later line than they begin.
    const QString md = formatAll(formatAll(corpusPages().at("node-fs-api.md as a page")));
    const auto columns = columnsOf(md, {QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4")});
    ASSERT_EQ(columns.size(), 3u);
    for (const auto &[tag, list] : columns) {
        EXPECT_GT(list.size(), 5) << tag.toStdString();
        for (qsizetype c : list)
            ASSERT_EQ(c, 8) << tag.toStdString() << " (inside html and body)";
    }

    // A legacy page of tables and definition lists whose end tags begin the next line: the lines do not
    // fall back to column 0, and the lines of each list's items stand at one column.
    const QString legacy = TidyHTML(corpusPages().at("legacy-html4.html"));
    const QStringList lines = legacy.split(u'\n', Qt::SkipEmptyParts);
    qsizetype atZero = 0;
    QList<qsizetype> items;
    for (const QString &line : lines) {
        const qsizetype column = line.size() - line.trimmed().size();
        atZero += column == 0;
        if (line.trimmed().startsWith(QStringLiteral("</dd><dt>")))
            items.append(column);
    }
    EXPECT_LT(atZero, lines.size() / 20) << "of " << lines.size() << " lines";
    ASSERT_GT(items.size(), 100);
    EXPECT_EQ(std::count(items.begin(), items.end(), items.first()), items.size());
}

} // namespace
