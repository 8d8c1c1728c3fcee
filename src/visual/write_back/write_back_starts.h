#pragma once

#include "visual/write_back/body_write_back.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// The places the visual view's write-back can start its walk from (alignmentStarts), worked out beside the
// program once the page's copy of its recorded body is complete, for that body and the source the page
// was loaded from. A leave uses them only for those very texts, as their versions tell: the walk to an
// edit then costs the same on a page of 50 MB as on one of 1 MB.
class WriteBackStarts {
public:
    WriteBackStarts() = default;
    WriteBackStarts(const WriteBackStarts &) = delete;
    WriteBackStarts &operator=(const WriteBackStarts &) = delete;
    ~WriteBackStarts();

    // Starts the work for the page's recorded body (complete, of that version) and the source text the page
    // was loaded from (sourceText, read only when the body is large enough to gain from it, answers its copy
    // at hand).
    void prepare(quint64 sourceVersion, const std::function<QString()> &sourceText, quint64 recordedVersion,
                 const QString &recorded);
    // The starts worked out for these versions; none while the work runs, or for other texts.
    std::vector<AlignmentStart> startsFor(quint64 sourceVersion, quint64 recordedVersion) const;
    // Stops the work under way and waits until it has let go of its texts: the recorded body is then
    // changed in place, not copied.
    void release();
    // Stops the work and forgets its starts and the texts it held (the page they were for went).
    void clear();

private:
    struct Work;
    std::shared_ptr<Work> m_work;
};
