#pragma once

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>
#include <memory>

// A PDF document made of pages of one size in points (72 to the inch, no margins), with a title and an
// author. Pages are drawn through painter() in points; save() writes the whole document at once.
class PdfDocument {
public:
    explicit PdfDocument(const QSizeF &pagePoints);
    ~PdfDocument();

    void setTitle(const QString &title) { m_writer->setTitle(title); }
    void setAuthor(const QString &author) { m_author = author; }

    // The painter of the current page; the first call starts the first page.
    QPainter &painter();
    // Starts a new page.
    void newPage();
    // Page width and height in points.
    QSizeF pageSize() const { return m_pageSize; }

    // Finishes the document (an empty one has one blank page) and writes it atomically (replaceFile).
    // Throws AppError with the reason when it cannot be written.
    void save(const QString &path);
    // The finished document's bytes.
    QByteArray finish();

private:
    QSizeF m_pageSize;
    QString m_author;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_finished = false;
};
