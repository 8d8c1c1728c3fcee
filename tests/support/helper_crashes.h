#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// What WorkerProcess tells, after prefix, of a helper that overflowed its stack: a segmentation fault, and
// under AddressSanitizer also an abort (the sanitizer reports the overflow, then aborts).
inline QStringList stackOverflowMessages(const QString &prefix = QString())
{
    QStringList messages{prefix + QStringLiteral("the helper process crashed (Segmentation fault)")};
#if defined(__SANITIZE_ADDRESS__)
    messages << prefix + QStringLiteral("the helper process crashed (Aborted)");
#endif
    return messages;
}

} // namespace testsupport
