#pragma once

#include <QString>
#include <QStringEncoder>
#include <QStringView>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The values of one text column for every row, kept as UTF-8 with their sort keys, and the
// rows in ascending collation order for Locate: a binary search over the rows' sort keys.
// The rows come in parts, each filled by one thread of the table's open; the order is made
// on a thread of its own once the parts are in, and a search before it is ready waits.
class TTextIndex {
public:
    // A run of rows in storage order: their values in one UTF-8 arena, their keys in another.
    // Parts filled at once by different threads keep to cache lines of their own.
    class alignas(64) TPart {
    public:
        TPart();
        void reserve(quint32 rows);
        void append(QStringView text);
        quint32 size() const { return quint32(textStart_.size()) - 1; }

    private:
        friend class TTextIndex;
        std::string_view textAt(quint32 row) const;
        std::string_view keyAt(quint32 row) const;

        // Bytes added at the end, the room grown a quarter at a time: the arenas are most of
        // a part's memory, and doubling would leave up to half of it unused.
        class TArena {
        public:
            // Room for `bytes` more at the end, not yet counted in.
            char* room(std::size_t bytes);
            // Room for `bytes` in all.
            void reserve(std::size_t bytes);
            void setEnd(const char* end) { size_ = std::size_t(end - data_.get()); }
            const char* data() const { return data_.get(); }
            std::size_t size() const { return size_; }

        private:
            void grow(std::size_t capacity);

            struct TFree {
                void operator()(char* p) const { std::free(p); }
            };
            std::unique_ptr<char, TFree> data_;
            std::size_t size_ = 0;
            std::size_t capacity_ = 0;
        };

        // Rows after which the arenas are grown to what the expected rows will want.
        static constexpr quint32 kRowsToEstimate = 4096;

        QStringEncoder toUtf8_;
        quint32 expectedRows_ = 0;  // as reserved
        TArena utf8_;
        TArena keys_;
        std::vector<quint32> textStart_;  // per row, one more at the end
        std::vector<quint32> keyStart_;
    };

    TTextIndex();
    explicit TTextIndex(std::vector<TPart> parts);
    ~TTextIndex();
    TTextIndex(TTextIndex&&) noexcept;
    TTextIndex& operator=(TTextIndex&&) noexcept;

    // Appends the next row's value to the last part (rows in storage order).
    void reserve(quint32 rows);
    void append(QStringView text);
    // Call once after the last append: starts making the order.
    void finish();
    // Waits until the order is made; rethrows what stopped it.
    void waitReady() const;

    int size() const;
    QString text(int row) const;

    // The first row in ascending order whose value begins with (partial) or equals the text,
    // letters compared through the collation or, when caseSensitive, also exactly; -1 when
    // none. An empty text matches only an empty value.
    int find(QStringView text, bool partial, bool caseSensitive) const;
    // The first row, counting from row `from` forward and wrapping round, whose value begins
    // with the text through the collation (an empty text: an empty value); -1 when none.
    int findFrom(QStringView text, int from) const;

private:
    struct TData;
    std::unique_ptr<TData> data_;
};
