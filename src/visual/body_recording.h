#pragma once

#include "platform/web_view.h"
#include "visual/write_back/body_write_back.h"
#include "visual/write_back/recorded_body.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

// What changed in the visual page's body since it was recorded.
struct BodyChanges {
    bool answered = false; // false: the page could not be asked (error says why)
    QString error;
    bool hasBody = false;
    bool changed = false; // the body differs from the recorded one
    QString recorded;     // when changed: the body as recorded (the program's own copy)
    // When changed: the body now is the recorded one with its characters [common, recorded.size() - tail)
    // replaced by middle. Only the changed part of the page, and its place, cross from the page.
    BodyChange change;
    bool wholeBody = false; // the page answered its whole body: it could not tell where it changed
};

// The record of the body of each page a web view loads, for the visual view's write-back. The page records
// its body's inner HTML once the document is parsed, before the body accepts any input, and notes which of
// its nodes change after that (resources/scripts/body.js). The program reads the recorded body once,
// in parts, while the page is idle after its load, and keeps it. The recording drives the view through its
// page scripts, its script calls and its load signals only; it is the view's child.
class BodyRecording : public QObject {
    Q_OBJECT
public:
    // Records the body of every page the view loads from now on.
    explicit BodyRecording(WebView &view);

    // Whether the body changed, from the page's notes alone (a change undone since counts as a change);
    // none when the page cannot be asked.
    std::optional<bool> hasBodyChanges();
    // What changed: the page writes out only the children it noted as changed, with their place in its
    // tree, and the program finds the characters they took in its copy of the recorded body. When the
    // place cannot be told (too many notes, a replaced body), the page answers its whole body.
    BodyChanges bodyChanges(int answerMs = WebView::kAnswerBoundMs);
    // After a successful copy: the body of the last bodyChanges() becomes the recorded one.
    void acceptBodyChanges();
    // The program's copy of the recorded body once it is complete (empty before), and a number that is
    // new at every change of the copy.
    QString recordedBody() const { return recordedComplete() ? m_recorded : QString(); }
    quint64 recordedVersion() const { return m_recordedVersion; }

Q_SIGNALS:
    // The copy of the recorded body was read whole, while the page was idle after its load.
    void recordedBodyComplete();

private:
    // The program's copy of the recorded body: read in parts after a load, without waiting (fetchRecorded),
    // or at once, waiting (completeRecorded; false when the page does not give it).
    void forgetRecorded();
    void reserveRecorded();
    void fetchRecorded(quint64 generation);
    bool takeRecordedSize(const QVariant &answer);
    bool takeRecordedPart(const QVariant &answer, qsizetype from);
    bool completeRecorded(int answerMs, QString *whyNot);
    // Checks beside the program whether the copy reads as the page's tree (m_recordedReadable), and indexes
    // it.
    void checkRecordedLater();
    bool recordedComplete() const { return m_recordedLength >= 0 && m_recorded.size() == m_recordedLength; }
    void noteRecordedChange();

    WebView &m_view;
    QString m_recorded;              // the recorded body, as far as it was read
    qsizetype m_recordedLength = -1; // its length; -1: not known yet
    qsizetype m_recordedElements = 0;
    quint64 m_recordedGeneration = 0; // the load the copy belongs to
    quint64 m_recordedVersion = 0;
    // Whether the copy reads as the page's tree (its elements counted as the page counts them): 1 yes,
    // 0 no, -1 not checked yet.
    int m_recordedReadable = -1;
    // The answer of checkRecordedLater(), once given (readable >= 0): whether the copy of that version
    // reads as the page's tree, and if so its index.
    struct RecordedCheck {
        std::atomic<int> readable{-1};
        quint64 version = 0;
        RecordedIndex index;
    };
    std::shared_ptr<RecordedCheck> m_recordedCheck;
    // The replacement the last bodyChanges() answered: [from, to) of the recorded body becomes text.
    struct PendingBody {
        bool pending = false;
        qsizetype from = 0;
        qsizetype to = 0;
        QString text;
    } m_pendingBody;
};
