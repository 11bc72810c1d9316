/*
 * Prepares what the UI tests need around them: dictionaries built by running zelto-mkdict on a TSV
 * written into the caller's directory, the sample lines, a screenshot directory and programs of
 * the host. A TSV that cannot be written or read, or a maker that fails, throws
 * std::runtime_error, so no test goes on without its data.
 */
#include "tests/ui/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <stdexcept>

namespace Fixture {

void MakeDictionary(const QString& dir, const QStringList& tsvLines, const QString& password) {
    QFile tsv(QDir(dir).filePath("entries.tsv"));
    if (!tsv.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the TSV");
    for (const QString& line : tsvLines) tsv.write((line + '\n').toUtf8());
    tsv.close();
    QStringList arguments{"-o", QDir(dir).filePath("Zelto.Mdb"), tsv.fileName()};
    if (!password.isEmpty()) arguments << "--password-stdin";
    QProcess maker;
    maker.start(ZELTO_BIN_DIR "/zelto-mkdict", arguments);
    maker.write((password + '\n').toUtf8());
    // Ends the maker's standard input, so that it cannot wait for more after the password line.
    maker.closeWriteChannel();
    if (!maker.waitForFinished(30000) || maker.exitCode() != 0)
        throw std::runtime_error("zelto-mkdict failed: " +
                                 maker.readAllStandardError().toStdString());
}

QStringList SmallTsv() {
    QFile file(ZELTO_TEST_DIR "/fixtures/small.tsv");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("small.tsv missing");
    // The last newline leaves no empty entry behind: "a\nb\n" gives two lines, not three.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString ScreenshotDir() {
    const QString dir = QDir(ZELTO_BIN_DIR "/../screenshots").absolutePath();
    QDir().mkpath(dir);
    return dir;
}

int RunHostProgram(const QString& name, const QStringList& arguments) {
#ifdef _WIN32
    return QProcess::execute(QStringLiteral("start.exe"),
                             QStringList{"/wait", "/unix", "/usr/bin/" + name} + arguments);
#else
    return QProcess::execute(name, arguments);
#endif
}

}  // namespace Fixture
