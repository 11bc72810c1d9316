// zelto-bench-store FILE [--password-file FILE]: the store's open, Locate and memory figures,
// with libmdb's own scan of the same table as the yardstick. first_locate_ms is the first
// search after open, which sorts the index; the memory figure includes the sorted index. A file
// the store refuses gets refused_ms alone, and exit status 1.
#include <glib.h>
#include <iconv.h>
#include <malloc.h>
#include <mdbtools.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "base/error.h"
#include "data/connection.h"
#include "data/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
        std::vector<double> scans, opens, firstLocates;
        int rows = 0;
        std::size_t storeBytes = 0;
        std::unique_ptr<TJetTable> dbdata;
        for (int round = 0; round < 3; ++round) {
            scans.push_back(libmdbScanMs(QFile::encodeName(args[1]), rows));
            dbdata.reset();
            const std::size_t heapBefore = heapInUse();
            dbdata = newTable(MyConnection);
            double openMs = -1;
            const auto start = Clock::now();
            auto first = QObject::connect(dbdata.get(), &TJetTable::DataChange, [&] {
                if (openMs < 0) openMs = msSince(start);
            });
            dbdata->Open();
            QObject::disconnect(first);
            opens.push_back(openMs);
            // The first search sorts the index: its time and memory count too.
            const auto locateStart = Clock::now();
            dbdata->Locate(QStringLiteral("KELIME"), QStringLiteral("a"), options);
            firstLocates.push_back(msSince(locateStart));
            storeBytes = heapInUse() - heapBefore;
        }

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
        printf("libmdb_scan_ms: %.1f\n", median(scans));
        printf("first_locate_ms: %.1f\n", median(firstLocates));
        printf("locate_us_median: %.2f\n", locates.empty() ? 0.0 : locates[locates.size() / 2]);
        printf("locate_us_p99: %.2f\n", locates.empty() ? 0.0 : locates[locates.size() * 99 / 100]);
        printf("store_bytes_per_row: %.1f\n",
               count ? double(storeBytes - headwordBytes) / count : 0.0);
        if (rows != count) fprintf(stderr, "libmdb saw %d rows, the store %d\n", rows, count);
    } catch (const EZeltoError& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
