/*
 * Runs alignmentStarts() on a pool thread for one pair of texts and hands its answer out only when
 * finished and only for the same two versions. The object and the pool task share one Work, each
 * through its own shared_ptr, so either may let go of it first. A new prepare() first cancels the
 * earlier work and waits for it.
 */
#include "visual/write_back/write_back_starts.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Bodies shorter than this have no start far enough before any edit to be worth it.
constexpr qsizetype kLargeBody = 256 * 1024;

} // namespace

struct WriteBackStarts::Work {
    quint64 sourceVersion = 0, recordedVersion = 0;
    std::atomic<bool> cancel{false};
    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    // Under the mutex: the texts, until the work takes them, then its answer.
    QString source, recorded;
    bool finished = false;
    std::vector<AlignmentStart> starts;
};

WriteBackStarts::~WriteBackStarts()
{
    // No wait here: the task keeps its Work alive and touches nothing of this object.
    if (m_work)
        m_work->cancel = true;
}

void WriteBackStarts::prepare(quint64 sourceVersion, const std::function<QString()> &sourceText,
                              quint64 recordedVersion, const QString &recorded)
{
    clear();
    if (recorded.size() < kLargeBody)
        return;
    auto work = std::make_shared<Work>();
    work->sourceVersion = sourceVersion;
    work->recordedVersion = recordedVersion;
    work->source = sourceText();
    work->recorded = recorded;
    m_work = work;
    QThreadPool::globalInstance()->start([work] {
        QString source, recorded;
        {
            const std::lock_guard lock(work->mutex);
            source = std::move(work->source);
            recorded = std::move(work->recorded);
        }
        std::vector<AlignmentStart> starts = alignmentStarts(source, recorded, &work->cancel);
        // Dropped before finished is set: once release() returns, the task no longer shares the
        // characters, so changing the recorded body need not detach from it.
        source = QString();
        recorded = QString();
        const std::lock_guard lock(work->mutex);
        work->starts = std::move(starts);
        work->finished = true;
        work->finishedChanged.notify_all();
    });
}

std::vector<AlignmentStart> WriteBackStarts::startsFor(quint64 sourceVersion, quint64 recordedVersion) const
{
    // Read without the mutex, as the versions are set before the task starts and stay unchanged.
    if (!m_work || m_work->sourceVersion != sourceVersion || m_work->recordedVersion != recordedVersion)
        return {};
    const std::lock_guard lock(m_work->mutex);
    return m_work->finished ? m_work->starts : std::vector<AlignmentStart>();
}

void WriteBackStarts::release()
{
    if (!m_work)
        return;
    // A cancelled task still sets finished, so the wait ends; its partial starts stay available
    // until clear().
    m_work->cancel = true;
    std::unique_lock lock(m_work->mutex);
    m_work->finishedChanged.wait(lock, [this] { return m_work->finished; });
}

void WriteBackStarts::clear()
{
    release();
    m_work.reset();
}
