#include "data/textindex.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "base/error.h"
#include "data/collation.h"
#include "data/parallel.h"

namespace {

// The first eight key bytes as one big-endian number: most keys differ there.
quint64 leadingBytes(std::string_view key) {
    quint64 v = 0;
    // A copy of a known size is one load, and most keys are as long.
    if (key.size() >= 8)
        std::memcpy(&v, key.data(), 8);
    else if (!key.empty())
        std::memcpy(&v, key.data(), key.size());
    return qFromBigEndian(v);
}

inline void checkArena(std::size_t size) {
    if (size > std::numeric_limits<quint32>::max()) [[unlikely]]
        throw EZeltoError(QStringLiteral("The table is too large"));
}

// A row at its place in the order; twelve bytes, as the order is most of the index's size.
struct [[gnu::packed]] TEntry {
    quint64 leading;
    quint32 row : 31;  // rows are counted in an int
    // Whether the key holds more than its leading bytes tell: more bytes, or a zero last.
    quint32 beyondLeading : 1;
};

TEntry entryOf(std::string_view key, quint32 row) {
    return TEntry{leadingBytes(key), row, key.size() > 8 || (!key.empty() && key.back() == 0)};
}

// The rows are dealt into buckets by their keys' first two bytes, each byte taken as a
// digit: every letter one of its own, the bytes below and above the letters in groups, a
// zero byte and the end of a key the least.
constexpr unsigned kGroups = 8;
constexpr unsigned kFirstLetterDigit = 1 + kGroups;
constexpr unsigned kDigits = kFirstLetterDigit + Collation::kLetterKeyBytes + kGroups;
constexpr std::size_t kBuckets = kDigits * kDigits;

const std::array<unsigned char, 256> kDigitOf = [] {
    std::array<unsigned char, 256> digits{};
    constexpr unsigned first = Collation::kFirstLetterKeyByte;
    constexpr unsigned end = first + Collation::kLetterKeyBytes;
    for (unsigned byte = 1; byte < 256; ++byte)
        digits[byte] =
            (unsigned char)(byte < first ? 1 + kGroups * byte / first
                            : byte < end ? kFirstLetterDigit + (byte - first)
                                         : kFirstLetterDigit + Collation::kLetterKeyBytes +
                                               kGroups * (byte - end) / (256 - end));
    return digits;
}();

// The bucket of a key: no more than a later key's. The second byte counts only after a
// first byte with a digit of its own, as after a group the first bytes may still differ.
unsigned bucketOf(std::string_view key) {
    const auto digit = [&](std::size_t at) {
        return at < key.size() ? kDigitOf[(unsigned char)key[at]] : 0u;
    };
    const unsigned first = digit(0);
    const bool own = first == 0 || (first >= kFirstLetterDigit &&
                                    first < kFirstLetterDigit + Collation::kLetterKeyBytes);
    return first * kDigits + (own ? digit(1) : 0);
}

// Fewer rows than this for a thread cost more in starting it than they save.
constexpr std::size_t kRowsPerThread = 1 << 15;
// Shorter runs of rows in order are lengthened by insertion before the merge: a merge
// costs more per row than insertion does over so few.
constexpr std::size_t kMinRun = 16;

// Swaps the blocks [first, middle) and [middle, last), the shorter through a copy, as a
// rotation moves rows one by one; returns where the first block now begins.
TEntry* swapBlocks(TEntry* first, TEntry* middle, TEntry* last) {
    const std::size_t left = std::size_t(middle - first), right = std::size_t(last - middle);
    if (left <= right) {
        const std::vector<TEntry> spare(first, middle);
        std::memmove(first, middle, right * sizeof(TEntry));
        std::memcpy(first + right, spare.data(), left * sizeof(TEntry));
    } else {
        const std::vector<TEntry> spare(middle, last);
        std::memmove(first + right, first, left * sizeof(TEntry));
        std::memcpy(first, spare.data(), right * sizeof(TEntry));
    }
    return first + right;
}

// Merges the ordered rows [from, fromEnd), set aside, with the ordered run [right, last),
// writing from `to` on, which lies as many rows before `right` as were set aside.
template <typename Aside, typename Run, typename Before>
void mergeSetAside(Aside from, Aside fromEnd, Run right, Run last, Run to, const Before& before) {
    while (from != fromEnd && right != last) {
        // Without branches, as the side taken is seldom foreseeable.
        const bool takeRight = before(*right, *from);
        *to++ = takeRight ? *right : *from;
        right += takeRight;
        from += !takeRight;
    }
    std::copy(from, fromEnd, to);
}

}  // namespace

TTextIndex::TPart::TPart()
    : toUtf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      textStart_{0},
      keyStart_{0} {}

void TTextIndex::TPart::reserve(quint32 rows) {
    expectedRows_ = rows;
    textStart_.reserve(rows + 1);
    keyStart_.reserve(rows + 1);
}

char* TTextIndex::TPart::TArena::room(std::size_t bytes) {
    if (size_ + bytes > capacity_) grow(std::max(size_ + bytes, capacity_ + capacity_ / 4));
    return data_.get() + size_;
}

void TTextIndex::TPart::TArena::reserve(std::size_t bytes) {
    if (bytes > capacity_) grow(bytes);
}

void TTextIndex::TPart::TArena::grow(std::size_t capacity) {
    char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
    if (!grown) throw std::bad_alloc();
    data_.release();
    data_.reset(grown);
    capacity_ = capacity;
}

void TTextIndex::TPart::append(QStringView text) {
    // The first rows tell how much room the rest of the part's rows will want: grown to that
    // at once, the arenas are seldom copied again.
    if (size() == kRowsToEstimate && expectedRows_ > kRowsToEstimate) {
        const auto estimate = [&](const TArena& arena) {
            return arena.size() * expectedRows_ / kRowsToEstimate * 17 / 16;
        };
        utf8_.reserve(estimate(utf8_));
        keys_.reserve(estimate(keys_));
    }
    const auto units = std::size_t(text.size());
    char* key = keys_.room(Collation::kMaxKeyBytesPerUnit * units);
    char* utf8 = utf8_.room(std::max<std::size_t>(toUtf8_.requiredSpace(text.size()), 3 * units));
    if (!Collation::writeKeyAndUtf8(text, key, utf8)) {
        utf8 = toUtf8_.appendToBuffer(utf8, text);
        key = Collation::writeKey(text, key);
    }
    utf8_.setEnd(utf8);
    keys_.setEnd(key);
    checkArena(std::max(utf8_.size(), keys_.size()));
    textStart_.push_back(quint32(utf8_.size()));
    keyStart_.push_back(quint32(keys_.size()));
}

std::string_view TTextIndex::TPart::textAt(quint32 row) const {
    return {utf8_.data() + textStart_[row], textStart_[row + 1] - textStart_[row]};
}

std::string_view TTextIndex::TPart::keyAt(quint32 row) const {
    return {keys_.data() + keyStart_[row], keyStart_[row + 1] - keyStart_[row]};
}

struct TTextIndex::TData {
    std::vector<TPart> parts;
    std::vector<quint32> partStart{0};  // the first row of each part, one more at the end
    // The part holding the first row of each block of rows, as the comparisons of the order
    // look rows up more than anything else.
    static constexpr int kBlockShift = 12;
    std::vector<quint32> blockPart;
    // Written by the sorting thread before it sets `ready`.
    std::unique_ptr<TEntry[]> order;
    mutable std::mutex lock;
    mutable std::condition_variable readyChanged;
    bool ready = false;
    std::exception_ptr failure;
    std::atomic<bool> readyNow = false;  // `ready` without the lock, for the searches
    std::jthread sorter;                 // last: stopped and joined before the rest goes

    quint32 size() const { return partStart.back(); }

    const TPart& partOf(quint32& row) const {
        std::size_t part = blockPart[row >> kBlockShift];
        while (row >= partStart[part + 1]) ++part;
        row -= partStart[part];
        return parts[part];
    }

    std::string_view keyOf(quint32 row) const { return partOf(row).keyAt(row); }
    std::string_view keyAtPosition(quint32 position) const { return keyOf(order[position].row); }

    void waitReady() const {
        if (!readyNow.load(std::memory_order_acquire)) {
            std::unique_lock locked(lock);
            readyChanged.wait(locked, [this] { return ready; });
        }
        if (failure) std::rethrow_exception(failure);
    }

    // Rows with equal keys keep storage order, as Locate finds the first of them.
    bool less(const TEntry& a, const TEntry& b) const {
        if (a.leading != b.leading) return a.leading < b.leading;
        // Of two keys with the same leading bytes, one that holds no more is the other's
        // beginning.
        if (a.beyondLeading != b.beyondLeading) return b.beyondLeading;
        if (a.beyondLeading) {
            const int c = keyOf(a.row).compare(keyOf(b.row));
            if (c != 0) return c < 0;
        }
        return a.row < b.row;
    }
    // `less` for the standard algorithms.
    auto ordering() const {
        return [this](const TEntry& a, const TEntry& b) { return less(a, b); };
    }
    // Makes the order; its phases follow.
    void sort(const std::stop_token& stop);
    // Calls f(row, key) for the rows [from, to) in storage order.
    template <typename F>
    void forEachKey(quint32 from, quint32 to, F&& f) const;
    // Orders the entries [from, to) on this thread, or over as many threads.
    void sortRows(quint32 from, quint32 to, const std::stop_token& stop) const;
    void sortOverThreads(quint32 from, quint32 to, int threads, const std::stop_token& stop) const;
    // Orders the entries [from, to) in runs, each at least kMinRun long where there are as
    // many rows; returns the runs' first rows.
    std::vector<quint32> findRuns(quint32 from, quint32 to, const std::stop_token& stop) const;
    // Merges the runs that start at `runs` (the end last) into one.
    void mergeRuns(std::vector<quint32> runs, int threads, const std::stop_token& stop) const;
    // Merges the ordered runs [first, middle) and [middle, last) in place, over as many
    // threads when the runs are long.
    void mergeNeighbours(TEntry* first, TEntry* middle, TEntry* last, int threads) const;
    // Of the first `below` rows the merge of [first, middle) and [middle, last) gives, how
    // many come from the left run.
    std::size_t leftRowsBelow(const TEntry* first, const TEntry* middle, const TEntry* last,
                              std::size_t below) const;
    // Merges the ordered runs [first, middle) and [middle, last) on this thread, the shorter
    // one set aside.
    void mergeInPlace(TEntry* first, TEntry* middle, TEntry* last) const;
    // The first sorted position whose key is not below the wanted key.
    quint32 lowerBound(const std::string& wanted) const;
    // Whether the key at a position begins with (partial) or equals the wanted key.
    bool matches(quint32 position, const std::string& wanted, bool partial) const {
        const std::string_view key = keyAtPosition(position);
        return partial ? key.starts_with(wanted) : key == wanted;
    }
};

// Dictionaries are stored in the order their makers sorted them, which under Zelto's
// collation is one run of rows in order or many, each row seldom far from its place; an
// order with letters in other places (code points, English) puts whole groups of rows far
// from theirs, which a merge of runs would move again at every level. So the rows are first
// dealt into buckets by their keys' first bytes, over the threads: each bucket gets its rows
// in storage order and its place in the order. The buckets are then ordered each on its own
// over the threads, by a merge of the runs each holds or by a sort when it holds no order. A
// bucket too large for one thread (keys that begin alike) is split into slices over the
// threads, merged again in pairs, level by level. A merge leaves alone the rows already in
// place at either end, so runs that hardly overlap cost little more than finding them, and
// sets aside no more than the shorter run. The threads are started once, as starting them
// costs as much as a phase.
void TTextIndex::TData::sort(const std::stop_token& stop) {
    const std::size_t n = size();
    order = std::make_unique_for_overwrite<TEntry[]>(n);
    if (n == 0) return;
    // Threads pay for themselves only on many rows.
    const int threads = int(std::clamp<std::size_t>(n / kRowsPerThread, 1, Parallel::cores()));
    // The rows are dealt in chunks, each taken by the next thread free, as a thread slowed
    // by others on its core would hold up a fixed share.
    const std::size_t chunks = (n + kRowsPerThread - 1) / kRowsPerThread;
    const auto chunk = [&](std::size_t c) { return quint32(std::min(n, c * kRowsPerThread)); };
    // Each chunk's count of rows in each bucket, then where its next row in the bucket goes.
    std::vector<std::array<quint32, kBuckets>> places(chunks);
    std::vector<quint32> buckets;   // the first position of each bucket with rows, n last
    buckets.reserve(kBuckets + 1);  // nothing allocated while the other threads wait
    const auto placeBuckets = [&] {
        quint32 at = 0;
        for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
            const quint32 start = at;
            for (auto& counts : places) at += std::exchange(counts[bucket], at);
            if (at != start) buckets.push_back(start);
        }
        buckets.push_back(at);
    };
    // A phase ends with its last chunk, not when every thread has come to it: a thread
    // started late, its core busy, finds the chunks taken and goes on to the next phase.
    enum TPhase { kCounting, kDealing, kOrdering };
    // A lock and a condition, not atomic<int>::wait: GCC 12's library loses wakeups from it
    // where it has no futex to build on (MinGW), and the sort never ends.
    TPhase phase = kCounting;
    std::mutex phaseLock;
    std::condition_variable phaseChanged;
    std::atomic<std::size_t> nextCount = 0, counted = 0, nextDeal = 0, dealt = 0, nextBucket = 0;
    const auto endPhase = [&](TPhase next) {
        {
            const std::lock_guard locked(phaseLock);
            phase = next;
        }
        phaseChanged.notify_all();
    };
    const auto awaitPhase = [&](TPhase wanted) {
        std::unique_lock locked(phaseLock);
        phaseChanged.wait(locked, [&] { return phase >= wanted; });
    };
    // A bucket of more rows than a thread's share would leave the others waiting on it.
    const std::size_t ownThread = std::max(kRowsPerThread, n / std::size_t(threads));
    Parallel::run(threads, [&](int, const std::atomic<bool>&) {
        for (std::size_t c; (c = nextCount++) < chunks;) {
            auto& counts = places[c];
            counts.fill(0);
            forEachKey(chunk(c), chunk(c + 1),
                       [&](quint32, std::string_view key) { ++counts[bucketOf(key)]; });
            if (++counted == chunks) {
                placeBuckets();
                endPhase(kDealing);
            }
        }
        awaitPhase(kDealing);
        for (std::size_t c; (c = nextDeal++) < chunks;) {
            auto& next = places[c];
            forEachKey(chunk(c), chunk(c + 1), [&](quint32 row, std::string_view key) {
                order[next[bucketOf(key)]++] = entryOf(key, row);
            });
            if (++dealt == chunks) endPhase(kOrdering);
        }
        awaitPhase(kOrdering);
        for (std::size_t b; !stop.stop_requested() && (b = nextBucket++) + 1 < buckets.size();)
            if (buckets[b + 1] - buckets[b] <= ownThread)
                sortRows(buckets[b], buckets[b + 1], stop);
    });
    for (std::size_t b = 0; b + 1 < buckets.size() && !stop.stop_requested(); ++b)
        if (buckets[b + 1] - buckets[b] > ownThread)
            sortOverThreads(buckets[b], buckets[b + 1], threads, stop);
}

template <typename F>
void TTextIndex::TData::forEachKey(quint32 from, quint32 to, F&& f) const {
    quint32 local = from;
    std::size_t p = std::size_t(&partOf(local) - parts.data());
    for (quint32 row = from; row < to; ++row, ++local) {
        while (local == parts[p].size()) {
            ++p;
            local = 0;
        }
        f(row, parts[p].keyAt(local));
    }
}

void TTextIndex::TData::sortRows(quint32 from, quint32 to, const std::stop_token& stop) const {
    TEntry* const begin = order.get();
    // Rows in no order, in runs shorter than six, are sorted sooner than their runs merged.
    std::size_t descents = 0;
    for (quint32 row = from + 1; row < to; ++row) descents += less(begin[row], begin[row - 1]);
    if (descents == 0) return;
    if (descents > (to - from) / 6) {
        std::sort(begin + from, begin + to, ordering());
        return;
    }
    std::vector<quint32> runs = findRuns(from, to, stop);
    runs.push_back(to);
    mergeRuns(std::move(runs), 1, stop);
}

void TTextIndex::TData::sortOverThreads(quint32 from, quint32 to, int threads,
                                        const std::stop_token& stop) const {
    std::vector<quint32> slices;
    for (int slice = 0; slice <= threads; ++slice)
        slices.push_back(quint32(from + std::size_t(to - from) * slice / threads));
    Parallel::run(threads, [&](int slice, const std::atomic<bool>&) {
        sortRows(slices[slice], slices[slice + 1], stop);
    });
    mergeRuns(std::move(slices), threads, stop);
}

std::vector<quint32> TTextIndex::TData::findRuns(quint32 from, quint32 to,
                                                 const std::stop_token& stop) const {
    std::vector<quint32> starts;
    TEntry* const begin = order.get();
    const auto before = ordering();
    for (quint32 start = from; start < to && !stop.stop_requested();) {
        quint32 end = start + 1;
        while (end < to && !less(begin[end], begin[end - 1])) ++end;
        // A short run takes in the rows after it by insertion, up to the least run.
        for (const quint32 least = quint32(std::min<std::size_t>(to, start + kMinRun)); end < least;
             ++end) {
            const TEntry row = begin[end];
            TEntry* const place = std::upper_bound(begin + start, begin + end, row, before);
            std::move_backward(place, begin + end, begin + end + 1);
            *place = row;
        }
        starts.push_back(start);
        start = end;
    }
    return starts;
}

void TTextIndex::TData::mergeRuns(std::vector<quint32> runs, int threads,
                                  const std::stop_token& stop) const {
    TEntry* const begin = order.get();
    while (runs.size() > 2 && !stop.stop_requested()) {
        const std::size_t pairs = (runs.size() - 1) / 2;
        std::atomic<std::size_t> next = 0;
        // Pairs fewer than the threads share them out.
        const int used = int(std::min<std::size_t>(threads, pairs));
        Parallel::run(used, [&](int, const std::atomic<bool>&) {
            for (std::size_t pair; (pair = next++) < pairs;)
                mergeNeighbours(begin + runs[2 * pair], begin + runs[2 * pair + 1],
                                begin + runs[2 * pair + 2], threads / used);
        });
        std::vector<quint32> merged;
        merged.reserve(runs.size() / 2 + 1);
        for (std::size_t r = 0; r < runs.size(); r += 2) merged.push_back(runs[r]);
        if (merged.back() != runs.back()) merged.push_back(runs.back());
        runs = std::move(merged);
    }
}

void TTextIndex::TData::mergeNeighbours(TEntry* first, TEntry* middle, TEntry* last,
                                        int threads) const {
    const auto before = ordering();
    if (first == middle || middle == last || !less(*middle, middle[-1])) return;
    // The rows below the right run's first and above the left run's last are in place.
    first = std::upper_bound(first, middle, *middle, before);
    last = std::upper_bound(middle, last, middle[-1], before);
    if (threads < 2 || std::size_t(last - first) < 2 * kRowsPerThread) {
        mergeInPlace(first, middle, last);
        return;
    }
    // The first `below` rows of the merge, the left run's first `low` and the right run's
    // first `below - low`, are brought together by swapping the blocks between them; the two
    // merges left have no row in common and go on threads of their own.
    const std::size_t leftSize = std::size_t(middle - first),
                      rightSize = std::size_t(last - middle);
    const std::size_t below =
        (leftSize + rightSize) * std::size_t(threads / 2) / std::size_t(threads);
    const std::size_t low = leftRowsBelow(first, middle, last, below);
    TEntry* const split = swapBlocks(first + low, middle, middle + (below - low));
    Parallel::run(2, [&](int half, const std::atomic<bool>&) {
        if (half == 0)
            mergeNeighbours(first, first + low, split, threads / 2);
        else
            mergeNeighbours(split, split + (leftSize - low), last, threads - threads / 2);
    });
}

std::size_t TTextIndex::TData::leftRowsBelow(const TEntry* first, const TEntry* middle,
                                             const TEntry* last, std::size_t below) const {
    const std::size_t leftSize = std::size_t(middle - first),
                      rightSize = std::size_t(last - middle);
    std::size_t low = below > rightSize ? below - rightSize : 0, high = std::min(below, leftSize);
    while (low < high) {
        const std::size_t left = low + (high - low) / 2;
        if (less(middle[below - left - 1], first[left]))
            high = left;
        else
            low = left + 1;
    }
    return low;
}

void TTextIndex::TData::mergeInPlace(TEntry* first, TEntry* middle, TEntry* last) const {
    // The shorter side is set aside, and the merge fills from the end it left free; from the
    // top down that is the same merge over the rows reversed, in reverse order.
    std::vector<TEntry> spare;
    if (middle - first <= last - middle) {
        spare.assign(first, middle);
        mergeSetAside(spare.cbegin(), spare.cend(), middle, last, first, ordering());
    } else {
        spare.assign(middle, last);
        using TDown = std::reverse_iterator<TEntry*>;
        mergeSetAside(spare.crbegin(), spare.crend(), TDown(middle), TDown(first), TDown(last),
                      [this](const TEntry& a, const TEntry& b) { return less(b, a); });
    }
}

quint32 TTextIndex::TData::lowerBound(const std::string& wanted) const {
    // The leading bytes narrow the search; whole keys settle it.
    const quint64 leading = leadingBytes(wanted);
    const TEntry* const begin = order.get();
    const TEntry* const end = begin + size();
    quint32 low =
        quint32(std::lower_bound(begin, end, leading,
                                 [](const TEntry& e, quint64 v) { return e.leading < v; }) -
                begin);
    quint32 high =
        quint32(std::upper_bound(begin + low, end, leading,
                                 [](quint64 v, const TEntry& e) { return v < e.leading; }) -
                begin);
    while (low < high) {
        const quint32 mid = low + (high - low) / 2;
        if (keyAtPosition(mid) < wanted)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

TTextIndex::TTextIndex() : TTextIndex(std::vector<TPart>(1)) {}

TTextIndex::TTextIndex(std::vector<TPart> parts) : data_(std::make_unique<TData>()) {
    data_->parts = std::move(parts);
    if (data_->parts.empty()) data_->parts.emplace_back();
}

TTextIndex::~TTextIndex() = default;
TTextIndex::TTextIndex(TTextIndex&&) noexcept = default;
TTextIndex& TTextIndex::operator=(TTextIndex&&) noexcept = default;

void TTextIndex::reserve(quint32 rows) { data_->parts.back().reserve(rows); }

void TTextIndex::append(QStringView text) { data_->parts.back().append(text); }

void TTextIndex::finish() {
    TData& data = *data_;
    data.partStart.assign(1, 0);
    for (const TPart& part : data.parts) {
        const quint64 end = quint64(data.partStart.back()) + part.size();
        if (end > quint64(std::numeric_limits<int>::max()))
            throw EZeltoError(QStringLiteral("The table is too large"));
        data.partStart.push_back(quint32(end));
    }
    data.blockPart.clear();
    for (quint32 row = 0, part = 0; row < data.size(); row += 1u << TData::kBlockShift) {
        while (row >= data.partStart[part + 1]) ++part;
        data.blockPart.push_back(part);
    }
    data.sorter = std::jthread([&data](const std::stop_token& stop) {
        std::exception_ptr failure;
        try {
            data.sort(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        if (stop.stop_requested()) return;  // no one waits for an index that is going
        {
            const std::lock_guard locked(data.lock);
            data.failure = failure;
            data.ready = true;
        }
        data.readyNow.store(true, std::memory_order_release);
        data.readyChanged.notify_all();
    });
}

void TTextIndex::waitReady() const { data_->waitReady(); }

int TTextIndex::size() const { return int(data_->size()); }

QString TTextIndex::text(int row) const {
    quint32 local = quint32(row);
    const std::string_view utf8 = data_->partOf(local).textAt(local);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

int TTextIndex::find(QStringView text, bool partial, bool caseSensitive) const {
    data_->waitReady();
    const bool prefix = partial && !text.isEmpty();
    const std::string wanted = Collation::key(text);
    const quint32 n = data_->size();
    for (quint32 position = data_->lowerBound(wanted); position < n; ++position) {
        if (!data_->matches(position, wanted, prefix)) break;
        const int row = int(data_->order[position].row);
        if (!caseSensitive) return row;
        const QString value = this->text(row);
        if (prefix ? value.startsWith(text) : value == text) return row;
    }
    return -1;
}

int TTextIndex::findFrom(QStringView text, int from) const {
    data_->waitReady();
    const std::string wanted = Collation::key(text);
    const quint32 n = data_->size();
    constexpr quint32 kNone = std::numeric_limits<quint32>::max();
    quint32 onward = kNone;
    quint32 wrapped = kNone;
    // The matches lie together from the lower bound on.
    for (quint32 position = data_->lowerBound(wanted); position < n; ++position) {
        if (!data_->matches(position, wanted, !text.isEmpty())) break;
        const quint32 row = data_->order[position].row;
        quint32& best = int(row) >= from ? onward : wrapped;
        best = std::min(best, row);
    }
    const quint32 row = onward != kNone ? onward : wrapped;
    return row == kNone ? -1 : int(row);
}
