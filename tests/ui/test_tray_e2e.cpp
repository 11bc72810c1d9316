// Tray residency end to end: build/bin/zelto on a private display with openbox and an
// XEmbed tray (trayer), driven with xdotool and wmctrl; what it shows is read from the X
// server (mapped windows, WM_STATE, the window manager's _NET_CLIENT_LIST, the active window)
// and over the accessibility bus.
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "tests/desktop/otherclient.h"  // after Qt: Xlib's macros would break Qt's headers
#include "tests/ui/fixture.h"
#include "tests/ui/zeltoprocess.h"

using E2E::run;

namespace {

// The tray menu's entries as the keyboard reaches them from a freshly opened menu.
const QStringList kGoster{"Down", "Return"};
const QStringList kGizle{"Down", "Down", "Return"};
const QStringList kCikis{"Down", "Down", "Down", "Return"};
const QStringList kAuthorLine{"Down", "Down", "Down", "Down", "Return"};

bool trayRuns() { return !run("xdotool", {"search", "--class", "trayer"}).isEmpty(); }

// The signals that end Zelto on its clean path: a kill, Ctrl+C, the terminal or the session
// closing.
const std::pair<const char*, int> kTerminationSignals[] = {
    {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

void addTerminationSignalRows() {
    QTest::addColumn<int>("signal");
    for (const auto& [name, signal] : kTerminationSignals) QTest::newRow(name) << signal;
}

// Starts the program in dir under strace, each open of `path` taking 2 s, as on a slow disk
// or network share, and sends it the signal once it has begun opening `path`. Its pid; empty
// when it never got there.
QString signalWhileOpening(QProcess& traced, const QString& dir, const QString& path, int signal) {
    QTemporaryDir traceDir;
    const QString trace = traceDir.filePath("trace");
    // LeakSanitizer cannot run under a tracer (the sanitizer build): no leak check here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    traced.setProcessEnvironment(env);
    traced.start("strace", {"-o", trace, "-P", path, "-e", "trace=openat", "-e",
                            "inject=openat:delay_exit=2000000", dir + "/zelto"});
    const auto opening = [&] {
        QFile log(trace);
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(QFile::encodeName(path));
    };
    if (!traced.waitForStarted() || !QTest::qWaitFor(opening, 20000)) return {};
    const QString pid = run("pgrep", {"-P", QString::number(traced.processId())});
    if (!pid.isEmpty()) ::kill(pid_t(pid.toLongLong()), signal);
    return pid;
}

}  // namespace

class TestTrayEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void closeAndMinimizeHideIntoTheTray_data();
    void closeAndMinimizeHideIntoTheTray();
    void doubleClickShowsTheWindow();
    void singleClickChangesNothing();
    void gosterBringsAShownWindowToFront();
    void cikisEndsTheProgram();
    void theAuthorLineDoesNothing();
    void terminationSignalsEndCleanly_data();
    void terminationSignalsEndCleanly();
    void aSignalEndsZeltoWhateverBoxIsUp_data();
    void aSignalEndsZeltoWhateverBoxIsUp();
    void aSignalDuringALongOpenEndsZelto_data();
    void aSignalDuringALongOpenEndsZelto();
    void aSignalBeforeTheApplicationStandsEndsZelto_data();
    void aSignalBeforeTheApplicationStandsEndsZelto();
    void withoutATrayMinimizeKeepsTheTaskbarEntryAndCloseEnds();
    void aTrayThatComesAndGoesIsFollowed();

private:
    // Starts Zelto and waits for its window in front and its icon in the tray.
    void startZelto();
    QStringList unmanagedWindows() const;
    QString trayIcon() const;
    void clickIcon(const QStringList& clicks);
    void chooseFromMenu(const QStringList& keys);
    void expectInTray();
    void expectInFront();
    // In front after a restore, which puts the focus into the search box.
    void expectShownInFront();
    void expectEndedCleanly();
    static void expectEndedCleanly(QProcess& process);

    QTemporaryDir programDir_;
    TZeltoProcess zelto_;
    QString window_;
};

void TestTrayEndToEnd::initTestCase() {
    E2E::startAccessibilityBus();
    TZeltoProcess::installProgram(programDir_.path());
    Fixture::MakeDictionary(programDir_.path(), Fixture::SmallTsv());
}

void TestTrayEndToEnd::cleanup() { zelto_.kill(); }

void TestTrayEndToEnd::startZelto() {
    zelto_.start(programDir_.path());
    window_ = zelto_.waitForWindow(false);
    QVERIFY(!window_.isEmpty());
    QTRY_COMPARE(E2E::activeWindow(), window_);
    if (trayRuns()) QTRY_VERIFY(!trayIcon().isEmpty());
}

// Zelto's shown windows that no window manager manages: the icon's, embedded in the tray,
// first; then the tray menu's while it is open.
QStringList TestTrayEndToEnd::unmanagedWindows() const {
    QStringList found;
    for (const QString& window :
         run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(zelto_.pid())})
             .split('\n', Qt::SkipEmptyParts))
        if (E2E::wmState(window).isEmpty()) found << window;
    return found;
}

QString TestTrayEndToEnd::trayIcon() const {
    const QStringList windows = unmanagedWindows();
    return windows.isEmpty() ? QString() : windows.first();
}

void TestTrayEndToEnd::clickIcon(const QStringList& clicks) {
    const QString icon = trayIcon();
    QVERIFY(!icon.isEmpty());
    run("xdotool", QStringList{"mousemove", "--window", icon, "10", "10", "click"} + clicks);
}

void TestTrayEndToEnd::chooseFromMenu(const QStringList& keys) {
    // A click that comes while the tray is busy may go unseen, as with a real tray.
    for (int attempt = 0; attempt < 3 && unmanagedWindows().size() < 2; ++attempt) {
        clickIcon({"3"});
        for (int i = 0; i < 40 && unmanagedWindows().size() < 2; ++i) QTest::qWait(50);
    }
    QCOMPARE(unmanagedWindows().size(), 2);
    QTest::qWait(100);  // the menu takes the keyboard once shown
    run("xdotool", QStringList{"key", "--delay", "50"} + keys);
}

void TestTrayEndToEnd::expectInTray() {
    QTRY_VERIFY(!E2E::clientList().contains(window_));  // no taskbar entry
    QCOMPARE(E2E::wmState(window_), "");                // withdrawn: not even iconic
    QVERIFY(zelto_.windows().isEmpty());
    QCOMPARE(zelto_.process().state(), QProcess::Running);
    QVERIFY(!trayIcon().isEmpty());
}

void TestTrayEndToEnd::expectInFront() {
    QTRY_COMPARE(E2E::activeWindow(), window_);
    QVERIFY(E2E::clientList().contains(window_));
    QCOMPARE(E2E::wmState(window_), "Normal");
}

void TestTrayEndToEnd::expectShownInFront() {
    expectInFront();
    QCOMPARE(zelto_.waitForState({{"focus", "search box"}})["focus"], "search box");
}

void TestTrayEndToEnd::expectEndedCleanly() { expectEndedCleanly(zelto_.process()); }

void TestTrayEndToEnd::expectEndedCleanly(QProcess& process) {
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    TOtherClient other;  // the key is free again
    QVERIFY(other.grabAllLockVariants());
}

void TestTrayEndToEnd::closeAndMinimizeHideIntoTheTray_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("close from the window manager (title bar, taskbar)")
        << "wmctrl" << QStringList{"-i", "-c", "WINDOW"};
    QTest::newRow("Alt+F4") << "xdotool" << QStringList{"key", "alt+F4"};
    QTest::newRow("minimize from the title bar")
        << "xdotool" << QStringList{"windowminimize", "WINDOW"};
    QTest::newRow("Gizle") << "menu" << kGizle;
}

void TestTrayEndToEnd::closeAndMinimizeHideIntoTheTray() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    startZelto();
    if (program == "menu")
        chooseFromMenu(arguments);
    else
        run(program, arguments.replaceInStrings("WINDOW", window_));
    expectInTray();

    // "Gizle" while hidden changes nothing; "Göster..." brings it back.
    chooseFromMenu(kGizle);
    QTest::qWait(300);
    expectInTray();
    chooseFromMenu(kGoster);
    expectShownInFront();
}

void TestTrayEndToEnd::doubleClickShowsTheWindow() {
    startZelto();
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    clickIcon({"--repeat", "2", "--delay", "80", "1"});
    expectShownInFront();
}

void TestTrayEndToEnd::singleClickChangesNothing() {
    startZelto();
    clickIcon({"1"});
    QTest::qWait(500);
    QCOMPARE(zelto_.windows(), QStringList{window_});
    QCOMPARE(E2E::wmState(window_), "Normal");

    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    clickIcon({"1"});
    QTest::qWait(500);
    expectInTray();
}

void TestTrayEndToEnd::gosterBringsAShownWindowToFront() {
    startZelto();
    TForeignTarget target("entry", "önde");
    QVERIFY(target.ready());
    QVERIFY(E2E::activeWindow() != window_);
    // Not a restore: the focus goes back where it was, as on any return to the window.
    chooseFromMenu(kGoster);
    expectInFront();
    QCOMPARE(zelto_.waitForState({{"focus", "layered pane"}})["focus"], "layered pane");
}

void TestTrayEndToEnd::cikisEndsTheProgram() {
    startZelto();
    TOtherClient other;
    QVERIFY(!other.grab(0));  // Zelto holds the key
    chooseFromMenu(kCikis);
    expectEndedCleanly();
    QVERIFY(run("xdotool", {"search", "--name", "^Zelto$"}).isEmpty());  // the icon too
}

void TestTrayEndToEnd::theAuthorLineDoesNothing() {
    startZelto();
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    // Reached by the keyboard as any entry is (a greyed one would be passed over, and the
    // keys would wrap round to "Göster...").
    chooseFromMenu(kAuthorLine);
    QTest::qWait(500);
    expectInTray();
}

void TestTrayEndToEnd::terminationSignalsEndCleanly_data() { addTerminationSignalRows(); }

void TestTrayEndToEnd::terminationSignalsEndCleanly() {
    QFETCH(int, signal);
    startZelto();
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    ::kill(pid_t(zelto_.pid()), signal);
    expectEndedCleanly();
}

void TestTrayEndToEnd::aSignalEndsZeltoWhateverBoxIsUp_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("box");
    for (const auto& [name, signal] : kTerminationSignals)
        for (const char* box : {"start-up", "error report", "key taken"})
            QTest::addRow("%s, %s box", name, box) << signal << QString(box);
}

void TestTrayEndToEnd::aSignalEndsZeltoWhateverBoxIsUp() {
    QFETCH(int, signal);
    QFETCH(QString, box);
    QTemporaryDir withoutDictionary;
    TZeltoProcess::installProgram(withoutDictionary.path());
    std::optional<TOtherClient> keyHolder;
    if (box == "key taken") {
        keyHolder.emplace();
        QVERIFY(keyHolder->grabAllLockVariants());
        zelto_.start(programDir_.path());
    } else {
        zelto_.start(withoutDictionary.path());
    }
    QString shown = zelto_.waitForWindow(true);
    QVERIFY(!shown.isEmpty());
    if (box == "error report") {
        run("xdotool", {"windowactivate", "--sync", shown});
        run("xdotool", {"key", "Return"});
        window_ = zelto_.waitForWindow(false);
        QVERIFY(!window_.isEmpty());
        QTRY_COMPARE(E2E::activeWindow(), window_);
        run("xdotool", {"type", "k"});  // a search on the closed table: the error report
        shown = zelto_.waitForWindow(true);
        QVERIFY(!shown.isEmpty());
    }
    ::kill(pid_t(zelto_.pid()), signal);
    // Ended from the box: the start-up's goes no further, the main window does not show.
    QElapsedTimer waited;
    waited.start();
    while (zelto_.process().state() != QProcess::NotRunning && waited.elapsed() < 10000) {
        for (const QString& window : zelto_.windows())
            QVERIFY2(box != "start-up" || E2E::isDialog(window), "the window showed after it");
        zelto_.process().waitForFinished(50);
    }
    keyHolder.reset();
    expectEndedCleanly();
}

void TestTrayEndToEnd::aSignalDuringALongOpenEndsZelto_data() { addTerminationSignalRows(); }

void TestTrayEndToEnd::aSignalDuringALongOpenEndsZelto() {
    QFETCH(int, signal);
    QProcess traced;
    const QString pid =
        signalWhileOpening(traced, programDir_.path(), programDir_.path() + "/Zelto.Mdb", signal);
    QVERIFY(!pid.isEmpty());
    // The open goes on to its end; then Zelto ends without showing its window.
    QElapsedTimer waited;
    waited.start();
    while (traced.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
        for (const QString& window : run("xdotool", {"search", "--onlyvisible", "--pid", pid})
                                         .split('\n', Qt::SkipEmptyParts))
            QVERIFY2(E2E::wmState(window).isEmpty(), "a window showed after the signal");
        traced.waitForFinished(50);
    }
    expectEndedCleanly(traced);  // strace ends as the program it ran
}

void TestTrayEndToEnd::aSignalBeforeTheApplicationStandsEndsZelto_data() {
    addTerminationSignalRows();
}

void TestTrayEndToEnd::aSignalBeforeTheApplicationStandsEndsZelto() {
    QFETCH(int, signal);
    // The platform plugin is opened while the application object is being made, before
    // anything of it could take a signal.
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqxcb.so";
    QVERIFY(QFile::exists(plugin));
    QProcess traced;
    const QString pid = signalWhileOpening(traced, programDir_.path(), plugin, signal);
    QVERIFY(!pid.isEmpty());
    QVERIFY(traced.waitForFinished(20000));
    QVERIFY(run("xdotool", {"search", "--pid", pid}).isEmpty());  // no window was ever made
    expectEndedCleanly(traced);
}

void TestTrayEndToEnd::withoutATrayMinimizeKeepsTheTaskbarEntryAndCloseEnds() {
    if (trayRuns()) QSKIP("needs a display without a tray (test_tray_e2e_NoTray)");
    startZelto();
    // Minimized with its taskbar entry: the way back.
    run("xdotool", {"windowminimize", "--sync", window_});
    QTRY_COMPARE(E2E::wmState(window_), "Iconic");
    QVERIFY(E2E::clientList().contains(window_));
    QCOMPARE(zelto_.process().state(), QProcess::Running);
    run("xdotool", {"windowactivate", "--sync", window_});
    expectShownInFront();
    // Nothing could bring a hidden window back: closing ends Zelto.
    run("wmctrl", {"-i", "-c", window_});
    expectEndedCleanly();
}

void TestTrayEndToEnd::aTrayThatComesAndGoesIsFollowed() {
    if (trayRuns()) QSKIP("needs a display without a tray (test_tray_e2e_NoTray)");
    startZelto();
    QProcess tray;
    tray.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                          "--height", "24"});
    QTRY_VERIFY_WITH_TIMEOUT(!trayIcon().isEmpty(), 10000);
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    // The tray goes while the window is in it: back on the taskbar, still minimized.
    tray.kill();
    tray.waitForFinished();
    QTRY_COMPARE(E2E::wmState(window_), "Iconic");
    QVERIFY(E2E::clientList().contains(window_));
    // Clicked as a user clicks it, a moment after the entry shows: an activation within the
    // same few milliseconds as the window's own mapping can find Qt not yet taking the focus.
    QTest::qWait(300);
    run("xdotool", {"windowactivate", "--sync", window_});
    expectShownInFront();
    run("wmctrl", {"-i", "-c", window_});
    expectEndedCleanly();
}

QTEST_MAIN(TestTrayEndToEnd)
#include "test_tray_e2e.moc"
