#include "source/format/tidy_wrapper.h"

#include "platform/worker_process.h"
#include "source/format/format_text.h"
#include "source/format/html_scan.h"

#include <algorithm>
#include <vector>

namespace {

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

HtmlTidyResult RunHtmlTidy(const QString &text)
{
    const QList<QByteArray> parts = WorkerProcess::run({QStringLiteral("tidy")}, text.toUtf8(), 2,
                                                       QStringLiteral("Running HTML Tidy…"));
    const QString output = WorkerProcess::utf8Part(parts[0]);
    return HtmlTidyResult{output.isEmpty() ? output : RestoreRawContent(text, output),
                          WorkerProcess::utf8Part(parts[1])};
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
