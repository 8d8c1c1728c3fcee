#include "source/format/tidy_wrapper.h"

#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <memory>

namespace {

struct DocDeleter {
    void operator()(TidyDoc d) const { tidyRelease(d); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<TidyDoc>, DocDeleter>;

// A TidyBuffer that frees itself.
struct Buffer {
    TidyBuffer buf;
    Buffer() { tidyBufInit(&buf); }
    ~Buffer() { tidyBufFree(&buf); }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    QString text() const
    {
        return buf.bp ? QString::fromUtf8(reinterpret_cast<const char *>(buf.bp), qsizetype(buf.size)) : QString();
    }
};

// One run of Tidy with the program's options.
HtmlTidyResult runTidyOnce(const QString &text)
{
    const QByteArray input = text.toUtf8();
    DocPtr doc(tidyCreate());
    Buffer errors;
    tidySetErrorBuffer(doc.get(), &errors.buf);
    for (const auto &[name, value] : HtmlTidyOptions())
        tidyOptParseValue(doc.get(), name, value);

    // Parse from a buffer of the exact length: a string would end at the first NUL character.
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte *>(const_cast<char *>(input.constData())), uint(input.size()));
    tidyParseBuffer(doc.get(), &in);
    tidyBufDetach(&in);
    tidyCleanAndRepair(doc.get());
    tidyRunDiagnostics(doc.get());
    tidyOptSetBool(doc.get(), TidyForceOutput, yes);

    Buffer output;
    tidySaveBuffer(doc.get(), &output.buf);
    return HtmlTidyResult{output.text(), errors.text()};
}

QString withoutWhiteSpace(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (!formattext::isSpace(c))
            out.append(c);
    }
    return out;
}

} // namespace

const std::vector<std::pair<const char *, const char *>> &HtmlTidyOptions()
{
    static const std::vector<std::pair<const char *, const char *>> options = {
        // The document is UTF-8 text in the editor; Tidy's own default would read it as Latin-1.
        {"char-encoding", "utf8"},
        {"output-html", "yes"},
        // "indent" is a yes/no/auto switch: indenting the content by four spaces is "indent: yes" with
        // "indent-spaces: 4".
        {"indent", "auto"},
        {"indent-spaces", "4"},
        // Empty elements are content: icon fonts draw <i class="fa fa-star"></i>.
        {"drop-empty-elements", "no"},
        {"drop-empty-paras", "no"},
        // No <meta name="generator">: the document is the user's.
        {"tidy-mark", "no"},
        // Tabs in pre and the white space of attribute values are what the page shows.
        {"keep-tabs", "yes"},
        {"literal-attributes", "yes"},
        // Long lines stay whole: wrapping moves text between lines each time Tidy runs.
        {"wrap", "0"},
        // The output is HTML5. With "auto", a page declared XHTML comes out with a doctype that Tidy
        // itself reads as XHTML the next time, so every run would switch between the two.
        {"doctype", "html5"},
    };
    return options;
}

HtmlTidyResult RunHtmlTidy(const QString &text)
{
    HtmlTidyResult first = runTidyOnce(text);
    if (first.output.isEmpty())
        return first;
    const QString once = RestoreRawContent(text, first.output);
    const HtmlTidyResult second = runTidyOnce(once);
    first.output = second.output.isEmpty() ? once : RestoreRawContent(text, second.output);
    return first;
}

QString RestoreRawContent(const QString &input, const QString &output)
{
    const std::vector<RawElement> in = FindRawElements(input);
    const std::vector<RawElement> out = FindRawElements(output);
    struct Replacement {
        qsizetype start, end;
        QStringView content;
    };
    std::vector<Replacement> replacements;
    for (RawKind kind : {RawKind::Pre, RawKind::Textarea, RawKind::Script, RawKind::Style}) {
        std::vector<const RawElement *> a, b;
        for (const RawElement &e : in)
            if (e.kind == kind && e.closed)
                a.push_back(&e);
        for (const RawElement &e : out)
            if (e.kind == kind && e.closed)
                b.push_back(&e);
        if (a.size() != b.size())
            continue;
        for (size_t i = 0; i < a.size(); ++i) {
            const QStringView was = QStringView(input).sliced(a[i]->contentStart, a[i]->contentEnd - a[i]->contentStart);
            const QStringView now = QStringView(output).sliced(b[i]->contentStart, b[i]->contentEnd - b[i]->contentStart);
            if (was == now)
                continue;
            // A textarea holds plain text (Tidy only escapes it); the others must differ in white space alone.
            if (kind != RawKind::Textarea && withoutWhiteSpace(was) != withoutWhiteSpace(now))
                continue;
            replacements.push_back({b[i]->contentStart, b[i]->contentEnd, was});
        }
    }
    if (replacements.empty())
        return output;
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &x, const Replacement &y) { return x.start < y.start; });
    QString result;
    result.reserve(output.size() + input.size() / 8);
    qsizetype copied = 0;
    for (const Replacement &r : replacements) {
        result.append(QStringView(output).sliced(copied, r.start - copied));
        result.append(r.content);
        copied = r.end;
    }
    result.append(QStringView(output).sliced(copied));
    return result;
}
