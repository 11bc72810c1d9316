#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// Writes a Jet 4 database (page size 4096) holding one user table "Zelto":
// OTO_NUM (AutoNumber long, 1..n in the order of addEntry), KELIME (text, up to 255
// UTF-16 units) and ANLAMI (memo). Pages are streamed to the device as they fill; the
// catalog, table definition, usage maps and header are written by finish().

// A headword or meaning the format cannot hold; the message names the problem only.
class TJetValueError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The database would grow past the page limit; nothing beyond it has been written.
class TJetSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device refused a write or seek.
class TJetIoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TJetWriter {
public:
    static constexpr int kPageSize = 4096;
    // Jet 4 files end at 2 GB; one page less keeps the file's size a signed 32-bit number, as
    // readers with 32-bit sizes (Node's file reading among them) need.
    static constexpr std::uint32_t kMaxPages = (std::uint32_t(1) << 19) - 1;
    static constexpr int kMaxHeadwordLength = 255;
    // The memo length field has 24 bits.
    static constexpr int kMaxMeaningBytes = 0xFFFFFF;

    struct TOptions {
        QString password;        // at most 20 UTF-16 units; empty stores none
        QDateTime creationDate;  // wall-clock time, as the engine stores it
        std::uint32_t maxPages = kMaxPages;
    };

    // The device must be open for writing and seekable; it is written from position 0.
    TJetWriter(QIODevice& device, TOptions options);
    ~TJetWriter();
    TJetWriter(const TJetWriter&) = delete;
    TJetWriter& operator=(const TJetWriter&) = delete;

    // Appends one row; OTO_NUM is the number of rows added so far. Throws TJetValueError
    // (the row is not added), TJetSizeError or TJetIoError.
    void addEntry(const QString& headword, const QString& meaning);
    // Completes the file. The writer takes no more rows afterwards.
    void finish();

    std::int64_t entryCount() const { return entries_; }
    std::uint32_t pageCount() const { return nextPage_; }

    // Days since 1899-12-30, the engine's date representation.
    static double toJetDate(const QDateTime& dateTime);

private:
    class TRowPage;

    // The pages of one owner (table data or long values), in ascending order.
    struct TPageList {
        std::vector<std::uint32_t> pages;
        std::uint32_t windows = 0;  // bitmap pages a type-1 usage map of them would need
        std::uint32_t bitmapPages() const;
        std::uint32_t bitmapPagesWith(std::uint32_t page) const;
    };

    std::uint32_t allocatePage(TPageList& owner);
    void writePage(std::uint32_t number, const std::uint8_t* bytes);
    void flush(std::unique_ptr<TRowPage>& page);
    QByteArray memoField(const QByteArray& text);
    std::uint32_t addLvalRow(const QByteArray& row);
    std::uint32_t addLvalChain(const QByteArray& text);
    QByteArray usageMap(const TPageList& owner);

    QIODevice& device_;
    TOptions options_;
    std::uint32_t nextPage_;
    std::int64_t entries_ = 0;
    bool finished_ = false;
    std::unique_ptr<TRowPage> dataPage_;
    std::unique_ptr<TRowPage> lvalPage_;
    TPageList dataPages_;
    TPageList lvalPages_;
};
