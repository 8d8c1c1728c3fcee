// The conversion log and the summary a user reads after the conversion.
#include "html/html5_conversion.h"

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// "line 4", "lines 4, 9 and 12", at most a few of them and how many more.
QString whereText(const QList<int> &lines)
{
    constexpr qsizetype kShown = 6;
    QList<int> distinct = lines; // two places on one line name it once
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QStringList shown;
    for (qsizetype k = 0; k < std::min(distinct.size(), kShown); ++k)
        shown << QString::number(distinct[k]);
    QString text = distinct.size() == 1 ? QStringLiteral("line ") : QStringLiteral("lines ");
    if (distinct.size() > kShown)
        return text + shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(distinct.size() - kShown);
    const QString last = shown.takeLast();
    return text + (shown.isEmpty() ? last : shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

} // namespace

void LogConversion(QStringList &log, const QString &type, const QString &message)
{
    log.append(type + QStringLiteral(": ") + message);
}

void logMayLookDifferent(QStringList &log, qsizetype count, const QString &described, const QList<int> &lines)
{
    if (count <= 0)
        return;
    // The count leads the message.
    QString message = QStringLiteral("May look different: %1 ").arg(count) + described;
    if (!lines.isEmpty())
        message += QStringLiteral(" (") + whereText(lines) + u')';
    LogConversion(log, QStringLiteral("warning"), message);
}

QString conversionSummaryText(const QStringList &log, const QString &firstLine)
{
    if (log.isEmpty())
        return QStringLiteral("HTML5 conversion completed with no changes needed.");
    QString text = firstLine + kCrLf + kCrLf + QStringLiteral("HTML5 Conversion Summary:") + kCrLf + kCrLf;
    for (const QString &entry : log)
        text += QStringLiteral("\u2022 ") + entry + kCrLf;
    return text;
}
