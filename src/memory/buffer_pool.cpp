#include "memory/buffer_pool.h"

#include "memory/large_pages.h"

namespace memory {

namespace {
// Two spare buffers: a step reads one text and writes another, and a step made of steps holds one more.
struct Spares {
    QString buffer[2];
};
Spares &spares()
{
    thread_local Spares s;
    return s;
}

int &runDepth()
{
    thread_local int depth = 0;
    return depth;
}

// Large pages under a new document-sized buffer: its whole capacity, which the next steps fill.
void adviseLargePages(QString &buffer)
{
    preferLargePages(buffer.data(), size_t(buffer.capacity()) * sizeof(QChar));
}
} // namespace

QString takeBuffer(qsizetype capacity)
{
    QString *b = spares().buffer;
    QString out = std::move(b[0].capacity() >= b[1].capacity() ? b[0] : b[1]);
    out.truncate(0);
    if (out.capacity() < capacity) {
        // A new block rather than a grown one (growing copies the old content). With room for what the
        // next steps add, so that it serves them too.
        out = QString();
        out.reserve(capacity + capacity / 4 + 4096);
        adviseLargePages(out);
    }
    return out;
}

void giveBuffer(QString &&text)
{
    if (!text.isDetached())
        return;
    QString *b = spares().buffer;
    QString &smaller = b[0].capacity() <= b[1].capacity() ? b[0] : b[1];
    if (text.capacity() > smaller.capacity())
        smaller = std::move(text);
}

void advance(QString &text, QString &&next)
{
    if (next.constData() == text.constData()) {
        text = std::move(next);
        return;
    }
    QString old = std::move(text);
    text = std::move(next);
    giveBuffer(std::move(old));
}

BufferRun::BufferRun()
{
    ++runDepth();
}

BufferRun::~BufferRun()
{
    if (--runDepth() == 0) {
        spares().buffer[0] = QString();
        spares().buffer[1] = QString();
    }
}

} // namespace memory
