#pragma once

// Real legacy pages of Debian's documentation packages, which scripts/fetch-corpus.sh keeps under the
// corpus's pages/<package>/ with what each uses (images, style sheets, scripts): old API pages of two
// generators, hand-written manuals, DocBook pages with line breaks inside their tags, pages without a
// document type, with one of HTML 4.01 without its system identifier, and with XHTML 1.0 Transitional; a
// texinfo manual whose terms are lines of code; a reference manual in quirks mode whose section anchors sit
// inside its headings and whose sheets size its code; an XHTML 1.0 Strict reference whose sheets style its
// bold notes; a javadoc class page in limited quirks mode whose summary cells hold only code, or a line of
// code above a description, and whose list items end in a line of code below a heading; an older javadoc
// page whose summary cells hold <FONT SIZE="-1"><CODE> alone or a line of code above a line break, and whose
// navigation cells hold scripts; a word processor's page without a document type whose long table has
// superscripts in its rows.

namespace testsupport {

struct CorpusPage {
    const char *package;
    const char *page;
    const char *text; // the corpus file with the page's text, when the page is one of the corpus's
};

inline constexpr CorpusPage kLegacyPages[] = {
    {"libxslt1-dev", "APIchunk9.html", "legacy-html4.html"},
    {"libxslt1-dev", "html/libxslt-xslt.html", "legacy-xhtml-latin1.html"},
    {"libogg-dev", "libogg/ogg_page.html", nullptr},
    {"libvorbis-dev", "libvorbis/overview.html", nullptr},
    {"libsdl1.2-dev", "html/guideinput.html", nullptr},
    {"libsdl1.2-dev", "index.html", nullptr},
    {"lynx-common", "lynx_help_main.html", nullptr},
    {"libconfuse-doc", "structcfg__t.html", nullptr},
    {"m4-doc", "Operation-modes.html", nullptr},
    {"lua5.1-doc", "doc/manual.html", nullptr},
    {"libexpat1-dev", "expat.html/reference.html", nullptr},
    {"libregexp-java-doc", "api/org/apache/regexp/RE.html", nullptr},
    {"db5.3-doc", "java/com/sleepycat/db/SequenceStats.html", nullptr},
    {"libhdf5-doc", "html/cpplus_RM/C2Cppfunction_map.htm", nullptr},
};

} // namespace testsupport
