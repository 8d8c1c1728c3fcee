#include "visual/write_back/body_diff.h"

#include <QHash>

#include <algorithm>

namespace bodywriteback {

// Myers' difference of two token lists by their text; nullopt when they differ in more than maxEdits
// tokens.
std::optional<std::vector<Hunk>> tokenDiff(const TokenSeq &A, int a0, int a1, const TokenSeq &B, int b0, int b1,
                                           int maxEdits)
{
    const int n = a1 - a0, m = b1 - b0;
    std::vector<size_t> ha(static_cast<std::size_t>(n)), hb(static_cast<std::size_t>(m));
    for (int k = 0; k < n; ++k)
        ha[std::size_t(k)] = qHash(A.raw(a0 + k));
    for (int k = 0; k < m; ++k)
        hb[std::size_t(k)] = qHash(B.raw(b0 + k));
    const auto same = [&](int x, int y) {
        return ha[std::size_t(x)] == hb[std::size_t(y)] && A.raw(a0 + x) == B.raw(b0 + y);
    };
    const int maxD = std::min(n + m, maxEdits);
    const int offset = maxD + 1;
    std::vector<int> v(std::size_t(2 * maxD + 3), 0);
    std::vector<std::vector<int>> trace;
    int dFound = -1;
    for (int d = 0; d <= maxD && dFound < 0; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && v[std::size_t(offset + k - 1)] < v[std::size_t(offset + k + 1)]))
                x = v[std::size_t(offset + k + 1)];
            else
                x = v[std::size_t(offset + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[std::size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                dFound = d;
                break;
            }
        }
    }
    if (dFound < 0)
        return std::nullopt;

    // Walk back through the trace: each round added one edit, a deletion of A[x] or an insertion of B[y]
    // at the point (x, y) before it.
    struct Step {
        bool deletion;
        int x, y;
    };
    std::vector<Step> steps;
    int x = n, y = m;
    for (int d = dFound; d > 0; --d) {
        const std::vector<int> &pv = trace[std::size_t(d)];
        const int k = x - y;
        const int prevK =
            (k == -d || (k != d && pv[std::size_t(offset + k - 1)] < pv[std::size_t(offset + k + 1)])) ? k + 1 : k - 1;
        const int prevX = pv[std::size_t(offset + prevK)];
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            --x;
            --y;
        }
        steps.push_back({x != prevX, prevX, prevY});
        x = prevX;
        y = prevY;
    }
    std::reverse(steps.begin(), steps.end());

    // Edits with no common token between them make one hunk.
    std::vector<Hunk> hunks;
    for (const Step &st : steps) {
        if (hunks.empty() || hunks.back().a1 != a0 + st.x || hunks.back().b1 != b0 + st.y)
            hunks.push_back({a0 + st.x, a0 + st.x, b0 + st.y, b0 + st.y});
        if (st.deletion)
            ++hunks.back().a1;
        else
            ++hunks.back().b1;
    }
    return hunks;
}

} // namespace bodywriteback
