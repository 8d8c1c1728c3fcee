#include "html/printing.h"

#include "app/win_main.h"
#include "document/file_types.h"
#include "html/save_target.h"
#include "platform/errors.h"
#include "platform/file_writes.h"
#include "platform/pdf_document.h"
#include "platform/prompts.h"
#include "platform/source_editor.h"
#include "platform/web_view.h"
#include "visual/preview.h"
#include "visual/view_switching.h"
#include "visual/window_title.h"

#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <memory>

// Page-by-page trace of the print loop, off unless asked for (QT_LOGGING_RULES="zovezur.print.debug=true").
Q_LOGGING_CATEGORY(lcPrint, "zovezur.print", QtInfoMsg)

namespace {

constexpr int kPrintDpi = 150;
constexpr int kPreviewPrintDpi = 300;
const QSizeF kSourcePdfPage(578, 758);
const char kPrintingProperty[] = "zovezurPrinting";

void message(const QString &text)
{
    Prompts::instance().message(text);
}

// Makes the preview show the current document for a job: on the visual tab its edits are copied into the
// source first (false when that failed, which is reported), and off the preview tab the preview is loaded
// for the job alone (see endPreviewJob); false too when the user cancelled that load.
bool loadPreviewForJob(winMain &w)
{
    if (!commitVisualEdits(w))
        return false;
    return shownView(w) == View::Preview || loadPreview(w);
}

// After a job, printed, failed or cancelled: off the preview tab the preview is emptied again, so that
// nothing of the page runs while its tab is not shown. Done once the view has returned from the job.
void endPreviewJob(QPointer<WebView> view, winMain *w)
{
    QTimer::singleShot(0, view, [view, w] {
        if (view && shownView(*w) != View::Preview)
            UpdatePreview(*w);
    });
}

// Runs fn once the view's current load has finished, at once when it has, with whether it succeeded. A
// load that was replaced by a newer one is not its end.
void whenLoaded(WebView *view, const std::function<void(bool ok)> &fn)
{
    if (view->isLoaded() && !view->page()->isLoading()) {
        fn(view->lastLoadSucceeded());
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(view, &WebView::pageLoaded, view, [view, connection, fn](bool ok) {
        if (!ok && view->page()->isLoading())
            return;
        QObject::disconnect(*connection);
        guarded("Printing the preview", [&] { fn(ok); });
    });
}

// The picture size for a printer's printable area at its resolution, capped at 150 dots per inch.
QSize pictureSizeFor(const QPrinter &printer)
{
    const int dpi = std::min(printer.resolution(), kPrintDpi);
    const QSizeF inches = printer.pageLayout().paintRect(QPageLayout::Inch).size();
    return QSize(int(inches.width() * dpi), int(inches.height() * dpi));
}

QString stalledMessage(long position)
{
    return QStringLiteral("Error printing source: ") + QString::number(position);
}

} // namespace

// ---- the preview ----

bool FileExportasPDF_Action(winMain &w)
{
    const QString filter = FileTypeGroup1::filter({FileTypeGroup1::Pdf(), FileTypeGroup1::Any()});
    QString path = Prompts::instance().saveFileName(QStringLiteral("Save PDF File"), filter,
                                                    suggestedSavePath(w, QStringLiteral("document.pdf")));
    if (path.isEmpty())
        return false;
    path = withDefaultExtension(path, QStringLiteral(".pdf"));
    if (loadPreviewForJob(w)) {
        QPointer<WebView> view = &w.previewView();
        winMain *win = &w;
        whenLoaded(view, [view, win, path](bool ok) {
            if (!ok || !view) {
                message(QStringLiteral("Error exporting PDF: the preview could not be loaded."));
                endPreviewJob(view, win);
                return;
            }
            view->page()->printToPdf(
                [view, win, path](const QByteArray &pdf) {
                    endPreviewJob(view, win);
                    guarded("Exporting the preview as PDF", [&] {
                        if (pdf.isEmpty()) {
                            message(QStringLiteral("Error exporting PDF: the page could not be rendered."));
                            return;
                        }
                        try {
                            replaceFile(path, pdf);
                        } catch (...) {
                            message(QStringLiteral("Error exporting PDF: ") + currentExceptionMessage());
                        }
                    });
                },
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        });
    }
    UpdateWindowTitle(w);
    return true;
}

bool FilePrint_Action(winMain &w)
{
    QPointer<WebView> view = &w.previewView();
    if (view->property(kPrintingProperty).toBool()) {
        message(QStringLiteral("Error printing: the previous print job has not finished yet."));
        return true;
    }
    // The visual view's edits are the document to print; the page itself is loaded only once there is a
    // job to print it for.
    if (!commitVisualEdits(w))
        return true;
    // The printer lives until the web view reports the job finished. The web view prints pictures of
    // the pages at the printer's resolution: 300 dots per inch keeps text sharp, where a printer's full
    // resolution (1200 for a PDF file) makes a picture of half a gigabyte per page.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setResolution(kPreviewPrintDpi);
    if (!Prompts::instance().printDialog(printer.get()))
        return true;
    if (!loadPreviewForJob(w))
        return true;
    winMain *win = &w;
    whenLoaded(view, [view, win, printer](bool ok) {
        if (!ok || !view) {
            message(QStringLiteral("Error printing: the preview could not be loaded."));
            endPreviewJob(view, win);
            return;
        }
        if (view->property(kPrintingProperty).toBool()) {
            message(QStringLiteral("Error printing: the previous print job has not finished yet."));
            return;
        }
        auto finished = std::make_shared<QMetaObject::Connection>();
        *finished =
            QObject::connect(view, &QWebEngineView::printFinished, view, [view, win, printer, finished](bool success) {
                QObject::disconnect(*finished);
                view->setProperty(kPrintingProperty, false);
                endPreviewJob(view, win);
                if (!success)
                    message(QStringLiteral("Error printing: the page could not be printed."));
            });
        view->setProperty(kPrintingProperty, true);
        view->print(printer.get());
    });
    return true;
}

// ---- the source ----

SourcePages renderSourcePages(SourceEditor *editor, const QSize &pictureSize,
                              const std::function<void(int index, const QImage &picture)> &page)
{
    SourcePages result;
    // Scintilla sizes the type by the device's resolution: the picture says 150 dots per inch.
    QImage picture(pictureSize, QImage::Format_RGB32);
    const int dotsPerMetre = qRound(kPrintDpi / 0.0254);
    picture.setDotsPerMeterX(dotsPerMetre);
    picture.setDotsPerMeterY(dotsPerMetre);
    const QRect area(QPoint(0, 0), pictureSize);
    const long end = editor->length();
    long position = 0;
    int index = 0;
    while (position < end) {
        picture.fill(Qt::white);
        long next;
        {
            QPainter painter(&picture);
            next = editor->formatRange(true, &painter, area, position, end);
        }
        qCDebug(lcPrint).noquote() << QStringLiteral("CharsOutput: ") + QString::number(next);
        if (next <= position) {
            result.stalledAt = position;
            break;
        }
        page(index++, picture);
        result.positions.push_back(next);
        position = next;
    }
    return result;
}

SourcePages writeSourcePdf(SourceEditor *editor, const QString &path, const QString &title)
{
    PdfDocument pdf(kSourcePdfPage);
    pdf.setTitle(title);
    pdf.setAuthor(QStringLiteral("Zovezur HTML Editor"));
    // Points to pixels at 150 dots per inch, fractions dropped: 1204 x 1579.
    const double factor = double(kPrintDpi) / 72.0;
    const QSize picture(int(kSourcePdfPage.width() * factor), int(kSourcePdfPage.height() * factor));
    const SourcePages pages = renderSourcePages(editor, picture, [&](int index, const QImage &image) {
        if (index > 0)
            pdf.newPage();
        pdf.painter().drawImage(QRectF(QPointF(0, 0), pdf.pageSize()), image);
    });
    if (!pages.stalledAt)
        pdf.save(path);
    return pages;
}

QString pdfBaseName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

bool FilePrintSource_Action(winMain &w)
{
    SourceEditor *editor = &w.sourceEditor();
    editor->setPrintColourMode(QsciScintillaBase::SC_PRINT_COLOURONWHITE);
    editor->setPrintWrapMode(QsciScintillaBase::SC_WRAP_WORD);
    PrintScintilla(w);
    return true;
}

void PrintScintilla(winMain &w)
{
    SourceEditor *editor = &w.sourceEditor();
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrintDpi);
    if (!Prompts::instance().printDialog(&printer))
        return;
    try {
        qCDebug(lcPrint).noquote() << QStringLiteral("graphics %1 x %2").arg(printer.width()).arg(printer.height());
        const QSize paper = printer.pageLayout().fullRectPixels(printer.resolution()).size();
        qCDebug(lcPrint).noquote() << QStringLiteral("paper %1 x %2").arg(paper.width()).arg(paper.height());
        QPainter painter;
        const SourcePages pages =
            renderSourcePages(editor, pictureSizeFor(printer), [&](int index, const QImage &image) {
                if (index == 0 && !painter.begin(&printer))
                    throw AppError(QStringLiteral("the printer could not be started"));
                if (index > 0)
                    printer.newPage();
                painter.drawImage(QRect(0, 0, printer.width(), printer.height()), image);
            });
        if (pages.stalledAt) {
            printer.abort();
            message(stalledMessage(*pages.stalledAt));
            return;
        }
        if (painter.isActive())
            painter.end();
    } catch (...) {
        printer.abort();
        message(QStringLiteral("Error printing source: ") + currentExceptionMessage());
    }
}

bool FileExportSourceAsPDF_Action(winMain &w)
{
    SourceToPDF(w);
    return true;
}

void SourceToPDF(winMain &w)
{
    SourceEditor *editor = &w.sourceEditor();
    const QString base = pdfBaseName(w.document().currentFileName);
    const QString suggested = w.document().currentFileName.isEmpty() ? QStringLiteral("Zovezur HTML Editor") : base;
    QString path = Prompts::instance().saveFileName(QString(), FileTypeGroup1::filter({FileTypeGroup1::Pdf()}),
                                                    suggestedSavePath(w, suggested));
    if (path.isEmpty())
        return;
    path = withDefaultExtension(path, QStringLiteral(".pdf"));
    const QString title = w.document().currentFile.isEmpty() ? w.windowTitle() : base;
    try {
        const SourcePages pages = writeSourcePdf(editor, path, title);
        if (pages.stalledAt)
            message(stalledMessage(*pages.stalledAt));
    } catch (...) {
        message(QStringLiteral("Error exporting PDF: ") + currentExceptionMessage());
    }
}
