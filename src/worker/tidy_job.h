#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one place that calls the HTML Tidy library and sets its options. The editor never calls it itself:
// it runs in the helper process (zovezur-worker), where a crash of the library cannot reach the editor.
struct TidyJobResult {
    std::string output; // the repaired document (UTF-8); empty when Tidy gave none
    std::string report; // Tidy's messages about the document (its whole error buffer)
};

// Elements Tidy does not know that the page uses (custom elements, named with a hyphen), declared to it
// so that it keeps them: block-level ones may hold blocks (a <div>, a heading), inline ones sit in text.
// Each list is names separated by spaces; an undeclared custom element is taken as block-level.
struct TidyJobTags {
    std::string blocklevel;
    std::string inlineTags;
};

// The options every Tidy run sets, as Tidy's own option names and values, in the order they are set
// (before parsing). Besides HTML5 output in UTF-8 with content indented by four spaces, they keep what the
// page shows: empty elements stay (icon fonts draw them), tabs and attribute values stay as written, custom
// elements stay, no generator mark is added and lines are not wrapped. Tidy writes its output also when it
// found errors (force-output), and its report then does not claim otherwise.
const std::vector<std::pair<const char *, const char *>> &tidyJobOptions();

// Runs HTML Tidy over a UTF-8 document of exactly input's length (NUL characters included), with
// tidyJobOptions and the page's own elements declared (tags). Tidy parses, cleans and repairs the document,
// runs its diagnostics and writes the result, also when it found errors. Tidy's output then goes through
// Tidy once more: Tidy lays out its own output differently from other input, and only after that second
// run does running it again change nothing. The report is that of the first run, about the document as
// given.
TidyJobResult runTidyJob(std::string_view input, const TidyJobTags &tags = {});
