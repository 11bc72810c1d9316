#include "data/textindex.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "base/error.h"
#include "data/collation.h"

namespace {

// Eleven-bit digits: six passes over the leading bytes, each histogram small enough for the
// first-level cache.
constexpr int kDigitBits = 11;
constexpr int kDigitCount = (64 + kDigitBits - 1) / kDigitBits;
constexpr quint32 kDigits = 1u << kDigitBits;

// The first eight key bytes as one big-endian number: most keys differ there.
quint64 leadingBytes(std::string_view key) {
    quint64 v = 0;
    std::memcpy(&v, key.data(), std::min<std::size_t>(8, key.size()));
    return qFromBigEndian(v);
}

void checkArena(std::size_t size) {
    if (size > std::numeric_limits<quint32>::max())
        throw EZeltoError(QStringLiteral("The table is too large"));
}

}  // namespace

TTextIndex::TTextIndex()
    : toUtf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless), textStart_{0} {}

void TTextIndex::reserve(quint32 rows) { textStart_.reserve(rows + 1); }

void TTextIndex::append(QStringView text) {
    const std::size_t at = utf8_.size();
    utf8_.resize(at + toUtf8_.requiredSpace(text.size()));
    char* end = toUtf8_.appendToBuffer(utf8_.data() + at, text);
    utf8_.resize(end - utf8_.data());
    checkArena(utf8_.size());
    textStart_.push_back(quint32(utf8_.size()));
}

void TTextIndex::finish() { utf8_.shrink_to_fit(); }

void TTextIndex::sort() const {
    if (sorted_) return;
    const quint32 n = quint32(size());
    // The keys in row order first, from the stored text.
    QStringDecoder fromUtf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString value;
    keys_.clear();
    keys_.reserve(utf8_.size());
    keyStart_.assign(1, 0);
    keyStart_.reserve(n + 1);
    for (quint32 row = 0; row < n; ++row) {
        const QByteArrayView bytes(utf8_.data() + textStart_[row],
                                   textStart_[row + 1] - textStart_[row]);
        value.resize(bytes.size());
        value.truncate(fromUtf8.appendToBuffer(value.data(), bytes) - value.constData());
        Collation::appendKey(value, keys_);
        checkArena(keys_.size());
        keyStart_.push_back(quint32(keys_.size()));
    }
    struct TEntry {
        quint64 leading;
        quint32 row;
    };
    std::vector<TEntry> order(n);
    for (quint32 row = 0; row < n; ++row) order[row] = {leadingBytes(keyAt(row)), row};
    // A radix sort on the leading bytes is stable: rows with equal keys keep storage order.
    std::vector<std::array<quint32, kDigits>> counts(kDigitCount);
    for (const TEntry& e : order)
        for (int d = 0; d < kDigitCount; ++d)
            ++counts[d][(e.leading >> (d * kDigitBits)) % kDigits];
    std::vector<TEntry> scratch(n);
    for (int d = 0; d < kDigitCount && n > 0; ++d) {
        auto& start = counts[d];
        const int shift = d * kDigitBits;
        if (start[(order[0].leading >> shift) % kDigits] == n) continue;  // one digit for all
        quint32 sum = 0;
        for (quint32& c : start) sum += std::exchange(c, sum);
        for (const TEntry& e : order) scratch[start[(e.leading >> shift) % kDigits]++] = e;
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
    sorted_ = true;
}

std::string_view TTextIndex::keyAt(quint32 position) const {
    return {keys_.data() + keyStart_[position], keyStart_[position + 1] - keyStart_[position]};
}

QString TTextIndex::text(int row) const {
    return QString::fromUtf8(utf8_.data() + textStart_[row], textStart_[row + 1] - textStart_[row]);
}

quint32 TTextIndex::lowerBound(const std::string& wanted) const {
    sort();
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
    return low;
}

bool TTextIndex::matches(quint32 position, const std::string& wanted, bool partial) const {
    const std::string_view key = keyAt(position);
    return partial ? key.starts_with(wanted) : key == wanted;
}

int TTextIndex::find(QStringView text, bool partial, bool caseSensitive) const {
    const bool prefix = partial && !text.isEmpty();
    const std::string wanted = Collation::key(text);
    const quint32 n = quint32(size());
    for (quint32 position = lowerBound(wanted); position < n; ++position) {
        if (!matches(position, wanted, prefix)) break;
        const int row = int(rowAt_[position]);
        if (!caseSensitive) return row;
        const QString value = this->text(row);
        if (prefix ? value.startsWith(text) : value == text) return row;
    }
    return -1;
}

int TTextIndex::findFrom(QStringView text, int from) const {
    const std::string wanted = Collation::key(text);
    const quint32 n = quint32(size());
    constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    quint32 onward = kNone;
    quint32 wrapped = kNone;
    // The matches lie together from the lower bound on.
    for (quint32 position = lowerBound(wanted); position < n; ++position) {
        if (!matches(position, wanted, !text.isEmpty())) break;
        const quint32 row = rowAt_[position];
        quint32& best = int(row) >= from ? onward : wrapped;
        best = std::min(best, row);
    }
    const quint32 row = onward != kNone ? onward : wrapped;
    return row == kNone ? -1 : int(row);
}
