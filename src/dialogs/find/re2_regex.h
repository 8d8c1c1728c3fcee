#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace re2 {
class RE2;
}

// The one wrapper of RE2, a regular-expression engine that matches in time linear in the text (it never
// backtracks): its types stay in re2_regex.cpp. Patterns are in RE2's own syntax; texts are UTF-8 bytes.
class Re2Regex {
public:
    // A pattern whose compiled form would pass RE2's memory bound does not compile: isValid() is false.
    explicit Re2Regex(const QString &pattern);
    ~Re2Regex();
    Re2Regex(const Re2Regex &) = delete;
    Re2Regex &operator=(const Re2Regex &) = delete;

    bool isValid() const;
    // The number of groups the pattern holds.
    int groupCount() const;

    // The first match, preferred as a backtracking engine prefers it (leftmost, then the choices of the
    // pattern in order), that starts at or after from in text: "^" and "$" stand for text's own start and
    // end, never for from. starts and ends (groupCount() + 1 entries each: the match, then its groups) get
    // the offsets into text; a group that took no part gets -1.
    bool match(QByteArrayView text, qsizetype from, qsizetype *starts, qsizetype *ends) const;

private:
    std::unique_ptr<re2::RE2> m_re;
};
