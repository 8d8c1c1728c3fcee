#pragma once

#include <string>
#include <string_view>

// The one place that calls the HTML Tidy library and sets its options. The editor never calls it itself:
// it runs in the helper process (zovezur-worker), where a crash of the library cannot reach the editor.
struct TidyJobResult {
    std::string output; // the repaired document (UTF-8); empty when Tidy gave none
    std::string report; // Tidy's messages about the document (its whole error buffer)
};

// Runs HTML Tidy over a UTF-8 document of exactly input's length (NUL characters included): HTML output,
// content indented by four spaces, UTF-8 in and out. Tidy parses, cleans and repairs the document, runs its
// diagnostics and then, with force-output on, writes the result also when it found errors.
TidyJobResult RunTidyJob(std::string_view input);
