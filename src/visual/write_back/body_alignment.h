#pragma once

// The alignment of the source body's tokens (S) with the recorded body's tokens (A), for the write-back of
// the visual view (see body_write_back.h): tokens match when they mean the same; tokens the parser added or
// ignored match nothing.

#include "visual/write_back/body_tokens.h"
#include "visual/write_back/body_write_back.h"

#include <atomic>
#include <vector>

namespace bodywriteback {

class Alignment {
public:
    // windowed: the tokens passed on the way to the change may be dropped (see advanceBefore). start: the
    // place the alignment goes on from (S and A read from there), instead of the first tokens.
    Alignment(TokenSeq &s, TokenSeq &a, bool windowed, bool *lost, const AlignmentStart *start = nullptr)
        : S(s), A(a), m_windowed(windowed), m_aToS(-1, lost), m_sToA(-1, lost), m_runEnd(-1, lost), m_weak(-1, lost),
          m_lost(lost)
    {
        if (start) {
            m_i = start->sourceToken;
            m_j = start->recordedToken;
            m_aToS.startAt(m_j);
            m_sToA.startAt(m_i);
            m_runEnd.startAt(m_i);
            m_weak.startAt(m_j);
        }
    }

    // Notes in *starts, while aligning, a place to start from again (see alignmentStarts) about every
    // `every` characters of A; a set *cancel stops the alignment.
    void recordStarts(std::vector<AlignmentStart> *starts, qsizetype every, const std::atomic<bool> *cancel)
    {
        m_starts = starts;
        m_startEvery = every;
        m_nextStart = every;
        m_cancel = cancel;
    }

    // Aligns the tokens of A that end before position pos of A's text. When windowed, only the last few
    // thousand tokens on each side are kept.
    void advanceBefore(qsizetype pos) { run(kNoLimit, pos); }
    // Aligns the tokens until A's token limit and a little beyond, so that the tokens around it are
    // placed as well.
    void finish(int limit) { run(limit, -1); }

    int sourceOf(int j) const { return j >= 0 ? m_aToS.get(j) : -1; }
    int recordedOf(int i) const { return i >= 0 ? m_sToA.get(i) : -1; }
    // Where the source's text i ends, with the texts after it that the parser joined to it (across end
    // tags it ignored, as a stray "</PRE>" between two line ends): the end of the last of them.
    qsizetype textRunEnd(int i) const
    {
        const int last = i >= 0 ? m_runEnd.get(i) : -1;
        return S.at(last > i ? last : i).end;
    }
    // Whether token j of A was aligned (matched or found to match nothing); past the limit it was not.
    bool known(int j) const { return m_reachedEnd || j < m_endA; }

    // Whether an unmatched token of A can stand there without a counterpart in the source: an end tag or
    // a start tag the parser implies (tbody, colgroup, tr, an empty p for a stray "</p>", br for "</br>").
    bool softInA(int j) const;
    // Whether an unmatched start tag of A is a formatting element the parser opened again, a copy of
    // one the source opened before and left open when the element around it closed (as "<a name=x/>" in
    // a heading, which an HTML parser keeps open): the copy stands at the start of what follows, with the
    // same tag as the source's, and the source has no tag of its own there.
    bool reopened(int j) const { return reopenedFrom(j) >= 0; }
    // The token of A that start tag j copies, when the parser opened it again (see reopened); -1 else.
    int reopenedFrom(int j) const;
    // Whether an unmatched token of the source has no part in the body the parser builds: an end tag, a
    // doctype, a landmark or table tag the body ignores, and comments and white space after the body.
    bool softInS(int i) const;
    // The landmarks a replaced span keeps: those before the body's content ("</head>", a body start tag
    // ...) go before the new text, those that close it after.
    enum class Landmark { None, Opening, Closing };
    Landmark landmark(int i) const;

private:
    bool equal(int i, int j) const;
    // A token common enough that a match of it alone proves little.
    bool weak(int j) const;
    bool computeWeak(int j) const;
    bool confirmed(int i, int j) const;
    // The source's texts from i on, with only end tags between them, that spell together the text j of
    // A: the last of them, or -1.
    int joinedText(int i, int j) const;

    void match(int i, int j)
    {
        m_aToS.slot(j) = i;
        m_sToA.slot(i) = j;
    }
    // The source's texts i to last stand for A's text j: the first matches it, the others count as ignored.
    void matchJoined(int i, int j, int last)
    {
        match(i, j);
        for (int k = i; k <= last; ++k)
            m_runEnd.slot(k) = last;
    }

    static constexpr int kNoLimit = 1 << 29;
    // Tokens kept behind the alignment's place when windowed.
    static constexpr int kKeep = 4096;

    // Goes on from where the last run stopped, up to A's token limit (and 256 beyond), or with pausePos,
    // to the first token of A that does not end before it.
    void run(int limit, qsizetype pausePos);

    // The best alignment of the next tokens on both sides (a common subsequence in which a distinctive
    // token counts four times a common one); its first matches are taken. False: nothing matches.
    bool resync(int &i, int &j);

    // Where both texts go on with the same characters from where both tokenizers stand in data state,
    // the source's tokens stand for the recorded body's as well: each matches its copy, as equal() would
    // match them, and the recorded body is not read there.
    void mirror(qsizetype pausePos);

    void dropBehind();
    // After a run of mirrored tokens: notes the place as a start when one is due.
    void noteStart();

    TokenSeq &S;
    TokenSeq &A;
    bool m_windowed;
    int m_i = 0, m_j = 0;
    int m_steps = 0, m_stepsAtDrop = 0;
    int m_mirrorRest = 0;
    bool m_stopped = false;
    Windowed<int> m_aToS, m_sToA;
    // For each text of the source that the parser joined with the ones after it: the last of them (set on
    // each of the run's texts; the first is matched, the others count as ignored).
    Windowed<int> m_runEnd;
    mutable Windowed<signed char> m_weak;
    int m_endA = 0;
    bool m_reachedEnd = false;
    bool *m_lost;
    std::vector<AlignmentStart> *m_starts = nullptr;
    qsizetype m_startEvery = 0, m_nextStart = 0;
    const std::atomic<bool> *m_cancel = nullptr;
};

} // namespace bodywriteback
