// build/bin/zelto as a user starts it: a copy of the executable in a folder of its own,
// started from another working directory, on a real display with openbox. Message boxes
// are found through X (xdotool, xprop) and read over the accessibility bus; entries are
// read back through "Kopyala" and the clipboard. Nothing inside Zelto helps the test.
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "tests/ui/fixture.h"
#include "tests/ui/zeltoprocess.h"
#include "ui/UntMain.h"

using E2E::run;
using E2E::xprop;

// Each test fills a temporary program folder, starts zelto_ on it and judges the outcome by the
// windows that appear, the texts of the boxes, the state read from outside or the entry that comes
// back through the clipboard. initTestCase() must run first: it writes the small dictionary that
// tests copy and works out the click points they share. zelto_ is one process object used again
// for each start, so a run has to be over before the next; cleanup() sees to that between tests
// and data rows.
class TestZeltoEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void findsDictionaryBesideItFromAnotherDirectory();
    void missingDictionaryThenErrorReportThenRefresh();
    void theDataFoldersComeBeforeTheProgramFolder();
    void clickIntoTheSearchBoxSelectsItsText();
    void customizeFromTheToolbarMenu();
    void damagedDictionaryGivesTheMessage_data();
    void damagedDictionaryGivesTheMessage();
    void databasePasswordFromSettings_data();
    void databasePasswordFromSettings();

private:
    void start(const QString& programDir, const QProcessEnvironment& environment = {}) {
        zelto_.start(programDir, environment);
    }
    QStringList windows() const { return zelto_.windows(); }
    QString waitForWindow(bool dialog) { return zelto_.waitForWindow(dialog); }
    void expectNoDialogFor(int milliseconds) { zelto_.expectNoDialogFor(milliseconds); }
    QString dialogText(const QString& dialog) { return zelto_.dialogText(dialog); }
    void clickAt(const QString& window, QPoint point, int button = 1) {
        zelto_.clickAt(window, point, button);
    }
    QString copiedEntry(const QString& window) { return zelto_.copiedEntry(window, points_); }
    QString installProgram(const QString& dir) { return TZeltoProcess::installProgram(dir); }

    QTemporaryDir fixtureDir_;
    E2E::TClickPoints points_;
    TZeltoProcess zelto_;
};

void TestZeltoEndToEnd::initTestCase() {
    E2E::startAccessibilityBus();
    Fixture::MakeDictionary(fixtureDir_.path(), Fixture::SmallTsv());
    // The dictionary has to be written before this: the points include the centre of the list's
    // first row, which exists only when there is an entry.
    points_ = E2E::clickPoints(fixtureDir_.path());
}

// Runs after a failed test too, when a QVERIFY has returned early and left the program running.
void TestZeltoEndToEnd::cleanup() { zelto_.kill(); }

void TestZeltoEndToEnd::findsDictionaryBesideItFromAnotherDirectory() {
    QTemporaryDir programDir;
    installProgram(programDir.path());
    QFile::copy(fixtureDir_.filePath("Zelto.Mdb"), programDir.filePath("Zelto.Mdb"));
    start(programDir.path());
    const QString window = waitForWindow(false);
    QVERIFY(!window.isEmpty());
    expectNoDialogFor(1000);
    QCOMPARE(copiedEntry(window), "abdest\nnamaz öncesi yıkanma");

    QVERIFY(run("xdotool", {"getwindowgeometry", window}).contains("Geometry: 544x320"));
    // Centred on the work area, frame included: left, right, top, bottom frame widths.
    const auto numbers = [](const QString& text) {
        // Takes what follows the equals sign, so "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5"
        // gives 1, 1, 20, 5. A reply without that sign, as for a property not set yet, gives a
        // single zero, which the size checks below tell from a real answer.
        QList<int> found;
        for (const QString& part : text.section('=', 1).split(',')) found << part.trimmed().toInt();
        return found;
    };
    QList<int> frame, area = numbers(run("xprop", {"-root", "_NET_WORKAREA"}));
    // The window manager sets the extents after it has taken over the window, so they are read
    // again until four are there; the assignment inside the macro keeps the last reading in frame.
    QTRY_COMPARE((frame = numbers(xprop(window, "_NET_FRAME_EXTENTS"))).size(), 4);
    QVERIFY(area.size() >= 4);
    const auto client = [&window](const QString& field) {
        return run("xwininfo", {"-id", window}).section(field + ":", 1).section('\n', 0, 0).toInt();
    };
    // Compares twice the centres to stay in whole numbers, so the allowed 2 is one pixel. On a
    // work area 1280 wide from 0, with side frames of 1, the outer width is 546 and an outer x of
    // 367 gives 2 * 367 + 546 = 1280, the same as 2 * 0 + 1280.
    const auto centred = [&] {
        const int x = client("Absolute upper-left X") - frame[0];
        const int y = client("Absolute upper-left Y") - frame[2];
        const int width = 544 + frame[0] + frame[1], height = 320 + frame[2] + frame[3];
        return qAbs(2 * x + width - (2 * area[0] + area[2])) <= 2 &&
               qAbs(2 * y + height - (2 * area[1] + area[3])) <= 2;
    };
    QTRY_VERIFY2(centred(), qPrintable(run("xwininfo", {"-id", window})));
    // No maximize button, and a title bar double-click does not maximize either.
    const QStringList motif = xprop(window, "_MOTIF_WM_HINTS").section('=', 1).split(',');
    // The third of the five hints holds the decorations, and 0x40 is its maximize bit: 0x3a & 0x40
    // is 0, while 0x7a would leave 0x40.
    QCOMPARE(motif.size(), 5);
    QCOMPARE(motif[2].trimmed().toUInt(nullptr, 16) & 0x40, 0u);
    const QString geometry = run("xdotool", {"getwindowgeometry", window});
    const QString position = geometry.section("Position: ", 1).section(' ', 0, 0);
    const int x = position.section(',', 0, 0).toInt(), y = position.section(',', 1).toInt();
    // y - 8 lies above the client area, on the title bar, and the 80 ms between the two clicks
    // keeps them close enough to count as a double-click.
    run("xdotool", {"mousemove", QString::number(x + 200), QString::number(y - 8), "click",
                    "--repeat", "2", "--delay", "80", "1"});
    QTest::qWait(800);
    QVERIFY(!xprop(window, "_NET_WM_STATE").contains("MAXIMIZED"));
    QVERIFY(run("xdotool", {"getwindowgeometry", window}).contains("Geometry: 544x320"));
}

// Follows one run from a start without a dictionary to a working list: the box, the errors of a
// closed table, a refresh that fails and one that succeeds, with no restart between.
void TestZeltoEndToEnd::missingDictionaryThenErrorReportThenRefresh() {
    QTemporaryDir programDir;
    installProgram(programDir.path());
    start(programDir.path());

    const QString box = waitForWindow(true);
    QVERIFY(!box.isEmpty());
    QCOMPARE(windows().size(), 1);  // the box comes before the window is shown
    QVERIFY(dialogText(box).contains(TFrmZelto::kDictionaryMissing));
    run("xdotool", {"key", "Return"});
    const QString window = waitForWindow(false);
    QVERIFY(!window.isEmpty());
    expectNoDialogFor(1000);

    // All buttons enabled, each raising the closed-table error through the error report.
    for (const QPoint button : {points_.first, points_.last}) {
        clickAt(window, button);
        const QString error = waitForWindow(true);
        QVERIFY(!error.isEmpty());
        // Splitting into lines makes the message match a whole line of the box, where contains()
        // on the text would accept a part of one.
        QVERIFY(dialogText(error).split('\n').contains(
            "dbdata: Cannot perform this operation on a closed dataset."));
        run("xdotool", {"key", "Return"});
        // The old box must be gone first, or the next waitForWindow(true) could return it as the
        // new one.
        QTRY_VERIFY(!windows().contains(error));
    }

    // So does every key released in the search box.
    clickAt(window, points_.searchBox);
    run("xdotool", {"type", "k"});
    const QString searchError = waitForWindow(true);
    QVERIFY(!searchError.isEmpty());
    QVERIFY(dialogText(searchError)
                .split('\n')
                .contains("dbdata: Cannot perform this operation on a closed dataset."));
    run("xdotool", {"key", "Return"});
    QTRY_VERIFY(!windows().contains(searchError));

    // "Güncelle" while still missing: the message again.
    clickAt(window, points_.refresh);
    const QString again = waitForWindow(true);
    QVERIFY(!again.isEmpty());
    QVERIFY(dialogText(again).contains(TFrmZelto::kDictionaryMissing));
    run("xdotool", {"key", "Return"});
    QTRY_VERIFY(!windows().contains(again));

    // Put in place, "Güncelle" opens it.
    QFile::copy(fixtureDir_.filePath("Zelto.Mdb"), programDir.filePath("Zelto.Mdb"));
    clickAt(window, points_.refresh);
    expectNoDialogFor(1000);
    QCOMPARE(copiedEntry(window), "abdest\nnamaz öncesi yıkanma");
    QCOMPARE(zelto_.process().state(), QProcess::Running);
}

void TestZeltoEndToEnd::theDataFoldersComeBeforeTheProgramFolder() {
    QTemporaryDir programDir, dataHome, dataDirs;
    installProgram(programDir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome.path());
    // Two system folders, the first of which does not exist: it is still expected in the list the
    // box gives.
    env.insert("XDG_DATA_DIRS", dataDirs.path() + "/missing:" + dataDirs.path());
    const QString userFolder = dataHome.filePath("Zelto");
    const QString systemFolder = dataDirs.filePath("Zelto");

    // None anywhere: the box's second line names the folders, in the order they are tried.
    start(programDir.path(), env);
    const QString box = waitForWindow(true);
    QVERIFY(!box.isEmpty());
    const QStringList lines = dialogText(box).split('\n');
    QVERIFY(lines.contains(TFrmZelto::kDictionaryMissing));
    QVERIFY(lines.contains(
        TFrmZelto::kFoldersTried +
        QStringList{userFolder, dataDirs.filePath("missing/Zelto"), systemFolder, programDir.path()}
            .join(", ")));
    zelto_.kill();

    // One in each folder: the user's opens, then, without it, the system's.
    QFile::copy(fixtureDir_.filePath("Zelto.Mdb"), programDir.filePath("Zelto.Mdb"));
    QVERIFY(QDir().mkpath(systemFolder) && QDir().mkpath(userFolder));
    // The single headword of each dictionary tells its folder, and neither is the "abdest" that
    // the copy beside the program starts with. The tab in the fixture row comes back as a line
    // break in the copied entry.
    Fixture::MakeDictionary(systemFolder, {"sistem\tthe system's"});
    Fixture::MakeDictionary(userFolder, {"kendi\tthe user's own"});
    for (const auto& [folder, entry] : {std::pair(userFolder, "kendi\nthe user's own"),
                                        std::pair(systemFolder, "sistem\nthe system's")}) {
        start(programDir.path(), env);
        const QString window = waitForWindow(false);
        QVERIFY(!window.isEmpty());
        expectNoDialogFor(500);
        QCOMPARE(copiedEntry(window), QString(entry));
        zelto_.kill();
        // Removed only after the program has ended; without the user's folder the next start falls
        // through to the system's.
        QVERIFY(QDir(folder).removeRecursively());
    }
}

void TestZeltoEndToEnd::clickIntoTheSearchBoxSelectsItsText() {
    QTemporaryDir programDir;
    installProgram(programDir.path());
    QFile::copy(fixtureDir_.filePath("Zelto.Mdb"), programDir.filePath("Zelto.Mdb"));
    start(programDir.path());
    const QString window = waitForWindow(false);
    QVERIFY(!window.isEmpty());
    QCOMPARE(zelto_.waitForState({{"focus", "search box"}})["focus"], "search box");
    run("xdotool", {"type", "--delay", "50", "kel"});
    run("xdotool", {"key", "Return"});
    // Enter keeps the text and closes the editor; the focus goes to the page control.
    const QJsonObject kept{{"headword", "kel"}, {"box", "kel"}, {"focus", "layered pane"}};
    QJsonObject now = zelto_.waitForState(kept);
    for (const QString& field : kept.keys()) QCOMPARE(now[field], kept[field]);

    clickAt(window, points_.searchBox);
    const QJsonObject opened{{"focus", "search box"}, {"box", "kel"}, {"selected", "kel"}};
    now = zelto_.waitForState(opened);
    for (const QString& field : opened.keys()) QCOMPARE(now[field], opened[field]);
    // Typing replaces the selected "kel". Were nothing selected, the two letters would join the
    // old text and the box could not read "ka".
    run("xdotool", {"type", "--delay", "50", "ka"});
    const QJsonObject replaced{{"box", "ka"}, {"headword", "kalem"}};
    now = zelto_.waitForState(replaced);
    for (const QString& field : replaced.keys()) QCOMPARE(now[field], replaced[field]);
}

void TestZeltoEndToEnd::customizeFromTheToolbarMenu() {
    QTemporaryDir programDir;
    installProgram(programDir.path());
    QFile::copy(fixtureDir_.filePath("Zelto.Mdb"), programDir.filePath("Zelto.Mdb"));
    start(programDir.path());
    const QString window = waitForWindow(false);
    QVERIFY(!window.isEmpty());
    // The arrow and Return keys below go to whatever window is active, so this one has to be
    // active first.
    QTRY_COMPARE(E2E::activeWindow(), window);
    // --all makes the conditions add up: visible, of this process and with this title. windows()
    // would not do here, as it finds only the title "Zelto".
    const auto customize = [this] {
        return run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                               QString::number(zelto_.pid()), "--name", "Customize"});
    };
    // Each attempt opens the button's context menu, picks its first item and waits about 2 s (40
    // times 50 ms) for the dialog. A menu that is not up after 300 ms misses the keys, hence the
    // further attempts; the loop condition stops them once the dialog is there.
    for (int attempt = 0; attempt < 3 && customize().isEmpty(); ++attempt) {
        clickAt(window, points_.refresh, 3);
        QTest::qWait(300);
        run("xdotool", {"key", "Down", "Return"});
        for (int i = 0; i < 40 && customize().isEmpty(); ++i) QTest::qWait(50);
    }
    const QString dialog = customize();
    QVERIFY(!dialog.isEmpty());
    // The window manager shows the title as it is, without the program's name added.
    QCOMPARE(run("xdotool", {"getwindowname", dialog}), "Customize");
    QVERIFY(xprop(dialog, "_NET_WM_NAME").endsWith("= \"Customize\""));
}

void TestZeltoEndToEnd::damagedDictionaryGivesTheMessage_data() {
    QTest::addColumn<QByteArray>("content");
    QFile good(fixtureDir_.filePath("Zelto.Mdb"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray file = good.readAll();
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not a database") << QByteArray(8192, 'x');
    // Cut 904 bytes past the first 4096, so the file begins well and then stops short.
    QTest::newRow("truncated") << file.left(5000);
    QByteArray scrambled = file;
    // The first 4096 bytes stay as they are; after them every seventh byte gets the low byte of i
    // * 31, 0 at 4096 and 217 at 4103. Each run makes the same bytes, so a failure can be
    // repeated.
    for (qsizetype i = 4096; i < scrambled.size(); i += 7) scrambled[i] = char(i * 31);
    QTest::newRow("pages scrambled") << scrambled;
    // Rows whose structure disagrees with the table definition, which once showed blank or
    // garbled entries.
    for (const char* name : {"last-row-offset-zero", "table-variable-count-0"}) {
        QFile damaged(QStringLiteral(ZELTO_SOURCE_DIR "/tests/data/damaged/%1.mdb").arg(name));
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        QTest::newRow(name) << damaged.readAll();
    }
}

// Every kind of damage is expected to look like a missing dictionary to the user: the same box,
// then the main window with the program still running.
void TestZeltoEndToEnd::damagedDictionaryGivesTheMessage() {
    QFETCH(QByteArray, content);
    QTemporaryDir programDir;
    installProgram(programDir.path());
    QFile damaged(programDir.filePath("Zelto.Mdb"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(content);
    damaged.close();
    start(programDir.path());
    const QString box = waitForWindow(true);
    QVERIFY(!box.isEmpty());
    QVERIFY(dialogText(box).contains(TFrmZelto::kDictionaryMissing));
    run("xdotool", {"key", "Return"});
    QVERIFY(!waitForWindow(false).isEmpty());
    expectNoDialogFor(500);
    QCOMPARE(zelto_.process().state(), QProcess::Running);
    QFile after(damaged.fileName());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);  // never written
}

void TestZeltoEndToEnd::databasePasswordFromSettings_data() {
    QTest::addColumn<QString>("userSetting");
    QTest::addColumn<QString>("systemSetting");
    QTest::addColumn<bool>("opens");
    QTest::newRow("user setting") << "sifreli"
                                  << "" << true;
    QTest::newRow("system-wide fallback") << ""
                                          << "sifreli" << true;
    // The system-wide value is a wrong password here, so the dictionary opens only if the user's
    // value is used first.
    QTest::newRow("user setting wins") << "sifreli"
                                       << "yanlis" << true;
    QTest::newRow("wrong password") << "yanlisx"
                                    << "" << false;
    QTest::newRow("no setting") << ""
                                << "" << false;
}

// The password is never typed in: it comes only from the two configuration folders, which the test
// fills before the start. A refused password gives the same box as a missing dictionary.
void TestZeltoEndToEnd::databasePasswordFromSettings() {
    QFETCH(QString, userSetting);
    QFETCH(QString, systemSetting);
    QFETCH(bool, opens);
    QTemporaryDir programDir, userConfig, systemConfig;
    installProgram(programDir.path());
    Fixture::MakeDictionary(programDir.path(), Fixture::SmallTsv(), "sifreli");
    const auto writeSetting = [](const QString& configDir, const QString& password) {
        if (password.isEmpty()) return;
        QDir(configDir).mkpath("Zelto");
        QFile conf(QDir(configDir).filePath("Zelto/Zelto.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write("[General]\nDatabasePassword=" + password.toUtf8() + "\n");
    };
    writeSetting(userConfig.path(), userSetting);
    writeSetting(systemConfig.path(), systemSetting);
    // A checksum line per file below the user's folder: a file added, removed or changed alters
    // the text. sort fixes the order find gives, and -r keeps md5sum from running when there is no
    // file, which leaves the text empty.
    const auto snapshot = [&] {
        return run("sh", {"-c", "cd " + userConfig.path() +
                                    " && find . -type f | sort | "
                                    "xargs -r md5sum"});
    };
    const QString before = snapshot();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", userConfig.path());
    env.insert("XDG_CONFIG_DIRS", systemConfig.path());
    start(programDir.path(), env);
    if (opens) {
        const QString window = waitForWindow(false);
        QVERIFY(!window.isEmpty());
        expectNoDialogFor(500);
        QCOMPARE(copiedEntry(window), "abdest\nnamaz öncesi yıkanma");
    } else {
        const QString box = waitForWindow(true);
        QVERIFY(!box.isEmpty());
        QVERIFY(dialogText(box).contains(TFrmZelto::kDictionaryMissing));
        run("xdotool", {"key", "Return"});
        QVERIFY(!waitForWindow(false).isEmpty());
    }
    // The process is ended first so that anything written up to its end is in the second snapshot.
    zelto_.process().terminate();
    zelto_.process().waitForFinished();
    QCOMPARE(snapshot(), before);  // Zelto never writes its settings
}

QTEST_MAIN(TestZeltoEndToEnd)
#include "test_zelto_e2e.moc"
