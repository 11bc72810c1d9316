// The lookup key in real Debian programs: what the user means is looked up (the selection,
// the word at the caret, the active program's own X selection), never a whole document or
// terminal screen. build/bin/zelto beside a small dictionary, keys and clicks through XTest,
// on a private display with openbox, a session bus and the accessibility bus.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "desktop/foreigntext.h"
#include "tests/desktop/realprograms.h"
#include "tests/ui/fixture.h"
#include "tests/ui/zeltoprocess.h"

namespace {

struct TProgramCase {
    const char* name;
    std::function<TRealProgramPtr(const QString& dir)> start;
    std::function<void(const TRealProgram&)> act;
    // The search box after the lookup, which finds the headword of that name; or the
    // failure's message.
    QString box, message = {};
};

// Inside the second character of the first line: xterm's "fixed" font is 6 by 13 pixels
// inside a border of 2; xfce4-terminal's default monospace about 10 by 20.
constexpr QPoint kXtermSecondCharacter{2 + 6 + 3, 2 + 6};
constexpr QPoint kXfceSecondCharacter{15, 10};
const QByteArray kTwoLines = "Birinci satır kitap\nikinci satır kalem\n";

TRealProgramPtr mousepadWith(const QString& dir, const QByteArray& content) {
    return startMousepad(writeTextFile(dir, "doc.txt", content));
}

const std::vector<TProgramCase>& programCases() {
    using P = const TRealProgram&;
    using D = const QString&;
    static const std::vector<TProgramCase> cases = {
        {"mousepad: the word at the caret", [](D dir) { return mousepadWith(dir, kTwoLines); },
         [](P p) { p.keys(QStringList{"ctrl+Home"} + QStringList(16, "Right")); }, "kitap"},
        {"mousepad: the word just before the caret",
         [](D dir) { return mousepadWith(dir, kTwoLines); },
         [](P p) {
             p.keys({"ctrl+Home", "Down", "End"});
         },
         "kalem"},
        {"mousepad: a selection", [](D dir) { return mousepadWith(dir, "kelebek kedi\n"); },
         [](P p) {
             p.keys({"ctrl+Home", "shift+Right", "shift+Right", "shift+Right"});
         },
         "kel"},
        // A read of the whole text took longer than a call may and passed for a dead bus.
        {"GTK text view: five megabytes, the word at the caret",
         [](D) {
             return std::make_unique<TRealProgram>(
                 "/usr/bin/python3",
                 QStringList{ZELTO_SOURCE_DIR "/tests/desktop/gtk_target.py", "textview",
                             "kelime kitap ", QString::number(5 * (1 << 20) / 13)},
                 "^target$");
         },
         [](P) {}, "kelime"},
        {"xfce4-terminal: the word before the caret at the prompt",
         [](D) { return startXfce4Terminal("Merhaba"); }, [](P p) { p.type("kedi"); }, "kedi"},
        {"xfce4-terminal: a double-clicked word", [](D) { return startXfce4Terminal("kelebek"); },
         [](P p) { p.doubleClick(kXfceSecondCharacter); }, "kelebek"},
        {"xterm: a selected word through the X selection", [](D) { return startXterm("kelime"); },
         [](P p) { p.doubleClick(kXtermSecondCharacter); }, "kelime"},
        {"xterm: nothing selected",
         [](D) { return startXterm("kelime"); },
         [](P) {},
         {},
         ForeignTextMessage::NoForeignSource},
    };
    return cases;
}

// The main window after a lookup of the entry with this headword, as the dictionary has it.
QJsonObject lookedUp(const QString& headword) {
    QString meaning;
    for (const QString& line : Fixture::SmallTsv())
        if (line.section('\t', 0, 0) == headword) meaning = line.section('\t', 1);
    return {{"active", true},       {"focus", "search box"}, {"box", headword},
            {"selected", headword}, {"headword", headword},  {"meaning", meaning}};
}

}  // namespace

class TestLookupProgramsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void looksUpWhatTheUserMeans_data();
    void looksUpWhatTheUserMeans();
    void neverTakesAnotherProgramsSelection();

private:
    QString startZeltoOnTheLastEntry();
    void expectFailureBox(const QString& message);

    QTemporaryDir programDir_;
    E2E::TClickPoints points_;
    TZeltoProcess zelto_;
};

void TestLookupProgramsEndToEnd::initTestCase() {
    E2E::startAccessibilityBus();
    TZeltoProcess::installProgram(programDir_.path());
    Fixture::MakeDictionary(programDir_.path(), Fixture::SmallTsv());
    points_ = E2E::clickPoints(programDir_.path());
}

void TestLookupProgramsEndToEnd::cleanup() { zelto_.kill(); }

// On "zaman", chosen with "Son", so that a lookup that finds nothing shows.
QString TestLookupProgramsEndToEnd::startZeltoOnTheLastEntry() {
    zelto_.start(programDir_.path());
    const QString window = zelto_.waitForWindow(false);
    for (int i = 0; i < 100 && E2E::activeWindow() != window; ++i) QTest::qWait(50);
    zelto_.clickAt(window, points_.last);
    if (zelto_.waitForState({{"headword", "zaman"}})["headword"] != "zaman") return {};
    return window;
}

void TestLookupProgramsEndToEnd::expectFailureBox(const QString& message) {
    const QString box = zelto_.waitForWindow(true);
    QVERIFY2(!box.isEmpty(), QJsonDocument(zelto_.state()).toJson().constData());
    QCOMPARE(zelto_.dialogText(box).split('\n'), QStringList({"Zelto", message + '.', "OK"}));
    E2E::run("xdotool", {"windowactivate", "--sync", box});
    E2E::run("xdotool", {"key", "Return"});
    QTRY_VERIFY(!zelto_.windows().contains(box));
}

void TestLookupProgramsEndToEnd::looksUpWhatTheUserMeans_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(programCases().size()); ++i)
        QTest::newRow(programCases()[i].name) << i;
}

void TestLookupProgramsEndToEnd::looksUpWhatTheUserMeans() {
    QFETCH(int, index);
    const TProgramCase& c = programCases()[index];
    QVERIFY(!startZeltoOnTheLastEntry().isEmpty());
    QTemporaryDir files;
    const TRealProgramPtr program = c.start(files.path());
    QVERIFY(program->ready());
    c.act(*program);

    E2E::pressLookupKey();
    if (!c.message.isEmpty()) return expectFailureBox(c.message);
    const QJsonObject expected = lookedUp(c.box);
    QCOMPARE(zelto_.waitForState(expected), expected);
    zelto_.expectNoDialogFor(300);
}

// A word another program put into the X selection is not the active program's.
void TestLookupProgramsEndToEnd::neverTakesAnotherProgramsSelection() {
    QVERIFY(!startZeltoOnTheLastEntry().isEmpty());
    QProcess other;
    other.start("xclip", {"-quiet", "-selection", "primary"});
    QVERIFY(other.waitForStarted());
    other.write("kitap");
    other.closeWriteChannel();
    QTRY_COMPARE(E2E::run("xclip", {"-o", "-selection", "primary"}), "kitap");
    const TRealProgramPtr program = startXterm("kelime");
    QVERIFY(program->ready());

    E2E::pressLookupKey();
    expectFailureBox(ForeignTextMessage::NoForeignSource);
    QCOMPARE(zelto_.state()["headword"], "zaman");
    other.kill();
    other.waitForFinished();
}

QTEST_MAIN(TestLookupProgramsEndToEnd)
#include "test_lookup_programs_e2e.moc"
