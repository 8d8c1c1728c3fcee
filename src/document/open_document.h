#pragma once

#include "document/document_file.h"
#include "document/document_state.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSet>
#include <QString>

// What the user answered about the files outside the document's folder that its page names: asked once
// for each file while this document is open.
struct PreviewAnswers {
    QSet<QString> allowed;
    QSet<QString> refused;
};

// The one owner of what the program knows about the open document's file: its path and name, the
// encoding it was read in (with or without a mark), the line end of the text as it came, the record of
// what was last read from it or written to it (the file's bytes and the editor's text then), the change
// test's cache and the Preview's answers. Everything is reset in one place (replace()) when a document is
// opened, made new or saved under another name: whoever keeps something of the document asks its owner
// again (the window tells what arrived with winMain::documentReplaced).
class OpenDocument : public QObject {
    Q_OBJECT

public:
    explicit OpenDocument(QObject *parent = nullptr);

    const DocumentState &state() const { return m_state; }
    // The file's bytes as they were last read or written; an empty record for a document bound to no file
    // the program read or wrote (never saved, converted from Markdown, or a Save As that did not write).
    const DocumentFile::DiskRecord &onDisk() const { return m_onDisk; }
    // The line end of the text as it was last read, written or made: "\r\n", "\n" or "\r".
    const QString &lineEnd() const { return m_lineEnd; }
    PreviewAnswers &previewAnswers() { return m_answers; }

    // The text the editor held when the document was last read, written or made (its UTF-8 bytes):
    // whether text differs from it. A document bound to a file that holds none of its text (the file
    // chosen by a Save As that failed) always differs. A never-saved document compares with nothing here.
    bool textDiffers(QByteArrayView utf8) const;
    // The same answer kept for the editor's text of one version, so that asking again costs nothing.
    bool textDiffersCached(QByteArrayView utf8, quint64 version) const;

    // What the file held when it was last read or written (its bytes and their encoding), for a save that
    // keeps the bytes of everything the user did not touch. No bytes for a document never read or written.
    DocumentFile::Reading reading() const { return {m_readBytes, m_state.currentFileEncoding}; }

    // A file was opened: content is what was read, editorText the editor's text now (UTF-8).
    void opened(const QString &path, const DocumentFile::Content &content, QByteArrayView editorText,
                const QString &lineEnd);
    // A Markdown file was converted into the editor's page (editorText): the document is bound to the
    // Markdown file for its title and folder, but no HTML was read from it or written to it.
    void openedMarkdown(const QString &path, QByteArrayView editorText, const QString &lineEnd);
    // The starter page of a new, never-saved document.
    void madeNew(const QString &lineEnd);
    // The document is to be saved to another file (chosen in a Save As): bound to it before the write, with
    // nothing known of what it holds (the text differs from it until it is written). Another document for
    // the Preview's answers; the text keeps its record, and the bytes read stay kept.
    void boundTo(const QString &path);
    // The document's file now holds bytes, written from the editor's text (UTF-8) in encoding.
    void written(const QByteArray &bytes, DocumentFile::Encoding encoding, QByteArrayView editorText);

private:
    // The one reset: every field back to a new, never-saved document's.
    void replace();
    void recordText(QByteArrayView editorText);
    bool sameText(QByteArrayView utf8) const;

    DocumentState m_state;
    DocumentFile::DiskRecord m_onDisk;
    QString m_lineEnd = QStringLiteral("\r\n");
    qsizetype m_textSize = -1; // -1: no text recorded
    bool m_fileHoldsText = false;
    QByteArray m_textDigest;
    QByteArray m_readBytes;
    PreviewAnswers m_answers;
    mutable quint64 m_cachedVersion = 0;
    mutable bool m_cachedValid = false;
    mutable bool m_cachedDiffers = true;
};
