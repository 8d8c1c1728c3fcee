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

    // The editor's text version the visual page is being loaded from. The spellings noted for the page
    // before go with it: its Undo gives back none of its tags.
    void pageLoadedFrom(quint64 sourceVersion)
    {
        m_pageSource = sourceVersion;
        m_spellings.clear();
    }
    // How the source wrote the tags the write-backs of this page replaced.
    SourceTagSpellings &spellings() { return m_spellings; }
    // Starts the work for the page's recorded body (complete, of that version) and the editor's text, when
    // that text is still the one the page was loaded from (sourceText, read only then, answers its copy at
    // hand) and the body is large enough to gain from it.
    void prepare(quint64 sourceVersion, const std::function<QString()> &sourceText, quint64 recordedVersion,
                 const QString &recorded);
    // The starts worked out for these versions; none while the work runs, or for other texts.
    std::vector<AlignmentStart> startsFor(quint64 sourceVersion, quint64 recordedVersion) const;
    // Stops the work under way and waits until it has let go of its texts: the recorded body is then
    // changed in place, not copied.
    void release();
    // The page was let go (its Undo with it): its starts and spellings go too, and the texts they held.
    void pageLeft();

private:
    struct Work;
    std::shared_ptr<Work> m_work;
    quint64 m_pageSource = 0;
    SourceTagSpellings m_spellings;
};
