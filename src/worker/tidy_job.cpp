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
    std::string text() const { return buf.bp ? std::string(reinterpret_cast<const char *>(buf.bp), buf.size) : std::string(); }
};

} // namespace

TidyJobResult RunTidyJob(std::string_view input)
{
    DocPtr doc(tidyCreate());
    Buffer errors;
    tidySetErrorBuffer(doc.get(), &errors.buf);
    // The document is UTF-8 text in the editor; Tidy's own default would read it as Latin-1.
    tidySetCharEncoding(doc.get(), "utf8");
    tidyOptSetBool(doc.get(), TidyHtmlOut, yes);
    // "indent" is a yes/no/auto switch: a number is not one of its values. Indenting the content by
    // four spaces is "indent: yes" with "indent-spaces: 4".
    tidyOptSetValue(doc.get(), TidyIndentContent, "yes");
    tidyOptSetInt(doc.get(), TidyIndentSpaces, 4);

    // Parse from a buffer of the exact length: a string would end at the first NUL character.
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAttach(&in, reinterpret_cast<byte *>(const_cast<char *>(input.data())), uint(input.size()));
    tidyParseBuffer(doc.get(), &in);
    tidyBufDetach(&in);
    tidyCleanAndRepair(doc.get());
    tidyRunDiagnostics(doc.get());
    tidyOptSetBool(doc.get(), TidyForceOutput, yes);

    Buffer output;
    tidySaveBuffer(doc.get(), &output.buf);
    return TidyJobResult{output.text(), errors.text()};
}
