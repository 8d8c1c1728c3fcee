#include "worker/tidy_job.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <memory>
#include <type_traits>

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
    std::string text() const
    {
        return buf.bp ? std::string(reinterpret_cast<const char *>(buf.bp), buf.size) : std::string();
    }
};

// One run of Tidy with the program's options.
TidyJobResult runTidyOnce(std::string_view input, const TidyJobTags &tags)
{
    DocPtr doc(tidyCreate());
    Buffer errors;
    tidySetErrorBuffer(doc.get(), &errors.buf);
    for (const auto &[name, value] : tidyJobOptions())
        tidyOptParseValue(doc.get(), name, value);
    if (!tags.blocklevel.empty())
        tidyOptParseValue(doc.get(), "new-blocklevel-tags", tags.blocklevel.c_str());
    if (!tags.inlineTags.empty())
        tidyOptParseValue(doc.get(), "new-inline-tags", tags.inlineTags.c_str());

    // Parse from a buffer of the exact length: a string would end at the first NUL character.
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte *>(const_cast<char *>(input.data())), uint(input.size()));
    tidyParseBuffer(doc.get(), &in);
    tidyBufDetach(&in);
    tidyCleanAndRepair(doc.get());
    tidyRunDiagnostics(doc.get());

    Buffer output;
    tidySaveBuffer(doc.get(), &output.buf);
    return TidyJobResult{output.text(), errors.text()};
}

} // namespace

const std::vector<std::pair<const char *, const char *>> &tidyJobOptions()
{
    static const std::vector<std::pair<const char *, const char *>> options = {
        // The document is UTF-8 text in the editor; Tidy's own default would read it as Latin-1.
        {"char-encoding", "utf8"},
        {"output-html", "yes"},
        // "indent" is a yes/no/auto switch, not a number. "auto" indents the content of block elements by
        // "indent-spaces" and keeps a paragraph, heading or title with its text on one line.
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
        // Custom elements (<rustdoc-topbar>, <mdbook-sidebar-scrollbox>) are the page's own: Tidy would drop
        // them, class and content and all. The caller declares each as block-level or inline
        // (new-blocklevel-tags, new-inline-tags); one it did not declare is taken as block-level.
        {"custom-tags", "blocklevel"},
        // The output is written also when Tidy found errors. Set before the diagnostics, so that the report
        // does not end by saying that the errors must be fixed before Tidy writes a tidied version.
        {"force-output", "yes"},
    };
    return options;
}

TidyJobResult runTidyJob(std::string_view input, const TidyJobTags &tags)
{
    TidyJobResult first = runTidyOnce(input, tags);
    if (!first.output.empty()) {
        TidyJobResult second = runTidyOnce(first.output, tags);
        if (!second.output.empty())
            first.output = std::move(second.output);
    }
    return first;
}
