#include "source/format/tidy_wrapper.h"

#include "platform/worker_process.h"

HtmlTidyResult RunHtmlTidy(const QString &text)
{
    const QList<QByteArray> parts = WorkerProcess::run({QStringLiteral("tidy")}, text.toUtf8(), 2,
                                                       QStringLiteral("Running HTML Tidy…"));
    return HtmlTidyResult{WorkerProcess::utf8Part(parts[0]), WorkerProcess::utf8Part(parts[1])};
}
