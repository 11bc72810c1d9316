// zelto-mkdict: builds a Zelto dictionary (a Jet 4 database) from TSV or dictd input.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdio>

#include "tools/dictinput.h"
#include "tools/jetwriter.h"

namespace {

// Carries bad arguments and files that cannot be opened, read or committed alike. main() catches
// it as std::exception, so the two differ in their text but not in the exit code.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Never returning lets the callers go on without an else: code after a failed check can rely on
// the checked condition.
[[noreturn]] void usageError(const QString& message) { throw TUsageError(message.toStdString()); }

// The password comes from a file or standard input so that it never shows in a process list.
QString readPassword(QFile& source, const QString& name) {
    // The bound keeps an input without line breaks from being read whole. Twenty UTF-16 units take
    // at most 60 bytes in UTF-8, so a line cut at the bound would be refused for its length
    // anyway.
    const QByteArray bytes = source.readLine(4096);
    // Checked before the text is looked at: a failed read also gives an empty line and would
    // otherwise be reported as an empty password.
    if (source.error() != QFileDevice::NoError)
        usageError(name + QStringLiteral(": cannot read the password"));
    QByteArray line = bytes;
    // The line feed has to go first, so that a line ending in CR LF loses both. Spaces stay and
    // are part of the password.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns an object that decodes only when converted. Naming the type QString runs
    // the decoding here, so that hasError() below has a result to report.
    const QString password = decoder.decode(line);
    if (decoder.hasError()) usageError(name + QStringLiteral(": the password is not valid UTF-8"));
    // The writer takes an empty password to mean none, so a blank first line would otherwise build
    // an unprotected file without a word.
    if (password.isEmpty()) usageError(name + QStringLiteral(": the password is empty"));
    // size() counts UTF-16 units, as the writer's limit does: a character outside the Basic
    // Multilingual Plane counts as two, so ten of them fill the limit.
    if (password.size() > 20)
        usageError(name + QStringLiteral(": the password is longer than 20 characters"));
    return password;
}

// The second form is tried only when the first gave no valid date; it takes midnight as the time.
// A day that does not exist, such as 2023-02-30, is refused.
QDateTime parseCreationDate(const QString& text) {
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) date = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!date.isValid())
        usageError(QStringLiteral("--created: not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS): ") +
                   text);
    return date;
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a Zelto dictionary: a Jet 4 database with the table \"Zelto\" "
                       "(OTO_NUM, KELIME, ANLAMI).\n"
                       "INPUT is a TSV file (UTF-8; headword TAB meaning; \\n, \\t, \\\\ in the "
                       "meaning) or a dictd\n"
                       ".index file with its .dict or .dict.dz beside it."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("TSV file or dictd .index file"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Database to write (replaced only when complete)."), QStringLiteral("FILE"));
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("Input format: tsv or dictd (default: dictd for *.index, else tsv)."),
        QStringLiteral("FORMAT"));
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("Read the database password (first line, up to 20 characters) from FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption passwordStdin(
        QStringLiteral("password-stdin"),
        QStringLiteral("Read the database password from the first line of standard input."));
    const QCommandLineOption created(
        QStringLiteral("created"),
        QStringLiteral("Creation date stored in the file (default: now)."),
        QStringLiteral("YYYY-MM-DD[THH:MM:SS]"));
    parser.addOptions({output, format, passwordFile, passwordStdin, created});
    // Prints the answer to --help, --version or an unknown option and ends the process itself, so
    // the checks below see only parsed options.
    parser.process(arguments);

    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1) usageError(QStringLiteral("expected one INPUT (see --help)"));
    if (!parser.isSet(output)) usageError(QStringLiteral("missing --output FILE"));
    if (parser.isSet(passwordFile) && parser.isSet(passwordStdin))
        usageError(QStringLiteral("give --password-file or --password-stdin, not both"));
    const QString input = inputs.first();
    // An explicit --format wins over the name. The suffix is compared with case: words.index is
    // read as dictd, words.txt and words.INDEX as TSV.
    const QString kind = parser.isSet(format)                       ? parser.value(format)
                         : input.endsWith(QStringLiteral(".index")) ? QStringLiteral("dictd")
                                                                    : QStringLiteral("tsv");
    // Needed before the input is read, since the choice of reader below takes whatever is not tsv
    // for dictd.
    if (kind != u"tsv" && kind != u"dictd")
        usageError(QStringLiteral("--format: expected tsv or dictd"));

    TJetWriter::TOptions options;
    if (parser.isSet(passwordFile)) {
        QFile file(parser.value(passwordFile));
        if (!file.open(QIODevice::ReadOnly))
            usageError(file.fileName() + QStringLiteral(": cannot open: ") + file.errorString());
        options.password = readPassword(file, file.fileName());
    } else if (parser.isSet(passwordStdin)) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            usageError(QStringLiteral("cannot read standard input"));
        options.password = readPassword(in, QStringLiteral("standard input"));
    }
    if (parser.isSet(created)) options.creationDate = parseCreationDate(parser.value(created));

    // Declared before the writer, which works on it by reference, and therefore destroyed after
    // it.
    QSaveFile target(parser.value(output));
    if (!target.open(QIODevice::WriteOnly))
        usageError(target.fileName() + QStringLiteral(": cannot write: ") + target.errorString());
    TJetWriter writer(target, options);
    const TEntrySink sink = [&writer](const QString& headword, const QString& meaning) {
        writer.addEntry(headword, meaning);
    };
    if (kind == u"tsv")
        readTsv(input, sink);
    else
        readDictd(input, sink);
    // Must come before commit(): without the header and catalog that finish() writes, commit()
    // would put an unusable file in the old one's place.
    writer.finish();
    // commit() also fails when an earlier write did, and then leaves the existing file alone.
    if (!target.commit())
        usageError(target.fileName() + QStringLiteral(": cannot write: ") + target.errorString());
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelto-mkdict"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELTO_VERSION));
    try {
        return run(QCoreApplication::arguments());
    } catch (const std::exception& e) {
        // QSaveFile drops its temporary file, so a failed run leaves the target as it was.
        std::fprintf(stderr, "zelto-mkdict: %s\n", e.what());
        return 1;
    }
}
