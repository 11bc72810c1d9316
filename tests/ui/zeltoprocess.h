#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Driving build/bin/zelto from outside, as a user does: through X (xdotool, xprop) and the
// accessibility bus, never through anything inside Zelto.
namespace E2E {

// Runs a program to its end (10 s at most) and gives its trimmed output.
QString run(const QString& program, const QStringList& arguments);
QString xprop(const QString& window, const QString& property);
bool isDialog(const QString& window);

// Where a user clicks, in the window's client coordinates: taken from the same window built
// in this process, which lays out exactly as the started program does.
struct TClickPoints {
    QPoint first, last, refresh, about, firstRow, searchBox;
};
TClickPoints clickPoints(const QString& dictionaryDir);

// The accessibility bus must be up before Zelto starts for Zelto to join it.
void startAccessibilityBus();

// The X server's view of the desktop: the window with the input focus as the window manager
// reports it, and the managed windows (what a taskbar lists).
QString activeWindow();
QStringList clientList();
// The window's ICCCM state: "Normal", "Iconic", or empty while the window is withdrawn.
QString wmState(const QString& window);

// Alt+Shift+F9 as a keyboard sends it (XTest).
void pressLookupKey();

}  // namespace E2E

// A foreign application holding one focused control (tests/desktop's targets): gtk kinds
// entry, late, button, nofocus; "qt" for a Qt line edit with accessibility on.
class TForeignTarget {
public:
    TForeignTarget(const QString& kind, const QString& text);
    ~TForeignTarget();
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

namespace E2E {}  // namespace E2E

// One running copy of Zelto, started from another working directory with accessibility on
// and a settings folder and a data folder of its own; killed at the end if still running.
class TZeltoProcess {
public:
    ~TZeltoProcess() { kill(); }

    // A copy of the executable in dir, as a user installs it; gives its path.
    static QString installProgram(const QString& dir);

    void start(const QString& programDir, const QProcessEnvironment& environment = {},
               const QStringList& arguments = {});
    // Waits for the program's end; true when it ended by itself with status 0.
    bool endsWithSuccess();
    void kill();
    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }

    // The shown windows titled "Zelto": the main window and its boxes.
    QStringList windows() const;
    QString waitForWindow(bool dialog);
    void expectNoDialogFor(int milliseconds);
    // A box's texts read over the accessibility bus, one line each.
    QString dialogText(const QString& dialog);
    void clickAt(const QString& window, QPoint point, int button = 1);
    // "Kopyala" from the list's menu on the first row.
    QString copiedEntry(const QString& window, const E2E::TClickPoints& points);
    // What the main window shows, read over the accessibility bus (zelto_state.py): active,
    // focus, box, selected, headword, meaning; empty while it is not shown.
    QJsonObject state() const;
    // Waits until state() holds every field of expected; gives the last state read.
    QJsonObject waitForState(const QJsonObject& expected, int milliseconds = 5000) const;

private:
    QTemporaryDir configHome_;
    QTemporaryDir dataHome_;
    QProcess process_;
};
