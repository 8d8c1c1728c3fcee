#include "visual/body_recording.h"

#include "platform/page_scripts.h"
#include "visual/write_back/body_tokens.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace {

// The recorded body is read in parts of this many characters: a question asked meanwhile waits for one
// part at most.
constexpr qsizetype kRecordedPart = 256 * 1024;

// One step of the page's body protocol (resources/scripts/body.js), with its own arguments.
QString bodyStep(const char *step, QJsonArray arguments = {})
{
    arguments.prepend(QLatin1String(step));
    return pageScriptCall(u"body", arguments);
}

QString bodyQuery(const char *query)
{
    return answerOf(bodyStep("changes", {QLatin1String(query)}));
}

QString recordedPartScript(qsizetype from)
{
    return answerOf(bodyStep("part", {qint64(from), qint64(kRecordedPart)}));
}

// The place a region answer gives, from its fields after the tag.
RecordedPlace placeOf(const QVariantList &answer)
{
    RecordedPlace place;
    const QString path = answer.at(1).toString();
    for (const QString &k : path.split(QLatin1Char(','), Qt::SkipEmptyParts))
        place.path.append(k.toInt());
    place.names = answer.at(2).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    place.before = answer.at(3).toInt();
    place.beforeName = answer.at(4).toString();
    place.afterFromEnd = answer.at(5).toInt();
    place.afterName = answer.at(6).toString();
    return place;
}

} // namespace

BodyRecording::BodyRecording(WebView &view) : QObject(&view), m_view(view)
{
    view.setPageScript(QStringLiteral("zovezur-body-record"), bodyStep("record"));
    // A load under way holds no record yet; one that ended well is read while the page is idle.
    connect(&view, &WebView::loadBegun, this, &BodyRecording::forgetRecorded);
    connect(&view, &WebView::pageLoaded, this, [this](bool succeeded) {
        forgetRecorded();
        if (succeeded)
            fetchRecorded(m_recordedGeneration);
    });
}

void BodyRecording::noteRecordedChange()
{
    // One sequence for every recording: no two copies share a number.
    static std::atomic<quint64> sequence{0};
    m_recordedVersion = ++sequence;
}

void BodyRecording::forgetRecorded()
{
    ++m_recordedGeneration;
    noteRecordedChange();
    m_recorded = QString();
    m_recordedLength = -1;
    m_recordedElements = 0;
    m_recordedReadable = -1;
    m_recordedCheck.reset();
    m_pendingBody = PendingBody();
}

void BodyRecording::reserveRecorded()
{
    // Room to spare: a copied edit that makes the body longer changes the copy in place. Growing a copy of
    // tens of megabytes into new memory costs a leave more than all the rest of its work.
    m_recorded.reserve(m_recordedLength + m_recordedLength / 16 + 4096);
}

bool BodyRecording::takeRecordedSize(const QVariant &answer)
{
    const QVariantList size = answer.toList();
    if (size.size() != 2)
        return false; // no body recorded
    m_recordedLength = size.at(0).toLongLong();
    m_recordedElements = size.at(1).toLongLong();
    reserveRecorded();
    return true;
}

bool BodyRecording::takeRecordedPart(const QVariant &answer, qsizetype from)
{
    if (answer.isNull() || from != m_recorded.size() || recordedComplete())
        return false;
    const QString part = answer.toString();
    if (part.isEmpty() && m_recorded.size() < m_recordedLength)
        return false;
    m_recorded += part;
    noteRecordedChange();
    return true;
}

void BodyRecording::fetchRecorded(quint64 generation)
{
    const QPointer<BodyRecording> self(this);
    if (m_recordedLength < 0) {
        m_view.runScript(answerOf(bodyStep("size")), [self, generation](const QVariant &v) {
            if (!self || self->m_recordedGeneration != generation || self->m_recordedLength >= 0)
                return;
            if (self->takeRecordedSize(v))
                self->fetchRecorded(generation);
        });
        return;
    }
    if (recordedComplete())
        return;
    const qsizetype from = m_recorded.size();
    m_view.runScript(recordedPartScript(from), [self, generation, from](const QVariant &v) {
        if (!self || self->m_recordedGeneration != generation)
            return;
        if (!self->takeRecordedPart(v, from))
            return;
        if (!self->recordedComplete()) {
            self->fetchRecorded(generation);
        } else {
            self->checkRecordedLater();
            Q_EMIT self->recordedBodyComplete();
        }
    });
}

void BodyRecording::checkRecordedLater()
{
    // The count and the index read the whole copy: they run beside the program, on the copy as it is now,
    // and leave their answer where bodyChanges() looks for it.
    auto check = std::make_shared<RecordedCheck>();
    check->version = m_recordedVersion;
    m_recordedCheck = check;
    QThreadPool::globalInstance()->start([check, elements = m_recordedElements, text = m_recorded] {
        const bool readable = countRecordedElements(text) == elements;
        if (readable)
            check->index = indexRecordedBody(text);
        check->readable.store(readable ? 1 : 0, std::memory_order_release);
    });
}

bool BodyRecording::completeRecorded(int answerMs, QString *whyNot)
{
    if (m_recordedLength < 0) {
        const std::optional<QVariant> size = m_view.evaluateValue(answerOf(bodyStep("size")), answerMs, whyNot);
        if (!size)
            return false;
        if (m_recordedLength < 0 && !takeRecordedSize(*size)) {
            *whyNot = QStringLiteral("the page keeps no record of its body");
            return false;
        }
    }
    while (!recordedComplete()) {
        const qsizetype from = m_recorded.size();
        const std::optional<QVariant> part = m_view.evaluateValue(recordedPartScript(from), answerMs, whyNot);
        if (!part)
            return false;
        if (!takeRecordedPart(*part, from) && m_recorded.size() == from) {
            *whyNot = QStringLiteral("the page keeps no record of its body");
            return false;
        }
    }
    if (!m_recordedCheck)
        checkRecordedLater();
    return true;
}

std::optional<bool> BodyRecording::hasBodyChanges()
{
    const std::optional<QVariant> value = m_view.evaluateValue(bodyQuery("noted"));
    const QVariantList answer = value ? value->toList() : QVariantList();
    const QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("same") || tag == QLatin1String("none"))
        return false;
    if (tag == QLatin1String("changed"))
        return true;
    return std::nullopt;
}

BodyChanges BodyRecording::bodyChanges(int answerMs)
{
    BodyChanges changes;
    m_pendingBody = PendingBody();
    std::optional<QVariant> value = m_view.evaluateValue(bodyQuery("changes"), answerMs, &changes.error);
    if (!value)
        return changes;
    QVariantList answer = value->toList();
    QString tag = answer.isEmpty() ? QString() : answer.first().toString();
    if (tag == QLatin1String("none")) {
        changes.answered = true;
        return changes;
    }
    if (tag == QLatin1String("same")) {
        changes.answered = true;
        changes.hasBody = true;
        return changes;
    }
    if (tag != QLatin1String("region") && tag != QLatin1String("whole")) {
        changes.error = tag == QLatin1String("untracked") ? QStringLiteral("the page keeps no record of its body")
                                                          : QStringLiteral("unreadable answer from the page");
        return changes;
    }
    if (!completeRecorded(answerMs, &changes.error))
        return changes;

    // Where the changed children were in the recorded body, once the copy is known to read as the page's
    // tree.
    RecordedRange range;
    if (tag == QLatin1String("region") && answer.size() == 8) {
        const int checked = m_recordedCheck ? m_recordedCheck->readable.load(std::memory_order_acquire) : -1;
        if (m_recordedReadable < 0)
            m_recordedReadable = checked;
        if (m_recordedReadable < 0)
            m_recordedReadable = countRecordedElements(m_recorded) == m_recordedElements ? 1 : 0;
        // The index, once made, is good for the copy it was made of.
        const RecordedIndex *index =
            checked == 1 && m_recordedCheck->version == m_recordedVersion ? &m_recordedCheck->index : nullptr;
        if (m_recordedReadable == 1)
            range = locateRecordedRange(m_recorded, placeOf(answer), index);
    }
    QString text;
    if (range.ok) {
        text = answer.at(7).toString();
    } else {
        if (tag != QLatin1String("whole")) {
            value = m_view.evaluateValue(bodyQuery("whole"), answerMs, &changes.error);
            if (!value)
                return changes;
            answer = value->toList();
            tag = answer.isEmpty() ? QString() : answer.first().toString();
            if (tag == QLatin1String("same")) {
                changes.answered = true;
                changes.hasBody = true;
                return changes;
            }
            if (tag != QLatin1String("whole") || answer.size() != 2) {
                changes.error = QStringLiteral("unreadable answer from the page");
                return changes;
            }
        }
        text = answer.at(1).toString();
        changes.wholeBody = true;
        range.from = 0;
        range.to = m_recorded.size();
    }

    // The changed characters: what the run holds now against what it held.
    const QStringView was = QStringView(m_recorded).sliced(range.from, range.to - range.from);
    const qsizetype most = std::min(was.size(), text.size());
    const qsizetype prefix = bodywriteback::commonStart(was, text);
    const qsizetype suffix = bodywriteback::commonEnd(was, text, most - prefix);
    changes.answered = true;
    changes.hasBody = true;
    if (prefix == was.size() && prefix == text.size()) {
        // Noted changes that came to nothing: the page's notes are done with.
        m_view.runScript(bodyStep("accept", {QJsonValue()}));
        return changes;
    }
    changes.changed = true;
    changes.change.common = range.from + prefix;
    changes.change.tail = m_recorded.size() - range.to + suffix;
    changes.change.middle = text.sliced(prefix, text.size() - suffix - prefix);
    changes.recorded = m_recorded;
    m_pendingBody =
        PendingBody{true, changes.change.common, m_recorded.size() - changes.change.tail, changes.change.middle};
    return changes;
}

void BodyRecording::acceptBodyChanges()
{
    if (!m_pendingBody.pending)
        return;
    m_recorded.replace(m_pendingBody.from, m_pendingBody.to - m_pendingBody.from, m_pendingBody.text);
    m_recordedLength = m_recorded.size();
    noteRecordedChange();
    const QJsonArray replacement{qint64(m_pendingBody.from), qint64(m_pendingBody.to), m_pendingBody.text};
    m_pendingBody = PendingBody();
    m_view.runScript(bodyStep("accept", {replacement}));
}
