#include "text/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace nlt {

namespace {

// One conversion with iconv; an input sequence the target cannot hold, or that
// is invalid in the source, is replaced by '?' (skipping `badUnit` input bytes).
std::string Convert(const char* to, const char* from, const char* in, size_t inLeft, size_t badUnit,
                    const char* replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    std::string out;
    out.resize(inLeft * 4 + 16);
    char* src = const_cast<char*>(in);
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &src, &inLeft, &dst, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(dst - out.data());
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace the offending unit and go on.
        size_t skip = std::min(badUnit, inLeft);
        if (badUnit == 0) {
            // UTF-8 source: skip one whole (possibly broken) sequence.
            skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        }
        src += skip;
        inLeft -= skip;
        for (const char* p = replacement; *p; ++p) {
            if (outLeft == 0) {
                size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                outLeft = out.size() - used;
            }
            *dst++ = *p;
            --outLeft;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    iconv_close(cd);
    return out;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    // 0x98 is unassigned in code page 1251; it becomes U+FFFD.
    return Convert("UTF-8", "CP1251", s.data(), s.size(), 1, "\xEF\xBF\xBD");
}

std::string Utf8ToCp1251(std::string_view s) {
    if (IsAscii(s)) return std::string(s);
    return Convert("CP1251", "UTF-8", s.data(), s.size(), 0, "?");
}

std::string Utf16ToCp1251(std::u16string_view s) {
    bool ascii = true;
    for (char16_t c : s)
        if (c >= 0x80) ascii = false;
    if (ascii) {
        std::string out(s.size(), '\0');
        for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(s[i]);
        return out;
    }
    return Convert("CP1251", "UTF-16LE", reinterpret_cast<const char*>(s.data()), s.size() * 2, 2, "?");
}

}  // namespace nlt
