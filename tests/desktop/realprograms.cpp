/*
 * Runs real desktop programs as targets for tests and drives them through xdotool. Starting one
 * gives it an environment and home directory of its own, then blocks until a window whose name
 * matches is the active one. Key presses and typing then go to whatever holds the focus, while
 * double clicks are placed relative to the window found at the start. The start functions at the
 * end pair each program with the options and the window name pattern that make this wait work.
 */
#include "tests/desktop/realprograms.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

// A large office suite on a loaded machine may take this long to show its window.
constexpr int kStartTimeoutMs = 90000;

// Output comes back trimmed so that window ids compare equal. A command that can't start gives an
// empty string.
QString run(const QStringList& command) {
    QProcess process;
    process.start(command.first(), command.mid(1));
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The shell of a terminal: the text on its first line, then a bare prompt.
QStringList shellShowing(const QString& shown) {
    // The second "sh" becomes $0 and the text $1, so the shell never parses quotes or dollar signs
    // in it.
    return {"sh", "-c", "printf '%s\\n' \"$1\"; exec bash --norc --noprofile -i", "sh", shown};
}

}  // namespace

TRealProgram::TRealProgram(const QString& program, const QStringList& arguments,
                           const QString& windowName, const QStringList& environment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The XDG variables are set too, since inherited ones would take precedence over HOME.
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        env.insert(variable, home_.path());
    env.insert("GSETTINGS_BACKEND", "memory");
    env.insert("PS1", "$ ");
    // Splits at the first '=' only: "A=b=c" sets A to "b=c". Coming last, these override the
    // settings above.
    for (const QString& setting : environment)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(home_.path());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // A group of its own, so that the helpers it starts end with it.
    process_.setChildProcessModifier([] { setpgid(0, 0); });
    process_.start(program, arguments);
    if (!process_.waitForStarted()) return;

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kStartTimeoutMs) {
        const QStringList shown =
            run({"xdotool", "search", "--onlyvisible", "--name", windowName}).split('\n');
        const QString active = run({"xdotool", "getactivewindow"});
        // With no match, the split gives one empty string, which an empty active id would equal.
        if (!active.isEmpty() && shown.contains(active)) {
            window_ = active;
            break;
        }
        QTest::qWait(100);
    }
    QTest::qWait(300);  // the program settles its focus before the first key
}

// The negative id signals the whole process group, whose id is the child's own through setpgid.
TRealProgram::~TRealProgram() {
    if (process_.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished();
    }
}

void TRealProgram::keys(const QStringList& names) const {
    run(QStringList{"xdotool", "key", "--delay", "40"} + names);
}

void TRealProgram::type(const QString& text) const {
    run({"xdotool", "type", "--delay", "40", text});
}

void TRealProgram::doubleClick(QPoint at) const {
    run({"xdotool", "mousemove", "--window", window_, QString::number(at.x()),
         QString::number(at.y()), "click", "--repeat", "2", "--delay", "80", "1"});
}

// Returns a null string if opening fails or the write falls short.
QString writeTextFile(const QString& dir, const QString& name, const QByteArray& content) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
    return path;
}

// Without a server, the window belongs to the started process, not to an instance already running.
TRealProgramPtr startMousepad(const QString& file) {
    return std::make_unique<TRealProgram>(
        "mousepad", QStringList{"--disable-server", "--line=1", "--column=0", file}, "Mousepad");
}

// The fixed title lets the anchored pattern match exactly; -x comes last because the command
// follows it.
TRealProgramPtr startXfce4Terminal(const QString& shown) {
    return std::make_unique<TRealProgram>(
        "xfce4-terminal",
        QStringList{"--disable-server", "--hide-menubar", "--hide-toolbar", "--hide-scrollbar",
                    "--title=zelto-target", "--dynamic-title-mode=none", "-x"} +
            shellShowing(shown),
        "^zelto-target$");
}

TRealProgramPtr startXterm(const QString& shown) {
    return std::make_unique<TRealProgram>(
        "xterm", QStringList{"-T", "zelto-target", "-fn", "fixed", "-e"} + shellShowing(shown),
        "^zelto-target$");
}

TRealProgramPtr startLibreOfficeWriter(const QString& file) {
    return std::make_unique<TRealProgram>(
        "soffice", QStringList{"--norestore", "--nologo", "--nolockcheck", "--writer", file},
        "LibreOffice Writer", QStringList{"SAL_USE_VCLPLUGIN=gtk3"});
}
