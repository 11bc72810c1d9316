/*
 * Runs small command-line tools and turns what they print into windows, texts and states. run() is
 * the step the X and accessibility helpers go through, and windows are passed about as the decimal
 * ids xdotool prints. TZeltoProcess adds the process id: start() must come first, since windows(),
 * dialogText() and state() look for that id. waitForWindow(), dialogText() and copiedEntry() poll
 * and give an empty string when time runs out, which the caller has to check. clickPoints()
 * instead measures a window built in this process.
 */
#include "tests/ui/zeltoprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QToolBar>

#include "ui/UntMain.h"
#include "ui/grid.h"
#include "ui/searchbox.h"

namespace E2E {

// A program that cannot be started gives the same empty string as one that prints nothing, and one
// still running after 10 s gives what it has printed so far, then is killed with the QProcess.
// Error output is left out.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString xprop(const QString& window, const QString& property) {
    return run("xprop", {"-id", window, property});
}

bool isDialog(const QString& window) {
    return xprop(window, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DIALOG");
}

TClickPoints clickPoints(const QString& dictionaryDir) {
    TFrmZelto window({dictionaryDir});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qFatal("the window did not show");
    const auto centre = [&window](QAction* button) {
        QWidget* item = window.NavigationBar->widgetForAction(button);
        return item->mapTo(&window, item->rect().center());
    };
    // visualRect() answers in the coordinates of the list's viewport, so the row is mapped from
    // the viewport below and not from the list. The dictionary needs at least one entry for this
    // row to exist.
    const QRect row = window.cxGrid1->visualRect(window.cxGrid1->model()->index(0, 0));
    return {centre(window.BtnFirst),
            centre(window.BtnLast),
            centre(window.BtnRefresh),
            centre(window.BtnAbout),
            window.cxGrid1->viewport()->mapTo(&window, row.center()),
            window.EdtSearch->mapTo(&window, window.EdtSearch->rect().center())};
}

void startAccessibilityBus() {
    run("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                  "--method", "org.a11y.Bus.GetAddress"});
}

QString activeWindow() { return run("xdotool", {"getactivewindow"}); }

// From "window id # 0x1c00007, 0x1e00003" this takes the part after the hash and turns 0x1c00007
// into "29360135", the decimal form xdotool prints, so the ids can be compared.
QStringList clientList() {
    QStringList windows;
    for (const QString& id :
         run("xprop", {"-root", "_NET_CLIENT_LIST"}).section('#', 1).split(',', Qt::SkipEmptyParts))
        windows << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return windows;
}

QString wmState(const QString& window) {
    return xprop(window, "WM_STATE").section("window state: ", 1).section('\n', 0, 0).trimmed();
}

void pressLookupKey() { run("xdotool", {"key", "alt+shift+F9"}); }

}  // namespace E2E

using E2E::run;

TForeignTarget::TForeignTarget(const QString& kind, const QString& text) {
    if (kind == "qt") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        process_.setProcessEnvironment(env);
        process_.start(ZELTO_BIN_DIR "/qt_target", {text});
    } else {
        process_.start("/usr/bin/python3",
                       {ZELTO_SOURCE_DIR "/tests/desktop/gtk_target.py", kind, text});
    }
    // Waits up to 20 s for one whole line. Only "ready" sets ready_; a timeout or any other line
    // leaves it false for the caller to test.
    QElapsedTimer waited;
    waited.start();
    while (!process_.canReadLine() && waited.elapsed() < 20000) process_.waitForReadyRead(100);
    ready_ = process_.readLine().trimmed() == "ready";
}

TForeignTarget::~TForeignTarget() {
    process_.kill();
    process_.waitForFinished();
}

QString TZeltoProcess::installProgram(const QString& dir) {
    const QString program = QDir(dir).filePath("zelto");
    QFile::copy(ZELTO_BIN_DIR "/zelto", program);
    return program;
}

void TZeltoProcess::start(const QString& programDir, const QProcessEnvironment& environment,
                          const QStringList& arguments) {
    static QTemporaryDir elsewhere;
    QProcessEnvironment env =
        environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment;
    if (!env.contains("XDG_CONFIG_HOME")) env.insert("XDG_CONFIG_HOME", configHome_.path());
    // No dictionary of the user's running the tests comes before the one beside the program.
    if (!env.contains("XDG_DATA_HOME")) env.insert("XDG_DATA_HOME", dataHome_.path());
    // Puts Qt's accessibility tree on the bus with no screen reader running; dialogText() and
    // state() depend on it.
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setWorkingDirectory(elsewhere.path());
    process_.start(QDir(programDir).filePath("zelto"), arguments);
    QVERIFY(process_.waitForStarted());
}

bool TZeltoProcess::endsWithSuccess() {
    return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
}

void TZeltoProcess::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

QStringList TZeltoProcess::windows() const {
    // Only the exact title "Zelto" matches, so a dialog with a title of its own is not listed.
    QStringList managed;
    // The tray icon's window shows too, embedded in the tray, never managed.
    for (const QString& window : run("xdotool", {"search", "--onlyvisible", "--pid",
                                                 QString::number(pid()), "--name", "^Zelto$"})
                                     .split('\n', Qt::SkipEmptyParts))
        if (!E2E::wmState(window).isEmpty()) managed << window;
    return managed;
}

QString TZeltoProcess::waitForWindow(bool dialog) {
    for (int i = 0; i < 200; ++i) {
        for (const QString& window : windows())
            if (E2E::isDialog(window) == dialog) return window;
        QTest::qWait(50);
    }
    return {};
}

void TZeltoProcess::expectNoDialogFor(int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 100) {
        for (const QString& window : windows()) QVERIFY2(!E2E::isDialog(window), "unexpected box");
        QTest::qWait(100);
    }
}

QString TZeltoProcess::dialogText(const QString& dialog) {
    // Activating the box also gives it the keyboard, so the Return that tests send afterwards
    // closes it.
    run("xdotool", {"windowactivate", "--sync", dialog});
    for (int i = 0; i < 100; ++i) {
        const QString text =
            run("/usr/bin/python3", {ZELTO_TEST_DIR "/dialog_text.py", QString::number(pid())});
        if (!text.isEmpty()) return text;
        QTest::qWait(50);
    }
    return {};
}

void TZeltoProcess::clickAt(const QString& window, QPoint point, int button) {
    run("xdotool", {"mousemove", "--window", window, QString::number(point.x()),
                    QString::number(point.y()), "click", QString::number(button)});
}

QString TZeltoProcess::copiedEntry(const QString& window, const E2E::TClickPoints& points) {
    // Empties the clipboard first, or an entry copied earlier would be taken for the new one.
    run("xclip", {"-selection", "clipboard", "-i", "/dev/null"});
    clickAt(window, points.firstRow, 3);
    QTest::qWait(300);
    // Down and Return pick the first item of the menu the right click opened.
    run("xdotool", {"key", "Down", "Return"});
    for (int i = 0; i < 100; ++i) {
        const QString text = run("xclip", {"-selection", "clipboard", "-o"});
        if (!text.isEmpty()) return text;
        QTest::qWait(50);
    }
    return {};
}

QJsonObject TZeltoProcess::state() const {
    return QJsonDocument::fromJson(
               run("/usr/bin/python3", {ZELTO_TEST_DIR "/zelto_state.py", QString::number(pid())})
                   .toUtf8())
        .object();
}

// Fields not named in expected are ignored, and a missing one counts as different. The time is
// checked after a reading, so at least one is made, and the caller compares the returned state
// itself.
QJsonObject TZeltoProcess::waitForState(const QJsonObject& expected, int milliseconds) const {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QJsonObject now = state();
        bool holds = true;
        for (auto field = expected.begin(); field != expected.end(); ++field)
            holds = holds && now.value(field.key()) == field.value();
        if (holds || waited.elapsed() > milliseconds) return now;
        QTest::qWait(50);
    }
}
