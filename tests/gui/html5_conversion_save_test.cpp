// Format > Convert to HTML5 on the corpus's legacy pages, then File > Save: the saved file differs from the
// page only in the markup the conversion rewrites. Its text, comments, scripts and style sheets stay byte for
// byte, every element keeps its place, and every attribute but the presentational ones keeps its value: a
// class only gains the conversion's own classes, whose rules stand in the one style element it adds.
#include "document/document_file.h"
#include "markup/html_tokens.h"
#include "markup/tag_attributes.h"
#include "source/format/html_scan.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

using testsupport::corpusPath;
using testsupport::readBytes;
using testsupport::WindowTest;

struct Token {
    HtmlScanTokenType type;
    QString text;
    QString name; // tags: lower case
};

std::vector<Token> tokensOf(const QString &text)
{
    std::vector<Token> tokens;
    HtmlScanner scanner(text);
    HtmlScanToken t;
    while (scanner.next(t)) {
        const bool tag = t.type == HtmlScanTokenType::StartTag || t.type == HtmlScanTokenType::EndTag;
        tokens.push_back(
            {t.type, text.sliced(t.start, t.end - t.start), tag ? scanner.name(t).toString().toLower() : QString()});
    }
    return tokens;
}

// A start tag's attributes by lower-case name (the first of a name), their values as the page reads them.
QMap<QString, QString> attributesOf(const QString &tag)
{
    QMap<QString, QString> attributes;
    for (const markup::NamedTagAttribute &a : markup::startTagAttributes(tag)) {
        const QString name = a.name.toLower();
        if (!attributes.contains(name))
            attributes.insert(name, markup::decodeHtmlText(a.attribute.value, true));
    }
    return attributes;
}

// The elements the conversion renames, and the attributes it may rewrite.
const QMap<QString, QString> kRenamed = {{"b", "strong"},   {"i", "em"},       {"u", "span"},
                                         {"strike", "del"}, {"s", "del"},      {"tt", "code"},
                                         {"big", "span"},   {"center", "div"}, {"font", "span"}};
const QSet<QString> kPresentational = {
    "bgcolor", "text",        "link",         "vlink",      "alink",       "background",  "align",
    "valign",  "width",       "height",       "border",     "cellpadding", "cellspacing", "hspace",
    "vspace",  "clear",       "noshade",      "size",       "color",       "type",        "frameborder",
    "nowrap",  "marginwidth", "marginheight", "leftmargin", "topmargin",   "rightmargin", "bottommargin",
    "char",    "charoff",     "compact"};

// The class attribute after the conversion: the one before, and the conversion's classes after it.
bool onlyGainedLegacyClasses(const QString &before, const QString &after)
{
    const QStringList a = before.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList b = after.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (b.size() < a.size() || b.mid(0, a.size()) != a)
        return false;
    return std::all_of(b.begin() + a.size(), b.end(),
                       [](const QString &c) { return c.startsWith(QLatin1String("legacy-")); });
}

bool isLegacyDoctype(const QString &declaration)
{
    return declaration.startsWith(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive)
        && declaration.contains(QLatin1String("//DTD"), Qt::CaseInsensitive);
}

// The lines the conversion adds to the head: white space, then a viewport or charset meta element, or its
// style element (the start tag, the sheet, the end tag).
bool isAddedHeadLine(const std::vector<Token> &tokens, size_t j)
{
    const auto sheet = [&](size_t k) {
        if (k >= tokens.size())
            return false;
        const auto isSheet = [&](size_t n) {
            return n < tokens.size() && n > 0 && tokens[n - 1].text == u"<style>"
                && tokens[n].text.trimmed().startsWith(QLatin1String("@layer legacy {"));
        };
        if (tokens[k].type == HtmlScanTokenType::StartTag)
            return isSheet(k + 1);
        if (tokens[k].type == HtmlScanTokenType::EndTag)
            return k > 0 && tokens[k].name == u"style" && isSheet(k - 1);
        return isSheet(k);
    };
    const bool blank = tokens[j].type == HtmlScanTokenType::Text && tokens[j].text.trimmed().isEmpty();
    if (sheet(j) || (blank && (sheet(j + 1) || (j > 0 && tokens[j - 1].name == u"style" && sheet(j - 1)))))
        return true;
    const auto meta = [&](size_t k) {
        if (k >= tokens.size() || tokens[k].type != HtmlScanTokenType::StartTag || tokens[k].name != u"meta")
            return false;
        const QMap<QString, QString> a = attributesOf(tokens[k].text);
        return a.value(QStringLiteral("name")) == u"viewport" || a.contains(QStringLiteral("charset"));
    };
    return meta(j) || (tokens[j].type == HtmlScanTokenType::Text && tokens[j].text.trimmed().isEmpty() && meta(j + 1));
}

// Where the converted page differs from the page outside the converted markup; empty when nowhere.
QString differenceOutsideConvertedMarkup(const QString &page, const QString &converted)
{
    const std::vector<Token> a = tokensOf(page);
    const std::vector<Token> b = tokensOf(converted);
    size_t i = 0, j = 0;
    const auto at = [&](const QString &why) {
        return QStringLiteral("token %1 (\"%2\") against token %3 (\"%4\"): %5")
            .arg(i)
            .arg(i < a.size() ? a[i].text.left(120) : QStringLiteral("<end>"))
            .arg(j)
            .arg(j < b.size() ? b[j].text.left(120) : QStringLiteral("<end>"), why);
    };
    while (i < a.size() || j < b.size()) {
        if (j < b.size() && isAddedHeadLine(b, j) && (i >= a.size() || a[i].text != b[j].text)) {
            ++j;
            continue;
        }
        // The XML declaration in front goes, with the line end after it.
        if (i == 0 && !a.empty() && a[0].text.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive)
            && (j >= b.size() || b[j].text != a[0].text)) {
            ++i;
            if (i < a.size() && a[i].type == HtmlScanTokenType::Text && a[i].text.trimmed().isEmpty()
                && (j >= b.size() || b[j].text != a[i].text))
                ++i;
            continue;
        }
        if (i >= a.size() || j >= b.size())
            return at(QStringLiteral("one page ends first"));
        const Token &x = a[i];
        const Token &y = b[j];
        if (x.type != y.type)
            return at(QStringLiteral("different kinds of markup"));
        switch (x.type) {
        case HtmlScanTokenType::Declaration:
            if (x.text != y.text && !(isLegacyDoctype(x.text) && y.text == u"<!DOCTYPE html>"))
                return at(QStringLiteral("another declaration"));
            break;
        case HtmlScanTokenType::EndTag:
            if (y.name != kRenamed.value(x.name, x.name))
                return at(QStringLiteral("another end tag"));
            break;
        case HtmlScanTokenType::StartTag: {
            if (y.name != kRenamed.value(x.name, x.name))
                return at(QStringLiteral("another element"));
            const QMap<QString, QString> before = attributesOf(x.text);
            const QMap<QString, QString> after = attributesOf(y.text);
            const auto rewritable = [&](const QString &name) {
                return kPresentational.contains(name)
                    || (x.name == u"font" && (name == u"color" || name == u"face" || name == u"size"));
            };
            for (auto it = before.begin(); it != before.end(); ++it) {
                if (it.key() == u"class") {
                    if (!onlyGainedLegacyClasses(it.value(), after.value(it.key())))
                        return at(QStringLiteral("the class lost or changed its own names"));
                } else if (it.key() == u"style") {
                    if (!after.value(it.key()).endsWith(it.value()))
                        return at(QStringLiteral("the style no longer ends with its own declarations"));
                } else if (!rewritable(it.key()) && after.value(it.key(), QStringLiteral("<none>")) != it.value()) {
                    return at(QStringLiteral("attribute %1 changed").arg(it.key()));
                }
            }
            for (auto it = after.begin(); it != after.end(); ++it) {
                const bool added = it.key() == u"style" || (x.name == u"html" && it.key() == u"lang")
                    || (it.key() == u"class" && onlyGainedLegacyClasses(before.value(it.key()), it.value()));
                if (!added && before.value(it.key(), QStringLiteral("<none>")) != it.value())
                    return at(QStringLiteral("attribute %1 added or changed").arg(it.key()));
            }
            break;
        }
        default: // text, comments, raw text
            if (x.text != y.text)
                return at(QStringLiteral("other text"));
        }
        ++i;
        ++j;
    }
    return {};
}

class Html5ConversionSave : public WindowTest {};

TEST_F(Html5ConversionSave, TheSavedCorpusPageDiffersOnlyInTheConvertedMarkup)
{
    for (const char *name : {"legacy-html4.html", "legacy-xhtml-latin1.html"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = readBytes(corpusPath(QLatin1String(name)));
        const QString path = writeDoc(QLatin1String(name), bytes);
        winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path});
        prompts->expect(QStringLiteral("message")); // the summary
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConvertHTML5")));
        // Measured in the program's engine, beside the page's images and sheets, which nothing was left beside.
        const QString first = prompts->messages().last().section(QStringLiteral("\r\n"), 0, 0);
        EXPECT_TRUE(first == QLatin1String("This page draws the same in this program's engine.")
                    || first.contains(QLatin1String(" moved when drawn in this program's engine: ")))
            << first.toStdString();
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({QStringLiteral("temp_*")}, QDir::Files), QStringList());
        EXPECT_TRUE(w.runMenuAction(QStringLiteral("FileSave")));
        EXPECT_EQ(prompts->pendingExpectations(), 0);

        const QByteArray saved = readBytes(path);
        ASSERT_NE(saved, bytes) << "the page was converted and saved";
        DocumentFile::Encoding original, written;
        const QString page = DocumentFile::decode(bytes, &original);
        const QString converted = DocumentFile::decode(saved, &written);
        EXPECT_EQ(written, original);
        EXPECT_EQ(differenceOutsideConvertedMarkup(page, converted), QString());
        // The page's frame is now placed by its margins, its text no longer centred, its cells padded.
        const QRegularExpression frame(QStringLiteral(
            "\\.(legacy-\\d+) \\{ margin-left: auto; margin-right: auto; width: 100%; border-spacing: 0px; \\}\n"
            "\\.\\1 > \\* > tr > :is\\(td, th\\) \\{ padding: 5px; \\}\n"));
        const QRegularExpressionMatch m = frame.match(converted);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_TRUE(converted.contains(QStringLiteral("<table class=\"%1\"><tr>").arg(m.captured(1))));
    }
}

// Convert to HTML5 + Tidy All is one step of the editor's Undo: one Undo gives the page back as it was.
TEST_F(Html5ConversionSave, ConvertAndTidyAllIsUndoneAtOnce)
{
    const QByteArray bytes = readBytes(corpusPath(QStringLiteral("legacy-html4.html")));
    const QString path = writeDoc(QStringLiteral("legacy-html4.html"), bytes);
    winMain &w = openWindow({QStringLiteral("zovezur-html-editor"), path});
    SourceEditor &editor = w.sourceEditor();
    const QString page = editor.documentText();
    prompts->expect(QStringLiteral("message")); // the summary
    EXPECT_TRUE(w.runMenuAction(QStringLiteral("FormatConverttoHTML5TidyAll")));
    ASSERT_NE(editor.documentText(), page);
    editor.undo();
    EXPECT_EQ(editor.documentText(), page);
}

// The check itself sees what a conversion must not do.
TEST(Html5ConversionSaveCheck, SeesChangesOutsideTheConvertedMarkup)
{
    const QString page = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><head>"
                                        "<title>T</title></head><body><td align=\"center\" class=\"k\">a  b</td>"
                                        "<b>x</b><!-- c --></body></html>");
    const QString good = QStringLiteral(
        "<!DOCTYPE html><html lang=\"en\"><head>\n    <meta name=\"viewport\" content=\"x\"><title>T</title>"
        "<style>\n@layer legacy {\n.legacy-1 { text-align: center; }\n}\n</style>\n</head><body>"
        "<td class=\"k legacy-1\">a  b</td><strong>x</strong><!-- c --></body></html>");
    EXPECT_EQ(differenceOutsideConvertedMarkup(page, good), QString());
    for (const auto &[from, to] :
         {std::pair{"a  b", "a b"}, std::pair{"class=\"k legacy-1\"", "class=\"j legacy-1\""},
          std::pair{"<!-- c -->", "<!-- d -->"}, std::pair{"<title>", "<title id=\"t\">"},
          std::pair{"<strong>x</strong>", "<em>x</em>"}, std::pair{"class=\"k legacy-1\"", "class=\"legacy-1\""},
          std::pair{"@layer legacy", "@layer other"}}) {
        QString bad = good;
        bad.replace(QLatin1String(from), QLatin1String(to));
        EXPECT_NE(differenceOutsideConvertedMarkup(page, bad), QString()) << to;
    }
}

} // namespace
