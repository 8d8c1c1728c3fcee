/*
 * Keeps the record of the open document and tells whether the editor's text has changed since.
 * Each arrival of a document goes through replace first and then sets what it knows; recordText
 * stores the length and digest that textDiffers compares with, not the text itself. A save under
 * another name calls boundTo before the write and written after it.
 */
#include "document/open_document.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {
// A strong hash that reads a text of 10 MB in some 30 ms, several times faster than SHA-256.
QByteArray digestOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}
} // namespace

OpenDocument::OpenDocument(QObject *parent) : QObject(parent) {}

void OpenDocument::replace()
{
    m_state = DocumentState();
    m_onDisk = {};
    m_lineEnd = QStringLiteral("\r\n");
    // Not 0, which would match an empty text.
    m_textSize = -1;
    m_fileHoldsText = false;
    m_textDigest.clear();
    m_readBytes.clear();
    m_answers = PreviewAnswers();
    m_cachedValid = false;
}

void OpenDocument::recordText(QByteArrayView editorText)
{
    m_textSize = editorText.size();
    m_textDigest = digestOf(editorText);
    m_fileHoldsText = true;
    // The text compared with has changed, so a cached answer is stale even for the same editor
    // version.
    m_cachedValid = false;
}

bool OpenDocument::sameText(QByteArrayView utf8) const
{
    // The length first: it needs no pass over the text.
    return m_textSize >= 0 && utf8.size() == m_textSize && digestOf(utf8) == m_textDigest;
}

bool OpenDocument::textDiffers(QByteArrayView utf8) const
{
    return !m_fileHoldsText || !sameText(utf8);
}

bool OpenDocument::textDiffersCached(QByteArrayView utf8, quint64 version) const
{
    // On a hit utf8 is not looked at: the caller must pass a new version whenever the text
    // changes.
    if (m_cachedValid && m_cachedVersion == version)
        return m_cachedDiffers;
    m_cachedDiffers = textDiffers(utf8);
    m_cachedVersion = version;
    m_cachedValid = true;
    return m_cachedDiffers;
}

void OpenDocument::opened(const QString &path, const DocumentFile::Content &content, QByteArrayView editorText,
                          const QString &lineEnd)
{
    replace();
    m_state.setFile(path, content.encoding);
    m_onDisk = content.onDisk;
    m_lineEnd = lineEnd;
    m_readBytes = content.bytes;
    recordText(editorText);
}

void OpenDocument::openedMarkdown(const QString &path, QByteArrayView editorText, const QString &lineEnd)
{
    replace();
    m_state.setMarkdownSourceFile(path);
    m_lineEnd = lineEnd;
    recordText(editorText);
}

void OpenDocument::madeNew(const QString &lineEnd)
{
    replace();
    m_lineEnd = lineEnd;
}

void OpenDocument::boundTo(const QString &path)
{
    // Copied out first, because replace wipes them.
    const DocumentFile::Encoding encoding = m_state.currentFileEncoding;
    const QString lineEnd = m_lineEnd;
    const qsizetype textSize = m_textSize;
    const QByteArray textDigest = m_textDigest, readBytes = m_readBytes;
    replace();
    m_state.setFile(path, encoding);
    m_lineEnd = lineEnd;
    m_textSize = textSize;
    // m_fileHoldsText stays false after replace, so textDiffers answers true until written records
    // the text.
    m_textDigest = textDigest;
    m_readBytes = readBytes;
}

void OpenDocument::written(const QByteArray &bytes, DocumentFile::Encoding encoding, QByteArrayView editorText)
{
    m_state.currentFileEncoding = encoding;
    m_state.currentFileIsMarkdownSource = false;
    // The path comes from the state, so the document must be bound to its file before this call.
    m_onDisk = DocumentFile::recordOf(m_state.path(), bytes);
    m_readBytes = bytes;
    recordText(editorText);
}
