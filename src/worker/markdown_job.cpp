#include "worker/markdown_job.h"

extern "C" {
#include <mkdio.h>
}

#include <cstdlib>
#include <limits>
#include <memory>

namespace {
struct DocDeleter {
    void operator()(MMIOT *d) const { mkd_cleanup(d); }
};
} // namespace

MarkdownJobResult runMarkdownJob(std::string_view text, unsigned parseFlags, unsigned compileFlags)
{
    MarkdownJobResult result;
    if (text.size() > std::size_t(std::numeric_limits<int>::max()))
        return result;
    // Discount copies the text into its own lines while it parses.
    const std::unique_ptr<MMIOT, DocDeleter> doc(mkd_string(text.data(), int(text.size()), parseFlags));
    if (!doc || !mkd_compile(doc.get(), compileFlags))
        return result;
    result.compiled = true;

    char *css = nullptr;
    const int cssSize = mkd_css(doc.get(), &css);
    if (cssSize > 0 && css)
        result.css.assign(css, std::size_t(cssSize));
    std::free(css); // mkd_css hands over a block of its own

    char *html = nullptr;
    const int htmlSize = mkd_document(doc.get(), &html); // owned by the document
    if (htmlSize > 0 && html)
        result.document.assign(html, std::size_t(htmlSize));
    return result;
}
