#include "platform/pdf_document.h"

#include "platform/errors.h"
#include "platform/file_writes.h"

#include <QPageLayout>
#include <QPageSize>

namespace {

// Qt's PDF writer has no author: its Info dictionary carries a creator instead, written as the key
// "/Creator" and a string. The key is renamed "/Author" padded to the same length, so no byte moves and
// the cross-reference offsets stay true; the creator string given to the writer is the author.
void renameCreatorToAuthor(QByteArray &pdf)
{
    static const QByteArray creator("\n/Creator ");
    static const QByteArray author("\n/Author  ");
    const qsizetype at = pdf.indexOf(creator);
    if (at >= 0)
        pdf.replace(at, creator.size(), author);
}

} // namespace

PdfDocument::PdfDocument(const QSizeF &pagePoints) : m_pageSize(pagePoints)
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(72);
    m_writer->setPageLayout(QPageLayout(QPageSize(pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point,
                                        QMarginsF(0, 0, 0, 0)));
}

PdfDocument::~PdfDocument()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QPainter &PdfDocument::painter()
{
    if (!m_painter) {
        // The creator string becomes the author (see renameCreatorToAuthor).
        m_writer->setCreator(m_author);
        m_painter = std::make_unique<QPainter>(m_writer.get());
        // Pictures of text keep their sharp edges, and compress better without JPEG's artefacts.
        m_painter->setRenderHint(QPainter::LosslessImageRendering);
    }
    return *m_painter;
}

void PdfDocument::newPage()
{
    painter();
    m_writer->newPage();
}

QByteArray PdfDocument::finish()
{
    if (!m_finished) {
        painter().end();
        m_finished = true;
    }
    QByteArray pdf = m_buffer.data();
    if (!m_author.isEmpty())
        renameCreatorToAuthor(pdf);
    return pdf;
}

void PdfDocument::save(const QString &path)
{
    const QByteArray pdf = finish();
    if (pdf.isEmpty())
        throw AppError(QStringLiteral("the PDF could not be made"));
    replaceFile(path, pdf);
}
