#pragma once

#include <QString>

namespace memory {

// Output buffers for the whole-document steps. A step takes its output buffer here, and the pipeline
// hands back each intermediate text it no longer needs, so that consecutive steps write into memory
// already in use instead of a fresh block (on a 10 MB document a fresh block is thousands of page faults
// per step). takeBuffer answers an empty string with at least that capacity; giveBuffer keeps the
// buffer of an unshared string.
QString takeBuffer(qsizetype capacity);
void giveBuffer(QString &&text);
// Makes text the step's result next, handing the buffer of the text it replaces back.
void advance(QString &text, QString &&next);
// A run of steps: the kept buffer is freed when the outermost run ends.
class BufferRun {
public:
    BufferRun();
    ~BufferRun();
    BufferRun(const BufferRun &) = delete;
    BufferRun &operator=(const BufferRun &) = delete;
};

} // namespace memory
