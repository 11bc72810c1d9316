#include "data/textindex.h"

#include <QtEndian>
#include <algorithm>
#include <boost/sort/sort.hpp>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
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
    if (!key.empty()) std::memcpy(&v, key.data(), std::min<std::size_t>(8, key.size()));
    return qFromBigEndian(v);
}

void checkArena(std::size_t size) {
    if (size > std::numeric_limits<quint32>::max())
        throw EZeltoError(QStringLiteral("The table is too large"));
}

// A row at its place in the order; twelve bytes, as the order is most of the index's size.
struct [[gnu::packed]] TEntry {
    quint64 leading;
    quint32 row;
};

// Rows between looks at whether the index is still wanted.
constexpr quint32 kStopCheckRows = 1 << 14;
// Fewer rows than this for a thread cost more in starting it than they save.
constexpr std::size_t kRowsPerThread = 1 << 15;

// The rule of the pass over rows in storage order that keeps those that continue the order:
// a row below the last kept one goes aside, unless no more than a few kept rows above it
// were what broke the order, which go aside instead. True when the row is kept.
template <typename Less>
bool keepInOrder(TEntry* kept, std::size_t& count, const TEntry& row, std::vector<TEntry>& aside,
                 const Less& less) {
    constexpr std::size_t kLookBack = 8;
    std::size_t above = 0;
    while (above < kLookBack && above < count && less(row, kept[count - 1 - above])) ++above;
    if (above == kLookBack) {
        aside.push_back(row);
        return false;
    }
    aside.insert(aside.end(), kept + count - above, kept + count);
    count -= above;
    kept[count++] = row;
    return true;
}

}  // namespace

TTextIndex::TPart::TPart()
    : toUtf8_(QStringConverter::Utf8, QStringConverter::Flag::Stateless),
      textStart_{0},
      keyStart_{0} {}

void TTextIndex::TPart::reserve(quint32 rows) {
    textStart_.reserve(rows + 1);
    keyStart_.reserve(rows + 1);
}

char* TTextIndex::TPart::TArena::room(std::size_t bytes) {
    if (size_ + bytes > capacity_) {
        const std::size_t capacity = std::max(size_ + bytes, capacity_ + capacity_ / 4);
        char* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
        if (!grown) throw std::bad_alloc();
        data_.release();
        data_.reset(grown);
        capacity_ = capacity;
    }
    return data_.get() + size_;
}

void TTextIndex::TPart::append(QStringView text) {
    utf8_.setEnd(toUtf8_.appendToBuffer(utf8_.room(toUtf8_.requiredSpace(text.size())), text));
    keys_.setEnd(Collation::writeKey(
        text, keys_.room(Collation::kMaxKeyBytesPerUnit * std::size_t(text.size()))));
    checkArena(utf8_.size());
    checkArena(keys_.size());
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
        const auto next = std::upper_bound(partStart.begin(), partStart.end(), row);
        const auto part = std::size_t(next - partStart.begin() - 1);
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

    void sort(const std::stop_token& stop);
    // The first sorted position whose key is not below the wanted key.
    quint32 lowerBound(const std::string& wanted) const;
    // Whether the key at a position begins with (partial) or equals the wanted key.
    bool matches(quint32 position, const std::string& wanted, bool partial) const {
        const std::string_view key = keyAtPosition(position);
        return partial ? key.starts_with(wanted) : key == wanted;
    }
};

// Most dictionaries are stored in alphabetical order, or nearly so. Each part's stretch of
// the order is filled by a thread of its own, which keeps there the rows that continue the
// order and takes the others aside, sorted; the stretches are then joined, and the few rows
// aside, now a handful of sorted runs, merged into one and then into the kept rows over the
// threads. Linear in the rows kept. A table far from that order is sorted as a whole instead.
void TTextIndex::TData::sort(const std::stop_token& stop) {
    const std::size_t n = size();
    order = std::make_unique_for_overwrite<TEntry[]>(n);
    TEntry* const begin = order.get();
    // Rows with equal keys keep storage order, as Locate finds the first of them.
    const auto less = [this](const TEntry& a, const TEntry& b) {
        if (a.leading != b.leading) return a.leading < b.leading;
        const int c = keyOf(a.row).compare(keyOf(b.row));
        return c != 0 ? c < 0 : a.row < b.row;
    };
    const auto entryOf = [](const TPart& part, quint32 first, quint32 row) {
        return TEntry{leadingBytes(part.keyAt(row)), first + row};
    };
    // Threads pay for themselves only on many rows.
    const int threads = int(std::clamp<std::size_t>(n / kRowsPerThread, 1, parts.size()));
    const auto eachPart = [&](const std::function<void(std::size_t p)>& work) {
        Parallel::run(threads, [&](int thread, const std::atomic<bool>&) {
            for (std::size_t p = parts.size() * thread / threads;
                 p < parts.size() * (thread + 1) / threads && !stop.stop_requested(); ++p)
                work(p);
        });
    };
    const auto sortRows = [&](TEntry* from, TEntry* to) {
        if (std::size_t(to - from) < kRowsPerThread)
            std::sort(from, to, less);
        else
            boost::sort::block_indirect_sort(from, to, less, unsigned(Parallel::cores()));
    };
    // More rows aside than this tell a table far from that order, whose rows aside would cost
    // more memory than they save time.
    const auto tooManyAside = [](std::size_t rows) { return rows / 8 + 8; };

    struct TStretch {
        std::size_t kept = 0;
        std::vector<TEntry> aside;
    };
    std::vector<Parallel::TOwnLines<TStretch>> stretches(parts.size());
    std::atomic<bool> farFromOrder = false;
    eachPart([&](std::size_t p) {
        const TPart& part = parts[p];
        TStretch& stretch = stretches[p].value;
        for (quint32 row = 0; row < part.size() && !farFromOrder; ++row) {
            if (row % kStopCheckRows == 0 && stop.stop_requested()) return;
            keepInOrder(begin + partStart[p], stretch.kept, entryOf(part, partStart[p], row),
                        stretch.aside, less);
            if (stretch.aside.size() > tooManyAside(part.size())) farFromOrder = true;
        }
        if (!farFromOrder) std::sort(stretch.aside.begin(), stretch.aside.end(), less);
    });
    if (stop.stop_requested()) return;

    std::size_t kept = 0;
    std::vector<TEntry> aside;
    for (std::size_t p = 0; p < parts.size() && !farFromOrder; ++p) {
        TStretch& stretch = stretches[p].value;
        // Where one stretch meets the last, the rule decides until a row is kept; the rows
        // after it are above it already.
        TEntry* from = begin + partStart[p];
        TEntry* const end = from + stretch.kept;
        while (from != end && !keepInOrder(begin, kept, *from++, aside, less)) {
        }
        std::memmove(begin + kept, from, std::size_t(end - from) * sizeof(TEntry));
        kept += std::size_t(end - from);
        aside.insert(aside.end(), stretch.aside.begin(), stretch.aside.end());
        stretch.aside = {};
        if (aside.size() > tooManyAside(n)) farFromOrder = true;
    }
    if (farFromOrder) {
        stretches.clear();
        aside = {};
        eachPart([&](std::size_t p) {
            for (quint32 row = 0; row < parts[p].size(); ++row)
                begin[partStart[p] + row] = entryOf(parts[p], partStart[p], row);
        });
        if (!stop.stop_requested()) sortRows(begin, begin + n);
        return;
    }
    if (stop.stop_requested()) return;
    if (aside.empty()) return;
    boost::sort::flat_stable_sort(aside.begin(), aside.end(), less);
    // The rows aside go in by a merge from the top down, in chunks of them over threads. A
    // chunk's kept rows are those between its first row aside and the next chunk's: they and
    // the chunk's rows aside fill a stretch of their own, which starts above the chunk's kept
    // rows by the number of rows aside below it. The chunks below write over the start of a
    // chunk's kept rows, as far as that number, so each chunk first sets aside what of them
    // lies there. Chunks are few enough that those copies stay small beside the order.
    const std::size_t chunks = std::clamp<std::size_t>(n / (8 * aside.size()), 1, threads);
    std::vector<std::size_t> firstAside(chunks + 1), firstKept(chunks + 1);
    for (std::size_t c = 0; c <= chunks; ++c) {
        firstAside[c] = aside.size() * c / chunks;
        firstKept[c] =
            c == chunks
                ? kept
                : std::size_t(std::upper_bound(begin, begin + kept, aside[firstAside[c]], less) -
                              begin);
    }
    std::vector<std::vector<TEntry>> overwritten(chunks);
    for (std::size_t c = 0; c < chunks; ++c)
        overwritten[c].assign(begin + firstKept[c],
                              begin + std::min(firstKept[c] + firstAside[c], firstKept[c + 1]));
    Parallel::run(int(chunks), [&](int chunk, const std::atomic<bool>&) {
        const std::size_t c = std::size_t(chunk);
        const std::size_t keptFrom = firstKept[c], lift = firstAside[c];
        const std::vector<TEntry>& saved = overwritten[c];
        const auto keptRow = [&](std::size_t i) -> const TEntry& {
            return i < keptFrom + saved.size() ? saved[i - keptFrom] : begin[i];
        };
        std::size_t i = firstKept[c + 1], j = firstAside[c + 1], to = i + j;
        while (j > lift)
            begin[--to] =
                i > keptFrom && less(aside[j - 1], keptRow(i - 1)) ? keptRow(--i) : aside[--j];
        // The kept rows left all move up by the rows aside below them.
        const std::size_t inPlace = std::min(i, keptFrom + saved.size());
        std::memmove(begin + inPlace + lift, begin + inPlace, (i - inPlace) * sizeof(TEntry));
        std::copy(saved.begin(), saved.begin() + std::ptrdiff_t(inPlace - keptFrom),
                  begin + keptFrom + lift);
    });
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
