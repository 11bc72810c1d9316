#include "textindex.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "collation.h"
#include "error.h"

namespace {

constexpr int kDigitBits = 16;
constexpr quint32 kDigits = 1u << kDigitBits;

// The first eight key bytes as one big-endian number: most keys differ there.
quint64 leadingBytes(std::string_view key) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(8, key.size()));
    quint64 v = 0;
    for (unsigned char b : bytes) v = v << 8 | b;
    return v;
}

void checkArena(std::size_t size) {
    if (size > std::numeric_limits<quint32>::max())
        throw EZeltoError(QStringLiteral("The table is too large"));
}

}  // namespace

TTextIndex::TTextIndex()
    : toUtf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      textStart_{0},
      keyStart_{0} {}

void TTextIndex::reserve(quint32 rows) {
    textStart_.reserve(rows + 1);
    keyStart_.reserve(rows + 1);
}

void TTextIndex::append(QStringView text) {
    const std::size_t at = utf8_.size();
    utf8_.resize(at + toUtf8_.requiredSpace(text.size()));
    char* end = toUtf8_.appendToBuffer(utf8_.data() + at, text);
    utf8_.resize(end - utf8_.data());
    Collation::appendKey(text, keys_);
    checkArena(utf8_.size());
    checkArena(keys_.size());
    textStart_.push_back(quint32(utf8_.size()));
    keyStart_.push_back(quint32(keys_.size()));
}

void TTextIndex::finish() {
    const quint32 n = quint32(size());
    struct TEntry {
        quint64 leading;
        quint32 row;
    };
    std::vector<TEntry> order(n);
    for (quint32 row = 0; row < n; ++row) order[row] = {leadingBytes(keyAt(row)), row};
    // A radix sort on the leading bytes is stable: rows with equal keys keep storage order.
    std::vector<TEntry> scratch(n);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::vector<quint32> start(kDigits + 1, 0);
        for (const TEntry& e : order) ++start[((e.leading >> shift) & (kDigits - 1)) + 1];
        if (*std::max_element(start.begin(), start.end()) == n) continue;  // one digit for all
        for (quint32 d = 0; d < kDigits; ++d) start[d + 1] += start[d];
        for (const TEntry& e : order) scratch[start[(e.leading >> shift) & (kDigits - 1)]++] = e;
        order.swap(scratch);
    }
    // Keys that share their first eight bytes are told apart by the rest.
    for (auto run = order.begin(); run != order.end();) {
        const auto end = std::find_if(run, order.end(),
                                      [&](const TEntry& e) { return e.leading != run->leading; });
        if (end - run > 1)
            std::stable_sort(run, end, [this](const TEntry& a, const TEntry& b) {
                return keyAt(a.row) < keyAt(b.row);
            });
        run = end;
    }

    std::string sortedKeys(keys_.size(), '\0');
    std::vector<quint32> sortedStart(n + 1);
    rowAt_.resize(n);
    leadingAt_.resize(n);
    quint32 at = 0;
    for (quint32 position = 0; position < n; ++position) {
        const quint32 row = order[position].row;
        const std::string_view key = keyAt(row);
        rowAt_[position] = row;
        leadingAt_[position] = order[position].leading;
        sortedStart[position] = at;
        std::memcpy(sortedKeys.data() + at, key.data(), key.size());
        at += quint32(key.size());
    }
    sortedStart[n] = at;
    keys_ = std::move(sortedKeys);
    keyStart_ = std::move(sortedStart);
    utf8_.shrink_to_fit();
}

std::string_view TTextIndex::keyAt(quint32 position) const {
    return {keys_.data() + keyStart_[position], keyStart_[position + 1] - keyStart_[position]};
}

QString TTextIndex::text(int row) const {
    return QString::fromUtf8(utf8_.data() + textStart_[row], textStart_[row + 1] - textStart_[row]);
}

std::pair<quint32, quint32> TTextIndex::matching(const std::string& wanted, bool partial) const {
    // The leading bytes narrow the search in one compact array; whole keys settle it.
    const quint64 leading = leadingBytes(wanted);
    const auto leadingBegin = leadingAt_.begin();
    quint32 low = quint32(std::lower_bound(leadingBegin, leadingAt_.end(), leading) - leadingBegin);
    quint32 high =
        quint32(std::upper_bound(leadingBegin + low, leadingAt_.end(), leading) - leadingBegin);
    while (low < high) {
        const quint32 mid = low + (high - low) / 2;
        if (keyAt(mid) < wanted)
            low = mid + 1;
        else
            high = mid;
    }
    // The keys that match follow there, all together.
    const auto matches = [&](quint32 position) {
        const std::string_view key = keyAt(position);
        return partial ? key.starts_with(wanted) : key == wanted;
    };
    quint32 end = low;
    for (quint32 count = quint32(size()) - low; count > 0;) {
        const quint32 half = count / 2;
        if (matches(end + half)) {
            end += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return {low, end};
}

int TTextIndex::find(QStringView text, bool partial, bool caseSensitive) const {
    const bool prefix = partial && !text.isEmpty();
    const auto [first, end] = matching(Collation::key(text), prefix);
    for (quint32 position = first; position < end; ++position) {
        const int row = int(rowAt_[position]);
        if (!caseSensitive) return row;
        const QString value = this->text(row);
        if (prefix ? value.startsWith(text) : value == text) return row;
    }
    return -1;
}

int TTextIndex::findFrom(QStringView text, int from) const {
    const auto [first, end] = matching(Collation::key(text), !text.isEmpty());
    constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    quint32 onward = kNone;
    quint32 wrapped = kNone;
    for (quint32 position = first; position < end; ++position) {
        const quint32 row = rowAt_[position];
        quint32& best = int(row) >= from ? onward : wrapped;
        best = std::min(best, row);
    }
    const quint32 row = onward != kNone ? onward : wrapped;
    return row == kNone ? -1 : int(row);
}
