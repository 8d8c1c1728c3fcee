#pragma once

#include <string>
#include <string_view>

// The one place that calls the Discount Markdown library. The editor never calls it itself: it runs in the
// helper process (zovezur-worker), where a crash of the library (it recurses once per nesting level of
// block quotes, lists and emphasis) cannot reach the editor.
struct MarkdownJobResult {
    bool compiled = false;
    std::string css;      // the style blocks found in the text; empty when there are none
    std::string document; // the body HTML, with the footnote list at its end; empty when there is nothing
};

// Parses a UTF-8 Markdown text (its line ends LF) with Discount's flags parseFlags and converts it with
// compileFlags.
MarkdownJobResult runMarkdownJob(std::string_view text, unsigned parseFlags, unsigned compileFlags);
