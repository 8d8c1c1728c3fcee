#include "dialogs/find/re2_regex.h"

#include <re2/re2.h>

#include <vector>

Re2Regex::Re2Regex(const QString &pattern)
{
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingUTF8);
    options.set_longest_match(false);
    options.set_log_errors(false);
    options.set_case_sensitive(true);
    const QByteArray utf8 = pattern.toUtf8();
    m_re = std::make_unique<RE2>(re2::StringPiece(utf8.constData(), size_t(utf8.size())), options);
}

Re2Regex::~Re2Regex() = default;

bool Re2Regex::isValid() const
{
    return m_re->ok();
}

int Re2Regex::groupCount() const
{
    return m_re->ok() ? m_re->NumberOfCapturingGroups() : 0;
}

bool Re2Regex::match(QByteArrayView text, qsizetype from, qsizetype *starts, qsizetype *ends) const
{
    if (!m_re->ok())
        return false;
    const int count = groupCount() + 1;
    // Matched once a line: the usual groups (the whole and \1-\9) need no allocation.
    re2::StringPiece local[10];
    std::vector<re2::StringPiece> more;
    re2::StringPiece *found = local;
    if (count > int(std::size(local))) {
        more.resize(static_cast<size_t>(count));
        found = more.data();
    }
    // A text of no bytes still needs an address, so that an empty match can be told from none.
    static const char nothing = 0;
    const char *data = text.isEmpty() ? &nothing : text.data();
    const re2::StringPiece subject(data, size_t(text.size()));
    if (!m_re->Match(subject, size_t(from), size_t(text.size()), RE2::UNANCHORED, found, count))
        return false;
    for (int g = 0; g < count; ++g) {
        if (found[g].data() == nullptr) {
            starts[g] = ends[g] = -1;
        } else {
            starts[g] = found[g].data() - data;
            ends[g] = starts[g] + qsizetype(found[g].size());
        }
    }
    return true;
}
