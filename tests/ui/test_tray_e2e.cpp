// Tray residency end to end: build/bin/zelto on a private display with openbox and an
// XEmbed tray (trayer), driven with xdotool and wmctrl; what it shows is read from the X
// server (mapped windows, WM_STATE, the window manager's _NET_CLIENT_LIST, the active window)
// and over the accessibility bus.
#include <signal.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "tests/desktop/otherclient.h"  // after Qt: Xlib's macros would break Qt's headers
#include "tests/ui/fixture.h"
#include "tests/ui/zeltoprocess.h"

using E2E::run;

namespace {

// The tray menu's entries as the keyboard reaches them from a freshly opened menu.
const QStringList kGoster{"Down", "Return"};
const QStringList kGizle{"Down", "Down", "Return"};
const QStringList kCikis{"Down", "Down", "Down", "Return"};

bool trayRuns() { return !run("xdotool", {"search", "--class", "trayer"}).isEmpty(); }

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
    void terminationSignalsEndCleanly_data();
    void terminationSignalsEndCleanly();
    void withoutATrayTheWindowMinimizesNormally();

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

void TestTrayEndToEnd::expectEndedCleanly() {
    QVERIFY(zelto_.process().waitForFinished(5000));
    QCOMPARE(zelto_.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(zelto_.process().exitCode(), 0);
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

void TestTrayEndToEnd::terminationSignalsEndCleanly_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestTrayEndToEnd::terminationSignalsEndCleanly() {
    QFETCH(int, signal);
    startZelto();
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    ::kill(pid_t(zelto_.pid()), signal);
    expectEndedCleanly();
}

void TestTrayEndToEnd::withoutATrayTheWindowMinimizesNormally() {
    if (trayRuns()) QSKIP("needs a display without a tray (test_tray_e2e_NoTray)");
    startZelto();
    run("wmctrl", {"-i", "-c", window_});
    // Minimized with its taskbar entry: the only way back.
    QTRY_COMPARE(E2E::wmState(window_), "Iconic");
    QVERIFY(E2E::clientList().contains(window_));
    QCOMPARE(zelto_.process().state(), QProcess::Running);
    run("xdotool", {"windowactivate", "--sync", window_});
    expectShownInFront();

    // Once a tray appears, closing hides into it again.
    QProcess tray;
    tray.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request",
                          "--height", "24"});
    QTRY_VERIFY_WITH_TIMEOUT(!trayIcon().isEmpty(), 10000);
    run("wmctrl", {"-i", "-c", window_});
    expectInTray();
    tray.kill();
    tray.waitForFinished();
}

QTEST_MAIN(TestTrayEndToEnd)
#include "test_tray_e2e.moc"
