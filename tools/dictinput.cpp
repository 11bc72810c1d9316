/*
 * Turns two dictionary formats into headword and meaning pairs and hands each pair to a caller's
 * sink. Both readers take lines from TLineReader, count them for error messages, decode UTF-8
 * strictly and pass the result through deliver(). The dictd reader first loads the whole article
 * file into memory, then uses each index line to cut one article out of it. Problems end in
 * fail(), which throws, so reading stops at the first bad line, with earlier entries already
 * delivered.
 */
#include "tools/dictinput.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>

#include "tools/jetwriter.h"

namespace {

[[noreturn]] void fail(const QString& path, qint64 line, const QString& message) {
    const QString where = line > 0 ? QStringLiteral("%1:%2").arg(path).arg(line) : path;
    throw TInputError((where + QStringLiteral(": ") + message).toStdString());
}

// Strict: any malformed sequence (overlong forms and encoded surrogates too) is an error.
bool decodeUtf8(QByteArrayView bytes, QString& out) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of keeping it
    // for a next call. The conversion runs on assignment to out, so hasError() has to be asked
    // after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    out = decoder.decode(bytes);
    return !decoder.hasError();
}

// Only value and size errors gain a file and line here; exceptions of other types pass through
// unchanged.
void deliver(const TEntrySink& sink, const QString& path, qint64 line, const QString& headword,
             const QString& meaning) {
    try {
        sink(headword, meaning);
    } catch (const TJetValueError& e) {
        fail(path, line, QString::fromStdString(e.what()));
    } catch (const TJetSizeError& e) {
        fail(path, line, QString::fromStdString(e.what()));
    }
}

QString unescapeMeaning(const QString& text, const QString& path, qint64 line) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out.append(c);
            continue;
        }
        // A backslash at the very end yields a null character here and so fails as an unknown
        // escape.
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (next == u'n')
            out.append(u'\n');
        else if (next == u't')
            out.append(u'\t');
        else if (next == u'\\')
            out.append(u'\\');
        else
            fail(path, line, QStringLiteral("unknown escape in meaning (use \\n, \\t or \\\\)"));
        // Skips the escaped character, so a doubled backslash followed by n gives one backslash
        // and the letter n, not a newline.
        ++i;
    }
    return out;
}

QByteArray readGzip(const QString& path) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!file) fail(path, 0, QStringLiteral("cannot open"));
    QByteArray data;
    char buffer[1 << 16];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    int error = Z_OK;
    // The message belongs to the open gzFile, so it is copied before gzclose().
    const QString message = n < 0 ? QString::fromUtf8(gzerror(file, &error)) : QString();
    gzclose(file);
    if (n < 0) fail(path, 0, QStringLiteral("cannot decompress: ") + message);
    return data;
}

// Prefers the plain file: words.index looks for words.dict, then words.dict.dz. dataPath returns
// the name chosen, which readDictd() needs for its messages.
QByteArray readDictData(const QString& indexPath, QString& dataPath) {
    const QString stem = indexPath.endsWith(QStringLiteral(".index"))
                             ? indexPath.chopped(int(qstrlen(".index")))
                             : indexPath;
    dataPath = stem + QStringLiteral(".dict");
    if (QFileInfo::exists(dataPath)) {
        QFile file(dataPath);
        if (!file.open(QIODevice::ReadOnly))
            fail(dataPath, 0, QStringLiteral("cannot open: ") + file.errorString());
        return file.readAll();
    }
    dataPath += QStringLiteral(".dz");
    if (!QFileInfo::exists(dataPath))
        fail(indexPath, 0,
             QStringLiteral("no %1.dict or %1.dict.dz beside it").arg(QFileInfo(stem).fileName()));
    return readGzip(dataPath);
}

// dictd numbers: base64 digits, most significant first.
bool decodeDictNumber(QByteArrayView digits, qint64& value) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Ten digits of six bits make 60 bits, so a value fits qint64 and the sum of two cannot
    // overflow. "BA" gives 1 * 64 + 0 = 64.
    if (digits.isEmpty() || digits.size() > 10) return false;
    value = 0;
    for (const char c : digits) {
        // strchr() would match a zero byte against the alphabet's terminator, so zero is refused
        // first.
        const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
        if (!at) return false;
        value = value * 64 + (at - kAlphabet);
    }
    return true;
}

void openForReading(QFile& file) {
    if (!file.open(QIODevice::ReadOnly))
        fail(file.fileName(), 0, QStringLiteral("cannot open: ") + file.errorString());
}

// Lines read in large blocks: QIODevice::readLine is slow on pipes. A CR before the LF is
// dropped.
class TLineReader {
public:
    explicit TLineReader(QFile& file) : file_(file) {}

    bool next(QByteArray& line) {
        while (true) {
            const qsizetype end = buffer_.indexOf('\n', scanned_);
            if (end >= 0 || atEnd_) {
                // At the end of input, leftover bytes without an LF still form a last line; false
                // comes only once nothing is left.
                if (end < 0 && start_ == buffer_.size()) return false;
                const qsizetype stop = end >= 0 ? end : buffer_.size();
                line = buffer_.sliced(start_, stop - start_);
                if (line.endsWith('\r')) line.chop(1);
                start_ = scanned_ = end >= 0 ? end + 1 : stop;
                return true;
            }
            // The unfinished line stays in the buffer and only the new block is searched. Removing
            // the consumed bytes shifts positions, so scanned_ moves back by start_.
            scanned_ = buffer_.size();
            const QByteArray block = file_.read(1 << 20);
            atEnd_ = block.isEmpty();
            buffer_.remove(0, start_);
            scanned_ -= start_;
            start_ = 0;
            buffer_.append(block);
        }
    }

private:
    QFile& file_;
    QByteArray buffer_;
    qsizetype start_ = 0;    // of the next line
    qsizetype scanned_ = 0;  // no LF before this
    bool atEnd_ = false;
};

// A failed read gives an empty block, which TLineReader takes for the end of input. Checking after
// the loop tells the two apart.
void checkRead(const QFile& file) {
    if (file.error() != QFileDevice::NoError)
        fail(file.fileName(), 0, QStringLiteral("read failed: ") + file.errorString());
}

}  // namespace

void readTsv(const QString& path, const TEntrySink& sink) {
    QFile file(path);
    openForReading(file);
    TLineReader lines(file);
    QByteArray bytes;
    qint64 lineNumber = 0;
    while (lines.next(bytes)) {
        ++lineNumber;
        // Comes before the empty-line test, so a first line holding just the mark is skipped too.
        if (lineNumber == 1 && bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        if (bytes.isEmpty()) continue;
        QString line;
        if (!decodeUtf8(bytes, line)) fail(path, lineNumber, QStringLiteral("invalid UTF-8"));
        // Only the first TAB separates; later ones stay in the meaning.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            fail(path, lineNumber, QStringLiteral("missing TAB between headword and meaning"));
        deliver(sink, path, lineNumber, line.left(tab),
                unescapeMeaning(line.mid(tab + 1), path, lineNumber));
    }
    checkRead(file);
}

void readDictd(const QString& indexPath, const TEntrySink& sink) {
    QFile index(indexPath);
    openForReading(index);
    QString dataPath;
    const QByteArray data = readDictData(indexPath, dataPath);
    TLineReader lines(index);
    QByteArray bytes;
    qint64 lineNumber = 0;
    while (lines.next(bytes)) {
        ++lineNumber;
        if (bytes.isEmpty()) continue;
        const QList<QByteArray> fields = bytes.split('\t');
        qint64 offset = 0;
        qint64 length = 0;
        if (fields.size() < 3 || !decodeDictNumber(fields[1], offset) ||
            !decodeDictNumber(fields[2], length))
            fail(indexPath, lineNumber,
                 QStringLiteral("not a dictd index line (headword, offset, length)"));
        // Skipped after the number check but before the range check, so these lines still need
        // well-formed numbers.
        if (fields[0].startsWith("00database") || fields[0].startsWith("00-database-")) continue;
        if (offset + length > data.size())
            fail(indexPath, lineNumber,
                 QStringLiteral("article lies beyond the end of %1").arg(dataPath));
        QString headword;
        QString meaning;
        if (!decodeUtf8(fields[0], headword))
            fail(indexPath, lineNumber, QStringLiteral("invalid UTF-8 in headword"));
        QByteArrayView article(data.constData() + offset, length);
        while (article.endsWith('\n') || article.endsWith('\r')) article.chop(1);
        if (!decodeUtf8(article, meaning))
            fail(indexPath, lineNumber, QStringLiteral("invalid UTF-8 in article"));
        deliver(sink, indexPath, lineNumber, headword, meaning);
    }
    checkRead(index);
}
