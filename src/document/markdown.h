#pragma once

#include <QString>

// A Markdown text converted to HTML by Discount. Text passes in and out as QString. The library runs in the
// helper process (src/worker/markdown_job.cpp), so a crash of it never reaches the editor.
class MarkdownDocument {
public:
    // Autolinks, tab stops of four, Markdown Extra footnotes and fenced code blocks.
    static constexpr unsigned kDefaultFlags = 0x2224000;

    // Holds text (its line ends LF) for conversion.
    MarkdownDocument(const QString &text, unsigned flags = kDefaultFlags);

    // Converts the text; false when Discount could not. A long run shows a progress dialog. Throws AppError
    // with the reason when the run itself fails (the library crashed, the helper failed or answered nothing
    // sound), RunCancelled when the user cancelled it. CSS and Document answer text only after a successful
    // Compile.
    bool Compile(unsigned flags = kDefaultFlags);
    // The style blocks found in the text; empty when there are none.
    QString CSS() const;
    // The body HTML, with the footnote list at its end; empty when there is nothing.
    QString Document() const;

private:
    QString m_text;
    unsigned m_parseFlags;
    bool m_compiled = false;
    QString m_css;
    QString m_document;
};
