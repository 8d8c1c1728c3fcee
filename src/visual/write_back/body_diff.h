#pragma once

// The difference of the recorded and the current body, by tokens, for the write-back of the visual view.

#include "visual/write_back/body_tokens.h"

#include <optional>
#include <vector>

namespace bodywriteback {

struct Hunk {
    int a0, a1; // A tokens [a0, a1) ...
    int b0, b1; // ... became B tokens [b0, b1)
};

// Myers' difference of two token lists by their text; nullopt when they differ in more than maxEdits
// tokens.
std::optional<std::vector<Hunk>> tokenDiff(const TokenSeq &A, int a0, int a1, const TokenSeq &B, int b0, int b1,
                                           int maxEdits);

} // namespace bodywriteback
