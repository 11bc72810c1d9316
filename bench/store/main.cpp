// zelto-bench-store FILE [--password-file FILE]: the store's open, Locate and memory figures,
// with libmdb's own scan of the same table as the yardstick. A file the store refuses gets
// refused_ms alone, and exit status 1. Medians of three rounds:
//   open_ms                     the start of Open to the table's first DataChange
//   open_cpu_ms                 the processor time all the process's threads spent meanwhile
//   libmdb_scan_ms              libmdb's walk over every row, the key and headword bound
//   first_locate_ms             the first search after open, which waits for the index's order
//   locate_us_median, locate_us_p99
//                               100,000 searches for random prefixes once the index is ready
//   store_bytes_per_row         heap the open table and its index hold, less the headwords'
//                               own UTF-8 bytes, per row: what the store adds to the text
//   decode_walk_ms              the least an open can do: one thread reading every page once
//                               and decoding each headword to UTF-8 (an unencrypted Jet 4 file)
//   decode_walk_cpu_ms          its processor time
//   index_ready_ms              the start of Open to the end of the first search
//   sort_ns_per_row             the index's ordering of the table's headwords, per row
//   index_peak_mib, index_steady_mib
//                               heap in use while the table opens and its index is ordered,
//                               at the most and once ready, above what was in use before
// bench/store/turkish_words.py makes sources of Turkish-like headwords in the orders makers
// store them.
#include <fcntl.h>
#include <glib.h>
#include <iconv.h>
#include <malloc.h>
#include <mdbtools.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/error.h"
#include "data/connection.h"
#include "data/parallel.h"
#include "data/table.h"
#include "data/textindex.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// libmdb alone: every row of "Zelto" with only the key and the headword bound.
double libmdbScanMs(const QByteArray& path, int& rows) {
    const auto start = Clock::now();
    MdbHandle* mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) throw EZeltoError("libmdb cannot open the file");
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<char*>("Zelto"), MDB_TABLE);
    if (!table) throw EZeltoError("libmdb finds no table Zelto");
    mdb_read_columns(table);
    std::vector<char> key(mdb->bind_size), headword(mdb->bind_size);
    mdb_bind_column_by_name(table, const_cast<char*>("OTO_NUM"), key.data(), nullptr);
    mdb_bind_column_by_name(table, const_cast<char*>("KELIME"), headword.data(), nullptr);
    mdb_rewind_table(table);
    rows = 0;
    while (mdb_fetch_row(table)) ++rows;
    mdb_free_tabledef(table);
    mdb_close(mdb);
    return msSince(start);
}

// The minimal walk: each page read once, in runs, and on the table's data pages each row's
// headword found from the row's offsets and decoded to UTF-8, nothing checked that a page
// does not need to be walked. Returns the rows found.
int decodeWalk(const QByteArray& path) {
    constexpr int kPageSize = 4096;
    constexpr int kRunPages = 32;
    MdbHandle* mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE)) throw EZeltoError("libmdb cannot open the file");
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<char*>("Zelto"), MDB_TABLE);
    if (!table || !mdb_read_columns(table)) throw EZeltoError("libmdb finds no table Zelto");
    unsigned headword = 0;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(col->name, "KELIME") == 0) headword = col->var_col_num;
    }
    const quint32 owner = table->entry->table_pg;
    mdb_free_tabledef(table);
    mdb_close(mdb);

    const auto le16 = [](const unsigned char* p) { return unsigned(p[0] | p[1] << 8); };
    const int fd = open(path.constData(), O_RDONLY);
    std::vector<unsigned char> run(kRunPages * kPageSize);
    std::vector<char> utf8(kPageSize * 3);  // each headword in turn, as a row holds at most a page
    std::size_t bytes = 0;
    int rows = 0;
    for (off_t at = 0;; at += kRunPages * kPageSize) {
        const ssize_t got = pread(fd, run.data(), run.size(), at);
        if (got <= 0) break;
        for (ssize_t p = 0; p + kPageSize <= got; p += kPageSize) {
            const unsigned char* page = run.data() + p;
            if (page[0] != 0x01 ||
                quint32(page[4] | page[5] << 8 | page[6] << 16 | page[7] << 24) != owner)
                continue;
            unsigned end = kPageSize;
            for (unsigned row = 0, count = le16(page + 12); row < count; ++row) {
                const unsigned entry = le16(page + 14 + 2 * row);
                const unsigned start = entry & 0x1FFF;
                const unsigned rowEnd = end;
                end = start;
                if (entry & 0xC000) continue;  // deleted, or a pointer to a row elsewhere
                const unsigned last = rowEnd - 1;
                const unsigned maskBytes = (le16(page + start) + 7) / 8;
                const unsigned char* offsets = page + last - maskBytes - 3;
                const unsigned from = le16(offsets - 2 * headword);
                const unsigned length = le16(offsets - 2 * (headword + 1)) - from;
                const unsigned char* text = page + start + from;
                const bool compressed = length >= 2 && text[0] == 0xFF && text[1] == 0xFE;
                char* out = utf8.data();
                for (unsigned i = compressed ? 2 : 0; i < length;) {
                    char16_t c;
                    if (compressed) {
                        c = text[i++];
                    } else {
                        if (i + 1 >= length) break;
                        c = char16_t(text[i] | text[i + 1] << 8);
                        i += 2;
                    }
                    if (c < 0x80) {
                        *out++ = char(c);
                    } else if (c < 0x800) {
                        *out++ = char(0xC0 | c >> 6);
                        *out++ = char(0x80 | (c & 0x3F));
                    } else {
                        *out++ = char(0xE0 | c >> 12);
                        *out++ = char(0x80 | (c >> 6 & 0x3F));
                        *out++ = char(0x80 | (c & 0x3F));
                    }
                }
                bytes += out - utf8.data();
                ++rows;
            }
        }
    }
    close(fd);
    if (bytes == 0 && rows > 0) throw EZeltoError("the walk decoded nothing");
    return rows;
}

// The heap in use at its highest while `work` runs, watched from a thread of its own.
std::size_t peakHeapDuring(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::size_t peak = heapInUse();
    std::thread watcher([&] {
        while (!done) peak = std::max(peak, heapInUse());
    });
    work();
    done = true;
    watcher.join();
    return std::max(peak, heapInUse());
}

// The index's ordering alone, over the table's headwords in a part a core.
double sortMs(const TJetTable& dbdata) {
    const int rows = dbdata.RecordCount();
    const int parts = Parallel::cores();
    std::vector<TTextIndex::TPart> pieces(parts);
    for (int part = 0; part < parts; ++part)
        for (int row = int(qint64(rows) * part / parts); row < qint64(rows) * (part + 1) / parts;
             ++row)
            pieces[part].append(dbdata.headword(row));
    TTextIndex index(std::move(pieces));
    const auto start = Clock::now();
    index.finish();
    index.waitReady();
    return msSince(start);
}

std::unique_ptr<TJetTable> newTable(TJetConnection& connection) {
    auto table = std::make_unique<TJetTable>();
    table->setObjectName(QStringLiteral("dbdata"));
    table->setConnection(&connection);
    table->setTableName(QStringLiteral("Zelto"));
    return table;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QStringLiteral("--password-file"))) {
        fprintf(stderr, "usage: zelto-bench-store FILE [--password-file FILE]\n");
        return 2;
    }
    QString password;
    if (args.size() == 4) {
        QFile file(args[3]);
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "cannot read the password file\n");
            return 2;
        }
        password = QString::fromUtf8(file.readLine()).trimmed();
    }

    try {
        TJetConnection MyConnection;
        MyConnection.setConnectionString(TJetConnection::runTimeConnectionString(password));
        MyConnection.setDataSource(args[1]);

        // libmdb, the yardstick, is asked only about a file the store reads: on a damaged one
        // its catalog reader may never return. refused_ms: how long the store took to refuse.
        const auto checkStart = Clock::now();
        try {
            MyConnection.Open();
            newTable(MyConnection)->Open();
        } catch (const EZeltoError& e) {
            printf("refused_ms: %.1f\n", msSince(checkStart));
            fprintf(stderr, "%s\n", e.what());
            return 1;
        }

        // Alternate rounds so both readers see the same warm page cache.
        const TLocateOptions options = TLocateOption::CaseInsensitive | TLocateOption::PartialKey;
        std::vector<double> scans, opens, openCpus, firstLocates, walks, walkCpus, readies, sorts;
        int rows = 0;
        std::size_t storeBytes = 0;
        std::unique_ptr<TJetTable> dbdata;
        for (int round = 0; round < 3; ++round) {
            scans.push_back(libmdbScanMs(QFile::encodeName(args[1]), rows));
            const auto walkStart = Clock::now();
            const double walkCpuStart = cpuMs();
            if (decodeWalk(QFile::encodeName(args[1])) != rows)
                fprintf(stderr, "the decode walk saw other rows than libmdb\n");
            walks.push_back(msSince(walkStart));
            walkCpus.push_back(cpuMs() - walkCpuStart);
            dbdata.reset();
            const std::size_t heapBefore = heapInUse();
            dbdata = newTable(MyConnection);
            double openMs = -1, openCpuMs = -1;
            const auto start = Clock::now();
            const double cpuStart = cpuMs();
            auto first = QObject::connect(dbdata.get(), &TJetTable::DataChange, [&] {
                if (openMs >= 0) return;
                openMs = msSince(start);
                openCpuMs = cpuMs() - cpuStart;
            });
            dbdata->Open();
            QObject::disconnect(first);
            opens.push_back(openMs);
            openCpus.push_back(openCpuMs);
            // The first search waits for the index: its time and memory count too.
            const auto locateStart = Clock::now();
            dbdata->Locate(QStringLiteral("KELIME"), QStringLiteral("a"), options);
            firstLocates.push_back(msSince(locateStart));
            readies.push_back(msSince(start));
            storeBytes = heapInUse() - heapBefore;
            sorts.push_back(sortMs(*dbdata));
        }

        // A round of its own for memory, as watching the heap slows the rest.
        dbdata.reset();
        const std::size_t heapBefore = heapInUse();
        const std::size_t peakBytes = peakHeapDuring([&] {
            dbdata = newTable(MyConnection);
            dbdata->Open();
            dbdata->Locate(QStringLiteral("KELIME"), QStringLiteral("a"), options);
        });
        const std::size_t steadyBytes = heapInUse() - heapBefore;

        const int count = dbdata->RecordCount();
        std::size_t headwordBytes = 0;
        for (int row = 0; row < count; ++row)
            headwordBytes += dbdata->headword(row).toUtf8().size();

        // Random prefixes of random headwords, in random letter case.
        QRandomGenerator random(12345);
        std::vector<QString> prefixes;
        for (int i = 0; i < 100000 && count > 0; ++i) {
            const QString word = dbdata->headword(int(random.bounded(count)));
            QString prefix = word.left(1 + int(random.bounded(qMax(1, int(word.size())))));
            if (random.bounded(2)) prefix = prefix.toUpper();
            prefixes.push_back(prefix);
        }
        std::vector<double> locates;
        locates.reserve(prefixes.size());
        for (const QString& prefix : prefixes) {
            const auto start = Clock::now();
            dbdata->Locate(QStringLiteral("KELIME"), prefix, options);
            locates.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::sort(locates.begin(), locates.end());

        printf("rows: %d\n", count);
        printf("open_ms: %.1f\n", median(opens));
        printf("open_cpu_ms: %.1f\n", median(openCpus));
        printf("libmdb_scan_ms: %.1f\n", median(scans));
        printf("first_locate_ms: %.1f\n", median(firstLocates));
        printf("locate_us_median: %.2f\n", locates.empty() ? 0.0 : locates[locates.size() / 2]);
        printf("locate_us_p99: %.2f\n", locates.empty() ? 0.0 : locates[locates.size() * 99 / 100]);
        printf("store_bytes_per_row: %.1f\n",
               count ? double(storeBytes - headwordBytes) / count : 0.0);
        constexpr double kMiB = 1024.0 * 1024.0;
        printf("decode_walk_ms: %.1f\n", median(walks));
        printf("decode_walk_cpu_ms: %.1f\n", median(walkCpus));
        printf("index_ready_ms: %.1f\n", median(readies));
        printf("sort_ns_per_row: %.1f\n", count ? median(sorts) * 1e6 / count : 0.0);
        printf("index_peak_mib: %.1f\n", double(peakBytes - heapBefore) / kMiB);
        printf("index_steady_mib: %.1f\n", double(steadyBytes) / kMiB);
        if (rows != count) fprintf(stderr, "libmdb saw %d rows, the store %d\n", rows, count);
    } catch (const EZeltoError& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
