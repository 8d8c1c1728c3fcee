#include "document/markdown.h"

extern "C" {
#include <mkdio.h>
}

#include <cstdlib>
#include <limits>

struct MarkdownDocument::Impl {
    MMIOT *doc = nullptr;
    bool compiled = false;
    ~Impl()
    {
        if (doc)
            mkd_cleanup(doc);
    }
};

MarkdownDocument::MarkdownDocument(const QString &text, unsigned flags) : d(std::make_unique<Impl>())
{
    // Discount copies the text into its own lines while it parses.
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= std::numeric_limits<int>::max())
        d->doc = mkd_string(utf8.constData(), static_cast<int>(utf8.size()), flags);
}

MarkdownDocument::~MarkdownDocument() = default;

bool MarkdownDocument::Compile(unsigned flags)
{
    if (!d->doc)
        return false;
    d->compiled = mkd_compile(d->doc, flags) != 0;
    return d->compiled;
}

QString MarkdownDocument::CSS() const
{
    if (!d->compiled)
        return QString();
    char *css = nullptr;
    const int size = mkd_css(d->doc, &css);
    QString out = (size > 0 && css) ? QString::fromUtf8(css, size) : QString();
    std::free(css); // mkd_css hands over a block of its own
    return out;
}

QString MarkdownDocument::Document() const
{
    if (!d->compiled)
        return QString();
    char *html = nullptr;
    const int size = mkd_document(d->doc, &html); // owned by the document
    return (size > 0 && html) ? QString::fromUtf8(html, size) : QString();
}
