#pragma once

#include <QString>
#include <memory>

// A Markdown text converted to HTML by Discount. Text passes in and out as QString.
class MarkdownDocument {
public:
    // Autolinks, tab stops of four, Markdown Extra footnotes and fenced code blocks.
    static constexpr unsigned kDefaultFlags = 0x2224000;

    // Parses text (its line ends LF).
    MarkdownDocument(const QString &text, unsigned flags = kDefaultFlags);
    ~MarkdownDocument();
    MarkdownDocument(const MarkdownDocument &) = delete;
    MarkdownDocument &operator=(const MarkdownDocument &) = delete;

    // Converts the parsed text; false when the conversion failed. CSS and Document answer text only after
    // a successful Compile.
    bool Compile(unsigned flags = kDefaultFlags);
    // The style blocks found in the text; empty when there are none.
    QString CSS() const;
    // The body HTML, with the footnote list at its end; empty when there is nothing.
    QString Document() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
