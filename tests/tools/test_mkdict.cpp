// zelto-mkdict, checked by two Jet readers nobody here wrote: libmdb (mdb-export and friends)
// and the npm package mdb-reader.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <random>

#include "data/jetheader.h"
#include "data/libmdb.h"
#include "tools/jetwriter.h"

namespace {

// mdb-export, the other mdbtools commands and node (for mdb-reader) are this machine's Linux
// programs, which the Windows build's tests under Wine cannot start: there the maker's files
// are read back by libmdb alone.
#ifdef _WIN32
constexpr bool kCommandLineReaders = false;
#else
constexpr bool kCommandLineReaders = true;
#endif

// One dictionary row, used twice: as what goes into the input file and as what every reader must
// give back. A list of them is ordered and may repeat a headword, since rows are matched by
// position and not by key.
struct TEntry {
    QString headword;
    QString meaning;
};
using TEntries = std::vector<TEntry>;

// One row as a reader returns it; a null text is std::nullopt.
struct TRow {
    qint64 number = 0;
    // Only readWithMdbReader fills these with std::nullopt. The comparison in expectRows treats a
    // missing value as unequal to any string, the empty one included, so an empty meaning has to
    // come back from mdb-reader as empty text and not as null.
    std::optional<QString> headword;
    std::optional<QString> meaning;
};

struct TRun {
    int exitCode = -1;
    QString errors;
};

// Runs the maker to its end, however long that takes. Closing the write channel gives a maker that
// reads standard input its end of file; without it, a read up to the end would wait while this
// side waits for the exit.
TRun runMaker(const QStringList& arguments, const QByteArray& standardInput = {}) {
    QProcess maker;
    maker.start(QStringLiteral(ZELTO_BIN_DIR "/zelto-mkdict"), arguments);
    maker.write(standardInput);
    maker.closeWriteChannel();
    maker.waitForFinished(-1);
    // After a crash exitCode() means nothing, so -1 stands in for it, a value that no test
    // expects.
    return {maker.exitStatus() == QProcess::NormalExit ? maker.exitCode() : -1,
            QString::fromUtf8(maker.readAllStandardError())};
}

// A nonzero exit code is recorded as a failure but does not stop the caller, which goes on with
// whatever output there was. The checks on row counts and values then fail too.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(-1);
    EXPECT_EQ(tool.exitCode(), 0) << program.toStdString() << ": "
                                  << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

// The ASSERT macros need a function that returns void, and they leave this function alone: the
// test that called it runs on after a failed write.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the maker's TSV input: headword, TAB, escaped meaning, LF. Headwords go in unescaped, so
// a caller must not put a TAB or a line feed in one. A CR within a meaning also goes in as it is.
QByteArray tsvOf(const TEntries& entries) {
    QByteArray tsv;
    for (const auto& e : entries) {
        QString meaning = e.meaning;
        // The backslash must be doubled first. Done last, it would also double the backslashes
        // that the other two replacements add, and a line feed would be read back as a backslash
        // and an n.
        meaning.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\t', QStringLiteral("\\t"));
        tsv += e.headword.toUtf8() + '\t' + meaning.toUtf8() + '\n';
    }
    return tsv;
}

// The values index the names array in expectRows, so both must keep the same order.
enum class TReader { Libmdb, MdbExport, MdbReader };

// Through the libmdb API, as the store reads, with the bind size raised to hold the longest
// value (libmdb allocates that much for every memo it reads). A null and an empty value both
// come back empty.
std::vector<TRow> readWithLibmdb(const QString& path, const TEntries& entries) {
    qsizetype longest = 0;
    // Measured in UTF-8 bytes, the form in which the text is bound, not in characters: 100000
    // times ş is 200000 bytes and gives a bind size of 201024.
    for (const auto& e : entries) longest = std::max(longest, e.meaning.toUtf8().size());
    const int kBindSize = int(longest) + 1024;
    std::vector<TRow> rows;
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb) {
        ADD_FAILURE() << "libmdb cannot open " << path.toStdString();
        return rows;
    }
    // The limit given to libmdb and the size of the buffers bound below are the same number.
    // Raising one without the other would let a long value run past its buffer or be cut.
    mdb_set_bind_size(mdb, kBindSize);
    if (MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>("Zelto"), MDB_TABLE)) {
        mdb_read_columns(table);
        mdb_rewind_table(table);
        // libmdb keeps the pointers to these buffers and lengths and overwrites them at each
        // fetch. They must therefore outlive the loop, and each row is copied out before the next
        // one is fetched.
        std::vector<char> number(kBindSize), headword(kBindSize), meaning(kBindSize);
        int lengths[3] = {};
        mdb_bind_column_by_name(table, const_cast<gchar*>("OTO_NUM"), number.data(), &lengths[0]);
        mdb_bind_column_by_name(table, const_cast<gchar*>("KELIME"), headword.data(), &lengths[1]);
        mdb_bind_column_by_name(table, const_cast<gchar*>("ANLAMI"), meaning.data(), &lengths[2]);
        while (mdb_fetch_row(table)) {
            rows.push_back({QByteArray(number.data(), lengths[0]).toLongLong(),
                            QString::fromUtf8(headword.data(), lengths[1]),
                            QString::fromUtf8(meaning.data(), lengths[2])});
        }
        // The table definition refers to its handle, so it is freed before the handle is closed.
        mdb_free_tabledef(table);
    } else {
        ADD_FAILURE() << "libmdb finds no table Zelto in " << path.toStdString();
    }
    mdb_close(mdb);
    return rows;
}

// mdb-export -H -e: a row a line, text quoted with "" for a quote, \\ \t \n \r escaped. It
// keeps at most kMdbExportLimit bytes of a value.
constexpr int kMdbExportLimit = 200000;

std::vector<TRow> readWithMdbExport(const QString& path) {
    const QString csv =
        QString::fromUtf8(runTool(QStringLiteral("mdb-export"), {"-H", "-e", path, "Zelto"}));
    std::vector<TRow> rows;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (inQuotes) {
            // The doubled quote is tested before the single one; otherwise its first half would
            // close the field and the rest of the text would be split at its commas.
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"')
                field += u'"', ++i;
            else if (c == u'"')
                inQuotes = false;
            else if (c == u'\\' && i + 1 < csv.size()) {
                // Each escape is consumed as a pair, so an escaped backslash followed by n stays a
                // backslash and an n. A character other than n, t or r stands for itself, which
                // covers the backslash.
                const QChar e = csv[++i];
                field += e == u'n'   ? QChar(u'\n')
                         : e == u't' ? QChar(u'\t')
                         : e == u'r' ? QChar(u'\r')
                                     : e;
            } else
                field += c;
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',' || c == u'\n') {
            // The exchange hands over the finished field and leaves an empty one for the next, so
            // two separators in a row yield an empty field.
            fields << std::exchange(field, {});
            if (c == u',') continue;
            // A row with the wrong number of fields is reported and dropped, which also makes the
            // row count in expectRows fail.
            EXPECT_EQ(fields.size(), 3) << "row " << rows.size() + 1;
            if (fields.size() == 3) rows.push_back({fields[0].toLongLong(), fields[1], fields[2]});
            fields.clear();
        } else
            field += c;
    }
    return rows;
}

struct TMdbReaderDump {
    // JSON null when the file carries no password. A key absent from the dump gives Undefined,
    // which is not equal to null, so a dump that failed to parse cannot pass for a file without a
    // password.
    QJsonValue password;
    QStringList tables;
    QJsonArray columns;
    // The count as the script reports it, kept apart from the number of rows it returned so that
    // expectReadBack can check both against the entries.
    qint64 rowCount = 0;
    std::vector<TRow> rows;
};

TMdbReaderDump readWithMdbReader(const QString& path) {
    const QByteArray json =
        runTool(QStringLiteral("node"),
                {QStringLiteral(ZELTO_SOURCE_DIR "/tests/tools/read-with-mdb-reader.mjs"), path});
    QJsonParseError error;
    const QJsonObject dump = QJsonDocument::fromJson(json, &error).object();
    // Output that is not JSON leaves an empty object. The fields below then take their defaults,
    // and the later comparisons fail as well instead of crashing.
    EXPECT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString()
        << " (is tests/node_modules installed? scripts/setup runs npm ci)";
    TMdbReaderDump out{
        dump["password"], {}, dump["columns"].toArray(), dump["rowCount"].toInteger(), {}};
    for (const auto t : dump["tables"].toArray()) out.tables << t.toString();
    const QJsonArray rows = dump["rows"].toArray();
    out.rows.reserve(rows.size());
    auto text = [](const QJsonValue& v) {
        return v.isNull() ? std::nullopt : std::optional(v.toString());
    };
    for (const auto r : rows) {
        const QJsonArray row = r.toArray();
        out.rows.push_back({row[0].toInteger(), text(row[1]), text(row[2])});
    }
    return out;
}

// libmdb 1.0 decodes text as UCS-2: each half of a surrogate pair comes back as "?". The
// Windows build's has the system convert it, as UTF-16, pairs and all.
QString asLibmdbDecodes(const QString& text) {
    // Each half is replaced separately, so the length in QChars stays the same: 😀 becomes two
    // question marks.
    QString out = text;
#ifndef _WIN32
    for (auto& c : out)
        if (c.isSurrogate()) c = u'?';
#endif
    return out;
}

// Every row equals its entry, in input order, OTO_NUM counting from 1.
void expectRows(const std::vector<TRow>& rows, const TEntries& entries, TReader reader) {
    static const char* names[] = {"libmdb", "mdb-export", "mdb-reader"};
    // This has to be an ASSERT: the loop indexes both vectors with one counter, which is valid
    // only when they are equally long.
    ASSERT_EQ(rows.size(), entries.size()) << names[int(reader)];
    const bool ucs2 = reader != TReader::MdbReader;
    int mismatches = 0;
    // Stops after five mismatches, because one fault in the file can shift every later row and
    // there may be a million of them.
    for (std::size_t i = 0; i < rows.size() && mismatches < 5; ++i) {
        const auto& e = entries[i];
        const QString headword = ucs2 ? asLibmdbDecodes(e.headword) : e.headword;
        const QString meaning = ucs2 ? asLibmdbDecodes(e.meaning) : e.meaning;
        // The limit counts UTF-8 bytes of the expected text. A meaning of 100000 times ş is
        // exactly 200000 bytes and so already falls under the looser prefix check. That check also
        // demands some text, since every string starts with the empty one.
        const bool cut = reader == TReader::MdbExport && meaning.toUtf8().size() >= kMdbExportLimit;
        const QString got = rows[i].meaning.value_or("<null>");
        const bool same =
            rows[i].number == qint64(i + 1) && rows[i].headword == headword &&
            (cut ? !got.isEmpty() && meaning.startsWith(got) : rows[i].meaning == meaning);
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << names[int(reader)] << " row " << i + 1 << ": got " << rows[i].number
                          << " " << rows[i].headword.value_or("<null>").left(80).toStdString()
                          << " / " << got.left(80).toStdString() << " (meaning length "
                          << got.size() << ", want " << e.meaning.size() << ")";
        }
    }
}

// The full check that most tests end with: the rows through each reader this build can run, then
// the password, table list and row count as mdb-reader sees them. A file without a password is
// expected as a null QJsonValue.
void expectReadBack(const QString& path, const TEntries& entries, const QJsonValue& password) {
    SCOPED_TRACE(path.toStdString());
    expectRows(readWithLibmdb(path, entries), entries, TReader::Libmdb);
    if (!kCommandLineReaders) return;
    expectRows(readWithMdbExport(path), entries, TReader::MdbExport);
    const TMdbReaderDump dump = readWithMdbReader(path);
    EXPECT_EQ(dump.password, password);
    EXPECT_EQ(dump.tables, QStringList{"Zelto"});
    EXPECT_EQ(dump.rowCount, qint64(entries.size()));
    expectRows(dump.rows, entries, TReader::MdbReader);
}

// The C++ standard fixes the sequence of mt19937, so a given seed yields the same words in every
// build. All the letters are single UTF-16 units, so picking by index cannot split a character.
QString randomWord(std::mt19937& random, int length) {
    static const QString letters =
        QStringLiteral("abcçdefgğhıijklmnoöprsştuüvyzABCÇDEFGĞHIİJKLMNOÖPRSŞTUÜVYZ");
    QString word;
    for (int i = 0; i < length; ++i) word += letters[int(random() % letters.size())];
    return word;
}

// A mix of the shapes a dictionary holds, and the sizes where the storage of a meaning changes:
// in the row, one long-value row, or a chain of long-value pages.
TEntries variedEntries() {
    std::mt19937 random(20261218);
    // Four code points, each a surrogate pair, so eight QChars. Added to a headword of at most 20
    // letters they make 28, well within the limit of 255.
    const QString nonBmp = QStringLiteral("𝄞😀🇹🇷");
    // The separators between words are chosen to need care on the way: some are escaped in the
    // TSV, and quotes, commas and line feeds have a meaning of their own in the output of
    // mdb-export.
    const QString punctuation = QStringLiteral("\n\t\\\"',;\r ");
    TEntries entries;
    for (int i = 0; i < 3000; ++i) {
        QString meaning;
        const int words = int(random() % 40);
        // A CR ends no meaning: the TSV reader takes CR LF for a line end.
        for (int w = 0; w < words; ++w) {
            if (w > 0) meaning += punctuation[int(random() % punctuation.size())];
            meaning += randomWord(random, 1 + int(random() % 12));
        }
        if (i % 97 == 0) meaning += nonBmp;
        QString headword = randomWord(random, 1 + int(random() % 20));
        if (i % 101 == 0) headword += nonBmp;
        entries.push_back({headword, meaning});
    }
    // Spreads the boundary lengths among the ordinary rows. The offset stays below 2900 and the
    // list already holds 3000 entries, so it is always in range: length 511 goes to 3577 % 2900 =
    // 677 and length 512 to 684.
    for (const int length :
         {0, 511, 512, 513, 2037, 2038, 2039, 2040, 4074, 4075, 4076, 4077, 100000})
        entries.insert(entries.begin() + 7 * length % 2900,
                       {randomWord(random, 8), QString(length, u'ş')});
    // Shifting by 19 gives half a mebi of characters for each unit, and UTF-16 takes two bytes for
    // each: 2 << 19 is 1048576 characters, or 2 MiB of text.
    for (const int megabytes : {2, 3, 5})
        entries.insert(entries.begin() + 500 * megabytes,
                       {QStringLiteral("büyük"), randomWord(random, megabytes << 19)});
    // The longest headword accepted; one of 256 characters is refused. The two equal entries after
    // it must both survive as rows of their own, and the last must keep its empty meaning.
    entries.push_back({QString(255, u'İ'), QStringLiteral("255 karakterlik başsözcük")});
    entries.push_back({QStringLiteral("tekrar"), QStringLiteral("birinci")});
    entries.push_back({QStringLiteral("tekrar"), QStringLiteral("birinci")});
    entries.push_back({QStringLiteral("boş"), QString()});
    return entries;
}

TEST(Mkdict, RoundTripsVariedEntriesThroughBothReaders) {
    QTemporaryDir dir;
    const TEntries entries = variedEntries();
    writeFile(dir.filePath("in.tsv"), tsvOf(entries));
    // The line feed at the end of the password file is not part of the password: the check below
    // expects the text without it.
    writeFile(dir.filePath("password"), "gizliŞifre\n");
    const QString out = dir.filePath("Zelto.Mdb");
    const TRun run = runMaker({"--password-file", dir.filePath("password"), "--created",
                               "2024-02-29T12:00:00", "-o", out, dir.filePath("in.tsv")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    expectReadBack(out, entries, QStringLiteral("gizliŞifre"));
    if (!kCommandLineReaders) return;
    EXPECT_EQ(runTool("mdb-tables", {"-1", out}), "Zelto\n");
    const QString schema = QString::fromUtf8(runTool("mdb-schema", {out}));
    EXPECT_TRUE(schema.contains(QStringLiteral("[OTO_NUM]\t\t\tLong Integer")))
        << schema.toStdString();
    EXPECT_TRUE(schema.contains(QStringLiteral("[KELIME]\t\t\tText (255)")))
        << schema.toStdString();
    EXPECT_TRUE(schema.contains(QStringLiteral("[ANLAMI]\t\t\tMemo/Hyperlink")))
        << schema.toStdString();
}

TEST(Mkdict, StoresThePasswordGivenByFileOrStandardInput) {
    struct TCase {
        const char* name;
        QString password;  // empty: none
        bool fromStdin;
    };
    const TCase cases[] = {
        {"none", {}, false},
        {"seven lowercase letters", QStringLiteral("abcdefg"), false},
        {"twenty characters, Turkish letters", QStringLiteral("ŞşĞğİıÖöÜüÇç12345678"), true},
    };
    QTemporaryDir dir;
    writeFile(dir.filePath("in.tsv"), tsvOf({{"elma", "apple"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All the cases write to the same path, so from the second one on the maker also has to
        // replace an existing file.
        const QString out = dir.filePath("out.mdb");
        QStringList args = {"--created", "2001-05-06", "-o", out, dir.filePath("in.tsv")};
        if (!c.password.isEmpty() && !c.fromStdin) {
            writeFile(dir.filePath("password"), c.password.toUtf8());
            args << "--password-file" << dir.filePath("password");
        }
        if (c.fromStdin) args << "--password-stdin";
        // Standard input carries the password in every case, but the maker is told to read it
        // there only when the case sets fromStdin. The case without a password must therefore come
        // out with none.
        const TRun run = runMaker(args, c.password.toUtf8() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        expectReadBack(out, {{"elma", "apple"}},
                       c.password.isEmpty() ? QJsonValue() : QJsonValue(c.password));

        // The store's own header decoding agrees, and no password leaves 40 zero bytes.
        const QByteArray page0 = readFile(out).left(JetHeader::kJet4PageSize);
        // The header reader is given a view into page0, which must stay alive during the call.
        const TJetHeader header = JetHeader::read(
            {reinterpret_cast<const std::uint8_t*>(page0.constData()), std::size_t(page0.size())});
        EXPECT_EQ(header.version, TJetHeader::Jet4);
        EXPECT_EQ(header.password, c.password);
        EXPECT_DOUBLE_EQ(header.creationDate,
                         TJetWriter::toJetDate(QDateTime(QDate(2001, 5, 6), QTime(0, 0))));
    }
}

// The size check below works out the reach of one bitmap page. With the 4096-byte pages of Jet 4,
// that is (4096 - 4) * 8 = 32736 pages, or 134086656 bytes, so each of the million entries must
// take up more than about 134 bytes in the file.
TEST(Mkdict, WritesAMillionShortEntriesCompletely) {
    QTemporaryDir dir;
    TEntries entries;
    entries.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        entries.push_back({QStringLiteral("sözcük%1").arg(i, 7, 10, QChar(u'0')),
                           QStringLiteral("anlam %1: kısa bir açıklama, çğıöşü ÇĞİÖŞÜ").arg(i)});
    writeFile(dir.filePath("in.tsv"), tsvOf(entries));
    const QString out = dir.filePath("Zelto.Mdb");
    const TRun run = runMaker({"-o", out, dir.filePath("in.tsv")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Large enough that the table's pages need more than one usage bitmap page.
    EXPECT_GT(QFileInfo(out).size(),
              qint64(TJetWriter::kPageSize) * (TJetWriter::kPageSize - 4) * 8);
    expectReadBack(out, entries, QJsonValue());
}

// Files saved by Windows editors: a byte order mark, CR LF line ends, blank lines.
TEST(Mkdict, ReadsTsvWithByteOrderMarkAndCrLf) {
    QTemporaryDir dir;
    // The byte order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows, and the e of elma is one. The blank line must yield no entry.
    writeFile(dir.filePath("in.tsv"),
              "\xEF\xBB\xBF"
              "elma\tapple\r\n\r\nerik\tplum\r\n");
    const TRun run = runMaker({"-o", dir.filePath("out.mdb"), dir.filePath("in.tsv")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    expectReadBack(dir.filePath("out.mdb"), {{"elma", "apple"}, {"erik", "plum"}}, QJsonValue());
}

// Writes a number as dictd indexes do, in base 64 with the most significant digit first and no
// padding: 0 is A, 64 is BA and 100 is Bk. The loop tests at its end so that zero still gets a
// digit.
QByteArray dictdNumber(qint64 value) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray digits;
    do {
        digits.prepend(alphabet[value % 64]);
        value /= 64;
    } while (value > 0);
    return digits;
}

void writeGzip(const QString& path, const QByteArray& bytes) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.constData(), unsigned(bytes.size())), bytes.size());
    // The end of the gzip stream is written only here; until then the file is incomplete.
    gzclose(file);
}

TEST(Mkdict, ReadsDictdWithPlainAndCompressedData) {
    const TEntries entries = {
        {"çay", "çay /tʃaɪ/\ntea"},    {"ağaç", "ağaç\n1. tree\n2. wood"},
        {"çay", "çay\nstream, brook"}, {"göz", "göz 👁\neye"},
        {"ışık", QString(3000, u'ı')},
    };
    // The database header comes first in the data and has index lines of its own. Neither may show
    // up as an entry. It is 31 bytes long, so the first real article starts at offset f.
    QByteArray data = "00-database-info\nTest sözlük\n";
    QByteArray index = "00databaseinfo\tA\t" + dictdNumber(data.size()) + "\n";
    index += "00databaseshort\tA\tB\n";
    for (const auto& e : entries) {
        // The two line feeds count in the indexed size but are absent from the expected meaning,
        // so the maker has to strip them.
        const QByteArray article = e.meaning.toUtf8() + "\n\n";
        // Offsets and sizes are in bytes, not characters. The offset is the length of the data so
        // far, so this line must come before the article is appended.
        index += e.headword.toUtf8() + '\t' + dictdNumber(data.size()) + '\t' +
                 dictdNumber(article.size()) + '\n';
        data += article;
    }
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? ".dict.dz" : ".dict");
        // A fresh folder for each pass, so that just one of the two forms of the data lies beside
        // the index.
        QTemporaryDir dir;
        writeFile(dir.filePath("test.index"), index);
        if (compressed)
            writeGzip(dir.filePath("test.dict.dz"), data);
        else
            writeFile(dir.filePath("test.dict"), data);
        const TRun run = runMaker({"-o", dir.filePath("out.mdb"), dir.filePath("test.index")});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        expectReadBack(dir.filePath("out.mdb"), entries, QJsonValue());
    }
}

TEST(Mkdict, BuildsTheDemoDictionary) {
    const QString demo = QStringLiteral(ZELTO_BIN_DIR "/Zelto.Mdb");
    // Decides which dictionary the demo is expected to hold, 36589 entries or 60. The answer must
    // be the same now as when the demo was built; installing or removing the package in between
    // makes the count fail.
    const bool freeDict = QFileInfo::exists("/usr/share/dictd/freedict-eng-tur.index");
    if (!kCommandLineReaders) GTEST_SKIP() << "compares the command-line readers";
    const auto rows = readWithMdbExport(demo);
    const auto dump = readWithMdbReader(demo);
    EXPECT_EQ(dump.password, QJsonValue());
    ASSERT_EQ(rows.size(), freeDict ? 36589u : 60u);
    ASSERT_EQ(dump.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].headword, dump.rows[i].headword) << "row " << i + 1;
        ASSERT_EQ(rows[i].meaning, dump.rows[i].meaning) << "row " << i + 1;
    }
    if (freeDict) {
        EXPECT_EQ(rows[7].headword, QStringLiteral("aardvark"));
        EXPECT_TRUE(rows[7].meaning->startsWith(QStringLiteral("aardvark /ˈɑːdvɑːk/\n")))
            << rows[7].meaning->toStdString();
    }
}

TEST(Mkdict, RejectsBadInputNamingFileAndLine) {
    struct TCase {
        const char* name;
        QByteArray input;      // written to in.tsv unless a dictd case
        QByteArray dictIndex;  // nonempty: input is in.index with data dict
        QString expected;      // after "<input>:"
    };
    const QByteArray good = "elma\tapple\n";
    // The good lines put before a bad one check that lines are counted from 1. The NUL case passes
    // its length of 6, as the text would otherwise end at the NUL. In the last case ZZ is 25 * 64
    // + 25 = 1625, far past the 6 bytes of data, while the line before it lies within them.
    const TCase cases[] = {
        {"empty headword", good + "\tmeaning\n", {}, "2: empty headword"},
        {"headword of 256 characters",
         good + QString(256, u'ş').toUtf8() + "\tx\n",
         {},
         "2: headword longer than 255"},
        {"invalid UTF-8", good + good + "arm\xFF\tx\n", {}, "3: invalid UTF-8"},
        {"encoded surrogate", "\xED\xA0\x80\tx\n", {}, "1: invalid UTF-8"},
        {"missing TAB", good + "elma apple\n", {}, "2: missing TAB"},
        {"unknown escape", "yol\tC:\\yol\n", {}, "1: unknown escape"},
        {"NUL character", QByteArray("a\0b\tx\n", 6), {}, "1: headword contains a NUL"},
        {"byte order mark at a meaning's start",
         "a\t\xEF\xBB\xBFx\n",
         {},
         "1: meaning begins with U+FEFF"},
        {"dictd: not an index line", {}, "elma\tA\n", "1: not a dictd index line"},
        {"dictd: article beyond the data",
         {},
         "elma\tA\tB\nerik\tZZ\tB\n",
         "2: article lies beyond"},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath("Zelto.Mdb");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool dictd = !c.dictIndex.isEmpty();
        const QString input = dir.filePath(dictd ? "in.index" : "in.tsv");
        writeFile(input, dictd ? c.dictIndex : c.input);
        if (dictd) writeFile(dir.filePath("in.dict"), "apple\n");
        // Each case runs without a target and with one. A failed run must neither create the file
        // nor touch the one already there.
        for (const bool targetExists : {false, true}) {
            QFile::remove(target);
            if (targetExists) writeFile(target, "the previous dictionary");
            const TRun run = runMaker({"-o", target, input});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.errors.contains(input + ":" + c.expected)) << run.errors.toStdString();
            EXPECT_EQ(QFileInfo::exists(target), targetExists);
            if (targetExists) {
                EXPECT_EQ(readFile(target), "the previous dictionary");
            }
            // Nothing left beside the target either.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(),
                      1 + int(dictd) + int(targetExists));
        }
        // Removed so that the count of files in the folder holds for the next case: a leftover
        // in.tsv would add one to the dictd cases.
        QFile::remove(input);
        QFile::remove(dir.filePath("in.dict"));
        QFile::remove(target);
    }
}

TEST(Mkdict, RejectsUnreadableInputAndBadPasswords) {
    QTemporaryDir dir;
    const QString target = dir.filePath("Zelto.Mdb");
    writeFile(dir.filePath("in.tsv"), "elma\tapple\n");
    // One character over the limit of 20. The file after it holds just a line feed, which leaves
    // an empty password once the line end is dropped.
    writeFile(dir.filePath("long"), QByteArray(21, 'x'));
    writeFile(dir.filePath("empty"), "\n");
    writeFile(dir.filePath("lonely.index"), "elma\tA\tB\n");
    struct TCase {
        const char* name;
        QStringList arguments;
        QString expected;
    };
    const TCase cases[] = {
        {"missing input",
         {dir.filePath("absent.tsv")},
         dir.filePath("absent.tsv") + ": cannot open"},
        {"a folder as input", {dir.path()}, dir.path() + ": cannot open"},
        {"dictd without data",
         {dir.filePath("lonely.index")},
         dir.filePath("lonely.index") + ": no lonely.dict"},
        {"password of 21 characters",
         {"--password-file", dir.filePath("long"), dir.filePath("in.tsv")},
         "longer than 20"},
        {"empty password",
         {"--password-file", dir.filePath("empty"), dir.filePath("in.tsv")},
         "password is empty"},
        {"missing password file",
         {"--password-file", dir.filePath("nope"), dir.filePath("in.tsv")},
         "nope: cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = runMaker(QStringList{"-o", target} + c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.contains(c.expected)) << run.errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// Each meaning is 10000 bytes as UTF-16, more than one page can hold. Together they must fill over
// 512 pages, which StopsAtThePageLimit asserts before it relies on it.
TEntries chainedEntries() {
    TEntries entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({QStringLiteral("k%1").arg(i), QString(5000, u'ö')});
    return entries;
}

// The whole file, bitmap pages of the usage maps included, stays within the page limit; a
// limit one page lower stops the writer before it writes past it.
TEST(JetWriter, StopsAtThePageLimit) {
    const TEntries entries = chainedEntries();
    // The creation date is fixed so that two runs can be compared byte for byte. The buffer
    // belongs to the caller, so what was written before an exception can still be measured.
    auto write = [&](std::uint32_t maxPages, QBuffer& buffer) {
        buffer.open(QIODevice::WriteOnly);
        TJetWriter writer(buffer, {{}, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), maxPages});
        for (const auto& e : entries) writer.addEntry(e.headword, e.meaning);
        writer.finish();
    };
    QBuffer unlimited;
    write(TJetWriter::kMaxPages, unlimited);
    const auto pages = std::uint32_t(unlimited.size() / TJetWriter::kPageSize);
    ASSERT_GT(pages, 512u);  // past the inline usage-map window

    QBuffer exact;
    // The limit itself must not influence the output: with exactly the pages needed, the bytes
    // equal those of the run with the largest limit.
    write(pages, exact);
    EXPECT_EQ(exact.data(), unlimited.data());

    QBuffer tooSmall;
    try {
        write(pages - 1, tooSmall);
        ADD_FAILURE() << "no size error";
    } catch (const TJetSizeError& e) {
        EXPECT_NE(std::string(e.what()).find("size limit"), std::string::npos) << e.what();
    }
    EXPECT_LE(tooSmall.size(), qint64(pages - 1) * TJetWriter::kPageSize);

    // And the file written at its exact limit is complete for both readers.
    QTemporaryDir dir;
    writeFile(dir.filePath("exact.mdb"), exact.data());
    expectReadBack(dir.filePath("exact.mdb"), entries, QJsonValue());
}

// The memo length field's maximum. Read through libmdb only: mdb-reader joins a chain of long
// value pieces one copy at a time, which takes it some 20 s for this one.
TEST(JetWriter, StoresTheLongestMeaning) {
    QTemporaryDir dir;
    const TEntries entries = {
        {QStringLiteral("en-uzun"), QString(TJetWriter::kMaxMeaningBytes / 2, u'ğ')},
        {QStringLiteral("sonraki"), QStringLiteral("kısa")}};
    QFile file(dir.filePath("long.mdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TJetWriter writer(file, {});
    for (const auto& e : entries) writer.addEntry(e.headword, e.meaning);
    writer.finish();
    // Closing flushes what QFile still buffers; libmdb opens the file by its path and would
    // otherwise miss the end.
    file.close();
    expectRows(readWithLibmdb(file.fileName(), entries), entries, TReader::Libmdb);
}

TEST(JetWriter, RefusesValuesTheFormatCannotHold) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TJetWriter writer(buffer, {});
    EXPECT_THROW(writer.addEntry(QString(), "x"), TJetValueError);
    EXPECT_THROW(writer.addEntry(QString(256, u'a'), "x"), TJetValueError);
    EXPECT_THROW(writer.addEntry("a", QString(TJetWriter::kMaxMeaningBytes / 2 + 1, u'a')),
                 TJetValueError);
    // A refused entry must leave no trace in the count, and so use up no row number. The password
    // is checked sooner, by the constructor itself.
    EXPECT_EQ(writer.entryCount(), 0);
    EXPECT_THROW(TJetWriter(buffer, {QString(21, u'a'), {}, TJetWriter::kMaxPages}),
                 TJetValueError);
}

}  // namespace
