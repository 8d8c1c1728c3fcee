#pragma once

#include <cstddef>

namespace markup {

// One named character reference: its name as written after "&" (with its ";" where the name needs one)
// and the one or two code points it stands for (the second 0 when there is one).
struct HtmlEntity {
    const char *name;
    char32_t first;
    char32_t second;
};

// The reference of exactly that name (length characters), or null.
const HtmlEntity *findHtmlEntity(const char *name, std::size_t length);

} // namespace markup
