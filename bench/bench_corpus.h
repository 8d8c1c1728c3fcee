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

// The book page with its body repeated until the text holds megabytes MB: one document, as a long page is,
// whose outer elements span the whole text. Empty when the page is missing.
inline QByteArray bookBodies(qsizetype megabytes)
{
    QFile file(QStringLiteral(ZOVEZUR_CORPUS_DIR "/rust-book-print.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray page = file.readAll();
    const qsizetype open = page.indexOf('>', page.indexOf("<body")) + 1;
    const qsizetype close = page.lastIndexOf("</body>");
    if (open <= 0 || close < open)
        return {};
    const QByteArrayView body = QByteArrayView(page).sliced(open, close - open);
    QByteArray text = page.left(open);
    do
        text += body;
    while (text.size() + (page.size() - close) < megabytes * 1024 * 1024);
    text += QByteArrayView(page).sliced(close);
    return text;
}
