/*
 * Sends the text and both flag sets to the helper process's "markdown" job and keeps the style and
 * body it returns.
 */
#include "document/markdown.h"

#include "platform/errors.h"
#include "platform/worker_process.h"

MarkdownDocument::MarkdownDocument(const QString &text, unsigned flags) : m_text(text), m_parseFlags(flags) {}

bool MarkdownDocument::Compile(unsigned flags)
{
    // Cleared before the run, so that after a throw or a false the accessors answer empty instead
    // of an earlier result.
    m_compiled = false;
    const QList<QByteArray> parts =
        WorkerProcess::run({QStringLiteral("markdown"), QString::number(m_parseFlags), QString::number(flags)},
                           m_text.toUtf8(), 3, QStringLiteral("Converting Markdown…"));
    // "0" reports a failed conversion, "1" a successful one; anything else is an error.
    if (parts[0] == "0")
        return false;
    if (parts[0] != "1")
        throw AppError(QStringLiteral("the helper process gave an answer that is not well-formed"));
    m_css = WorkerProcess::utf8Part(parts[1]);
    m_document = WorkerProcess::utf8Part(parts[2]);
    m_compiled = true;
    return true;
}

QString MarkdownDocument::CSS() const
{
    return m_compiled ? m_css : QString();
}

QString MarkdownDocument::Document() const
{
    return m_compiled ? m_document : QString();
}
