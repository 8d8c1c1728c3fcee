#pragma once

// What the editor and its helper process (zovezur-worker) say to each other. Plain C++, so that the helper
// needs neither Qt nor the rest of the program.
//
// Request: the job's name and its arguments on the helper's command line; its input on standard input as
// the input's length in decimal, a line feed and the bytes themselves.
// Reply: on standard output, the magic line, then each part as its length in decimal, a line feed and its
// bytes, then the end line; the helper then exits with status 0. A helper that fails writes a line on
// standard error and exits with another status.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WorkerProtocol {

inline constexpr std::string_view kMagic = "zovezur-worker 1\n";
inline constexpr std::string_view kEnd = "end\n";
// Any byte count a part or an input may have: at most this many decimal digits.
inline constexpr std::size_t kMaxDigits = 18;

// One length-prefixed block.
inline std::string frame(std::string_view bytes)
{
    std::string out = std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    return out;
}

// Reads one length-prefixed block from the front of data and advances data past it; nothing when the
// block is cut short or its length is not a plain decimal number.
inline std::optional<std::string_view> takeFrame(std::string_view &data)
{
    const std::size_t eol = data.find('\n');
    if (eol == std::string_view::npos || eol == 0 || eol > kMaxDigits)
        return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = 0; i < eol; ++i) {
        const char c = data[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + std::size_t(c - '0');
    }
    if (data.size() - eol - 1 < length)
        return std::nullopt;
    const std::string_view bytes = data.substr(eol + 1, length);
    data.remove_prefix(eol + 1 + length);
    return bytes;
}

inline std::string reply(const std::vector<std::string> &parts)
{
    std::size_t size = kMagic.size() + kEnd.size();
    for (const std::string &p : parts)
        size += p.size() + kMaxDigits + 1;
    std::string out;
    out.reserve(size);
    out += kMagic;
    for (const std::string &p : parts)
        out += frame(p);
    out += kEnd;
    return out;
}

// The parts of a reply, or nothing when the reply is not exactly one well-formed reply of count parts.
inline std::optional<std::vector<std::string_view>> parseReply(std::string_view data, std::size_t count)
{
    if (data.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    data.remove_prefix(kMagic.size());
    std::vector<std::string_view> parts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<std::string_view> part = takeFrame(data);
        if (!part)
            return std::nullopt;
        parts.push_back(*part);
    }
    if (data != kEnd)
        return std::nullopt;
    return parts;
}

} // namespace WorkerProtocol
