#pragma once
// A page of the shared corpus as text; a bench without its input cannot run, so a missing file ends it.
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
