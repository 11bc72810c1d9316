// Zelto's window in a program of its own for the lookup benchmark under Wine
// (bench_lookup_windows.py): the application and window of Zelto.exe beside the same
// dictionary, reporting on its standard output, each line flushed at once, what its search
// box shows ("box TEXT"), whether it has the keyboard focus ("front 1", "front 0"), and to
// whom Windows gives the foreground ("foreground own", "other", "none": the desktop).
#include <windows.h>

#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/application.h"
#include "ui/UntMain.h"
#include "ui/searchbox.h"

namespace {

void report(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray foreground() {
    const HWND window = GetForegroundWindow();
    DWORD process = 0;
    if (!window || window == GetDesktopWindow() || !GetWindowThreadProcessId(window, &process))
        return "none";
    return process == GetCurrentProcessId() ? "own" : "other";
}

// How often the foreground is looked at.
constexpr int kForegroundPollMs = 10;

}  // namespace

int main(int argc, char** argv) {
    TZeltoApplication application(argc, argv);
    TFrmZelto FrmZelto;
    QObject::connect(FrmZelto.EdtSearch, &QLineEdit::textChanged,
                     [](const QString& text) { report("box " + text.toUtf8()); });
    QObject::connect(
        &application, &QGuiApplication::focusWindowChanged, [&FrmZelto](QWindow* window) {
            report(window && window == FrmZelto.windowHandle() ? "front 1" : "front 0");
        });
    QByteArray shown;
    QTimer foregroundPoll;
    QObject::connect(&foregroundPoll, &QTimer::timeout, [&shown] {
        if (const QByteArray now = foreground(); now != shown)
            report("foreground " + (shown = now));
    });
    foregroundPoll.start(kForegroundPollMs);
    FrmZelto.show();
    report("ready");
    return application.exec();
}
