/*
 * Finds tags and attributes in markup, escapes end tags, and recycles large string buffers between
 * text-rewriting steps. Each thread has two spare buffers: takeBuffer hands one out, and advance
 * installs a step's result and returns the old text through giveBuffer.
 */
#include "html/markup_text.h"

#include "source/commands/tag_scan.h"

#include <QString>

namespace markuptext {

namespace {
struct ViewText {
    QStringView s;
    QChar at(qsizetype i) const { return s[i]; }
    qsizetype indexOf(QChar c, qsizetype from) const { return s.indexOf(c, from); }
};
} // namespace

qsizetype findStartTag(QStringView text, QStringView name, qsizetype from)
{
    const QString open = QLatin1Char('<') + name.toString();
    for (qsizetype p = indexOfIgnoringCase(text, open, from); p >= 0; p = indexOfIgnoringCase(text, open, p + 1))
        if (startTagAt(text, p, name))
            return p;
    return -1;
}

std::optional<AttributeValue> attributeIn(QStringView tag, QStringView name)
{
    const QString nameEq = name.toString() + QLatin1Char('=');
    for (qsizetype p = indexOfIgnoringCase(tag, nameEq); p >= 0; p = indexOfIgnoringCase(tag, nameEq, p + 1)) {
        // The name must follow white space, so "src=" is not found inside "data-src=".
        if (p == 0 || !isHtmlSpace(tag[p - 1]))
            continue;
        if (auto v = attributeValueAt(ViewText{tag}, p + nameEq.size(), tag.size()))
            return v;
    }
    return std::nullopt;
}

QString escapeEndTag(const QString &text, QStringView endTag)
{
    qsizetype p = indexOfIgnoringCase(text, endTag);
    if (p < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    for (; p >= 0; p = indexOfIgnoringCase(text, endTag, p + endTag.size())) {
        // The backslash goes right after "<", so "</style" becomes "<\/style" and no longer ends
        // the element.
        out += QStringView(text).sliced(copied, p + 1 - copied); // through the "<"
        out += QLatin1Char('\\');
        copied = p + 1;
    }
    out += QStringView(text).sliced(copied);
    return out;
}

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
} // namespace

QString takeBuffer(qsizetype capacity)
{
    QString *b = spares().buffer;
    // Moving out of the slot leaves it empty, so no later call gets the same block.
    QString out = std::move(b[0].capacity() >= b[1].capacity() ? b[0] : b[1]);
    // Drops the characters but keeps the capacity, which clear() would free.
    out.truncate(0);
    if (out.capacity() < capacity) {
        // A new block rather than a grown one (growing copies the old content). With room for what the
        // next steps add, so that it serves them too.
        out = QString();
        // A request for 100000 characters reserves 129096.
        out.reserve(capacity + capacity / 4 + 4096);
    }
    return out;
}

void giveBuffer(QString &&text)
{
    // A shared block is still in use by another string, and writing to it would copy it.
    if (!text.isDetached())
        return;
    QString *b = spares().buffer;
    QString &smaller = b[0].capacity() <= b[1].capacity() ? b[0] : b[1];
    // Spares of 10 and 50 given a 30 become 30 and 50.
    if (text.capacity() > smaller.capacity())
        smaller = std::move(text);
}

void advance(QString &text, QString &&next)
{
    // A step that changed nothing may return its input; there is then no old block to recycle.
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
    // Runs nest, and only the outermost one on the thread frees the spares.
    if (--runDepth() == 0) {
        spares().buffer[0] = QString();
        spares().buffer[1] = QString();
    }
}

} // namespace markuptext
