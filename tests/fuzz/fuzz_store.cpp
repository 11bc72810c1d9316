// One fuzz input is one dictionary file, read the way the window reads it: the table
// opened by name through the connection, every row walked with its headword and meaning,
// a few searches; then every table of the file read through the file layer directly, so
// foreign files exercise the catalog, the table definitions and every column type too.
// Failures must arrive as EZeltoError and nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "base/error.h"
#include "data/connection.h"
#include "data/jetfile.h"
#include "data/table.h"

namespace {

// The password of the seeds that carry one (the maker's and an Access-made fixture's).
const QString kPassword = QStringLiteral("password");
constexpr int kRowsPerTable = 300;
constexpr int kTables = 8;

// libmdb opens files by path only: each input lives in an anonymous memory file, reached
// through its descriptor's path, so nothing is written to disk and nothing is left behind.
class TMemoryFile {
public:
    TMemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("zelto-fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) std::abort();
            done += size_t(n);
        }
    }
    ~TMemoryFile() { close(fd_); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

private:
    int fd_;
};

void readThroughTheTable(const QString& path) {
    TJetConnection MyConnection;
    MyConnection.setConnectionString(TJetConnection::runTimeConnectionString(kPassword));
    MyConnection.setDataSource(path);
    TJetTable dbdata;
    dbdata.setObjectName(QStringLiteral("dbdata"));
    dbdata.setConnection(&MyConnection);
    dbdata.setTableName(QStringLiteral("Zelto"));
    try {
        dbdata.Open();
    } catch (const EZeltoError&) {
        return;
    }
    for (dbdata.First(); !dbdata.Eof(); dbdata.Next()) {
        try {
            dbdata.FieldByName(QStringLiteral("KELIME"));
            dbdata.FieldByName(QStringLiteral("ANLAMI"));
        } catch (const EZeltoError&) {
        }
    }
    for (const char16_t* text : {u"a", u"sözcük", u"İSTANBUL", u"", u"zzzz"}) {
        dbdata.Locate(QStringLiteral("KELIME"), QString::fromUtf16(text),
                      TLocateOption::CaseInsensitive | TLocateOption::PartialKey);
        dbdata.Locate(QStringLiteral("ANLAMI"), QString::fromUtf16(text), {});
    }
    dbdata.Last();
    dbdata.Prior();
    try {
        dbdata.FieldByName(QStringLiteral("ANLAMI"));
        dbdata.Refresh();
    } catch (const EZeltoError&) {
    }
}

void readEveryTable(const QString& path) {
    try {
        TJetFile file(path, kPassword);
        const QStringList names = file.tableNames();
        for (const QString& name : names.mid(0, kTables)) {
            try {
                file.openTable(name);
                std::vector<TJetFile::TRowLocation> rows;
                for (std::size_t c = 0; c < file.columns().size(); ++c) {
                    if (!file.columns()[c].isText) continue;
                    rows.clear();
                    file.scanText(int(c), [&](TJetFile::TRowLocation at, QStringView) {
                        if (rows.size() < kRowsPerTable) rows.push_back(at);
                    });
                }
                for (TJetFile::TRowLocation at : rows) {
                    try {
                        file.readRow(at);
                    } catch (const EZeltoError&) {
                    }
                }
            } catch (const EZeltoError&) {
            }
        }
    } catch (const EZeltoError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TMemoryFile file(data, size);
    readThroughTheTable(file.path());
    readEveryTable(file.path());
    return 0;
}
