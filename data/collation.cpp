#include "data/collation.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>

namespace Collation {
namespace {

constexpr char16_t kAlphabet[] = u"abcçdefgğhijklmnoöpqrsştuüvwxyz";
constexpr char32_t kFirstLetterWeight = U'a';
constexpr char32_t kLetterCount = std::size(kAlphabet) - 1;
// Code points above 'z' move up past the letter block, which is longer than a..z.
constexpr char32_t kShiftAboveZ = kLetterCount - 26;
static_assert(kFirstLetterWeight == kFirstLetterKeyByte && kLetterCount == kLetterKeyBytes &&
              kFirstLetterWeight + kLetterCount <= 0x80);

char32_t foldCodePoint(char32_t c) {
    if (c < 0x80) {
        if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
        return c;
    }
    switch (c) {
        case U'ı':
        case U'İ':
            return U'i';
        case U'â':
        case U'Â':
            return U'a';
        case U'î':
        case U'Î':
            return U'i';
        case U'û':
        case U'Û':
            return U'u';
        default:
            return QChar::toCaseFolded(c);
    }
}

// Position of a folded code point in the collation order.
char32_t weight(char32_t c) {
    // Letters of the alphabet lie below U+0180; a table covers that range.
    constexpr char32_t kTableEnd = 0x180;
    static const auto weights = [] {
        std::array<char32_t, kTableEnd> w{};
        for (char32_t cp = 0; cp < kTableEnd; ++cp) w[cp] = cp < U'a' ? cp : cp + kShiftAboveZ;
        for (char32_t k = 0; k < kLetterCount; ++k) w[kAlphabet[k]] = kFirstLetterWeight + k;
        return w;
    }();
    return c < kTableEnd ? weights[c] : c + kShiftAboveZ;
}

// Code points of text, lone surrogates taken as they are.
template <typename F>
void forEachCodePoint(QStringView text, F&& f) {
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        f(c);
    }
}

// UTF-8's byte layout, which keeps the order of the values and is prefix-free; returns the end.
char* putOrdered(char32_t w, char* out) {
    if (w < 0x80) {
        *out++ = char(w);
    } else if (w < 0x800) {
        *out++ = char(0xC0 | (w >> 6));
        *out++ = char(0x80 | (w & 0x3F));
    } else if (w < 0x10000) {
        *out++ = char(0xE0 | (w >> 12));
        *out++ = char(0x80 | ((w >> 6) & 0x3F));
        *out++ = char(0x80 | (w & 0x3F));
    } else {
        *out++ = char(0xF0 | (w >> 18));
        *out++ = char(0x80 | ((w >> 12) & 0x3F));
        *out++ = char(0x80 | ((w >> 6) & 0x3F));
        *out++ = char(0x80 | (w & 0x3F));
    }
    return out;
}

// The key bytes and the UTF-8 of the code points most headwords are made of, worked out
// once; each lies below U+0800, so two bytes of UTF-8.
struct TKeyBytes {
    char bytes[kMaxKeyBytesPerUnit];
    unsigned char length;
    char utf8[2];
    unsigned char utf8Length;
};
constexpr char32_t kKeyTableEnd = 0x250;

// Made as the program loads, so that writing a key, once per row of a table, looks at no
// guard first.
const std::array<TKeyBytes, kKeyTableEnd> kKeyTable = [] {
    std::array<TKeyBytes, kKeyTableEnd> t{};
    for (char32_t c = 0; c < kKeyTableEnd; ++c) {
        t[c].length =
            (unsigned char)(putOrdered(weight(foldCodePoint(c)), t[c].bytes) - t[c].bytes);
        t[c].utf8Length = (unsigned char)(putOrdered(c, t[c].utf8) - t[c].utf8);
    }
    return t;
}();

}  // namespace

QString fold(QStringView text) {
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        const char32_t f = foldCodePoint(c);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(char16_t(f));
        }
    });
    return out;
}

void appendKey(QStringView text, std::string& key) {
    const std::size_t at = key.size();
    key.resize(at + kMaxKeyBytesPerUnit * std::size_t(text.size()));
    key.resize(std::size_t(writeKey(text, key.data() + at) - key.data()));
}

char* writeKey(QStringView text, char* out) {
    const auto& table = kKeyTable;
    forEachCodePoint(text, [&](char32_t c) {
        if (c < kKeyTableEnd) {
            std::memcpy(out, table[c].bytes, kMaxKeyBytesPerUnit);
            out += table[c].length;
        } else {
            out = putOrdered(weight(foldCodePoint(c)), out);
        }
    });
    return out;
}

bool writeKeyAndUtf8(QStringView text, char*& key, char*& utf8) {
    const auto& table = kKeyTable;
    char* k = key;
    char* u = utf8;
    for (const char16_t *p = text.utf16(), *end = p + text.size(); p != end; ++p) {
        const char16_t c = *p;
        if (c >= kKeyTableEnd) return false;
        const TKeyBytes& bytes = table[c];
        std::memcpy(k, bytes.bytes, kMaxKeyBytesPerUnit);
        k += bytes.length;
        std::memcpy(u, bytes.utf8, 2);
        u += bytes.utf8Length;
    }
    key = k;
    utf8 = u;
    return true;
}

std::string key(QStringView text) {
    std::string k;
    k.reserve(kMaxKeyBytesPerUnit * std::size_t(text.size()));
    appendKey(text, k);
    return k;
}

int compare(QStringView a, QStringView b) {
    const int c = key(a).compare(key(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool hasPrefix(QStringView value, QStringView prefix) {
    if (prefix.isEmpty()) return value.isEmpty();
    return key(value).starts_with(key(prefix));
}

}  // namespace Collation
