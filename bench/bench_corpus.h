#pragma once
// A page of the shared corpus as text; a bench without its input cannot run, so a missing file ends it.
// And the corpus's book page repeated to a size.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

inline QString corpus(const char *name)
{
    QFile f(QStringLiteral(ZOVEZUR_CORPUS_DIR "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing corpus file %s\n", name);
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll());
}

// The book page repeated until the text holds megabytes MB (whole pages); empty when the page is missing.
inline QByteArray bookPages(qsizetype megabytes)
{
    QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray piece = file.readAll();
    QByteArray text;
    while (!piece.isEmpty() && text.size() < megabytes * 1024 * 1024)
        text += piece;
    return text;
}
