// The Win32 capture against real programs under Wine: Wine's notepad, a plain Win32
// program with one control of each kind and a Qt program (read through UI Automation), typed
// into with real keys (xdotool on the test display), read from this process as Zelto reads
// them.
#include <gtest/gtest.h>
#include <windows.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include "base/error.h"
#include "desktop/windows/win32capture.h"

namespace {

// What a control that gives nothing gives: the failure the user reads.
const QString kRefused = QStringLiteral("error: Ekran metni yakalanamadı");
// What a program that does not answer gives.
const QString kNotAnswered = QStringLiteral("error: Couldn't attach threads");

struct TCase {
    const char* name;
    QString program;
    QString argument;
    QList<QStringList> keys;  // xdotool's arguments, one call each
    QString expected;
    // Read from a field that only UI Automation reaches inside the window.
    bool uiaField = false;
};

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Keys typed through this machine's xdotool, which Wine starts as the Linux program it is, without
// waiting for it: the calls go in one shell, so that one's keys never overtake the last's.
void xdotool(const QList<QStringList>& calls) {
    QStringList script;
    for (const QStringList& arguments : calls) {
        QString call = QStringLiteral("/usr/bin/xdotool");
        for (QString argument : arguments)
            call += QStringLiteral(" '") + argument.replace('\'', QStringLiteral("'\\''")) + '\'';
        script << call;
    }
    ASSERT_EQ(QProcess::execute("start.exe", {"/unix", "/bin/sh", "-c", script.join(" && ")}), 0);
}

bool foregroundIs(qint64 process) {
    DWORD owner = 0;
    return GetWindowThreadProcessId(GetForegroundWindow(), &owner) && owner == process;
}

QString captured() {
    try {
        return TWin32Capture().focusedText();
    } catch (const ECaptureFailed& error) {
        return QStringLiteral("error: ") + error.what();
    }
}

class Win32CaptureTest : public testing::TestWithParam<TCase> {};

TEST_P(Win32CaptureTest, ReadsWhatTheUserMeans) {
    const TCase& c = GetParam();
    if (c.uiaField && underWine())
        GTEST_SKIP() << "Wine's (8.0) UI Automation reaches no element below another program's "
                        "window (its provider thread waits on the program's own thread, which "
                        "waits on it), stubs UiaNodeFromFocus and the text pattern, and knows "
                        "no Value property";
    QProcess program;
    program.start(c.program, c.argument.isEmpty() ? QStringList{} : QStringList{c.argument});
    ASSERT_TRUE(program.waitForStarted());
    QDeadlineTimer shown(20000);
    while (!foregroundIs(program.processId()) && !shown.hasExpired()) QThread::msleep(50);
    ASSERT_TRUE(foregroundIs(program.processId()));
    if (!c.keys.empty()) xdotool(c.keys);
    // xdotool runs beside this test: its keys have arrived once the text reads as expected.
    QString text;
    const bool refused = c.expected == kRefused || c.expected == kNotAnswered;
    QDeadlineTimer typed(refused ? 2000 : 10000);
    do {
        QThread::msleep(100);
        text = captured();
    } while (text != c.expected && !typed.hasExpired());
    if (refused) {
        QThread::msleep(1000);  // every key long arrived: still nothing
        text = captured();
    }
    EXPECT_EQ(text.toStdString(), c.expected.toStdString());
    program.kill();
    program.waitForFinished();
}

const QString notepad = QStringLiteral("notepad.exe");
const QString controls = QStringLiteral(ZELTO_BIN_DIR "/zelto-test-controls.exe");
const QString qtControls = QStringLiteral(ZELTO_BIN_DIR "/zelto-test-qtcontrols.exe");

INSTANTIATE_TEST_SUITE_P(
    Programs, Win32CaptureTest,
    testing::Values(
        TCase{"notepad_word", notepad, {}, {{"type", "--delay", "20", "kelime"}}, "kelime"},
        TCase{"notepad_turkish", notepad, {}, {{"type", "--delay", "20", "Işık"}}, "Işık"},
        TCase{"notepad_word_at_caret",
              notepad,
              {},
              {{"type", "--delay", "20", "bir iki üç"}, {"key", "Left", "Left", "Left", "Left"}},
              "iki"},
        TCase{"notepad_selection",
              notepad,
              {},
              {{"type", "--delay", "20", "bir iki"}, {"key", "shift+Home"}},
              "bir iki"},
        TCase{"edit_whole_text",
              controls,
              "edit",
              {{"type", "--delay", "20", "elma armut"}},
              "elma armut"},
        TCase{"superclassed_edit_whole_text",
              controls,
              "superclassed",
              {{"type", "--delay", "20", "elma armut"}},
              "elma armut"},
        TCase{"edit_selection",
              controls,
              "edit",
              {{"type", "--delay", "20", "elma armut"}, {"key", "shift+Left", "shift+Left"}},
              "ut"},
        TCase{
            "multiline_word_before_caret",
            controls,
            "multiline",
            {{"type", "--delay", "20", "bir"}, {"key", "Return"}, {"type", "--delay", "20", "iki"}},
            "iki"},
        TCase{"password_never_read",
              controls,
              "password",
              {{"type", "--delay", "20", "gizli"}},
              kRefused},
        TCase{"richedit_whole_text",
              controls,
              "richedit",
              {{"type", "--delay", "20", "kiraz"}},
              "kiraz"},
        TCase{"richedit_selection",
              controls,
              "richedit",
              {{"type", "--delay", "20", "kiraz"}, {"key", "shift+Left", "shift+Left"}},
              "az"},
        // A caption is a control's name, not its text.
        TCase{"button_caption_never_read", controls, "button", {}, kRefused},
        // A window that never answers UI Automation holds the lookup up no longer than any.
        TCase{"unanswering_window", controls, "unanswering", {}, kNotAnswered},
        TCase{"qt_field_line_whole",
              qtControls,
              "line",
              {{"type", "--delay", "20", "Elma armut"}},
              "Elma armut",
              true},
        TCase{"qt_field_line_selection",
              qtControls,
              "line",
              {{"type", "--delay", "20", "elma armut"}, {"key", "shift+Left", "shift+Left"}},
              "ut",
              true},
        TCase{
            "qt_field_multiline_word_before_caret",
            qtControls,
            "multiline",
            {{"type", "--delay", "20", "bir"}, {"key", "Return"}, {"type", "--delay", "20", "iki"}},
            "iki",
            true},
        TCase{"qt_field_password_never_read",
              qtControls,
              "password",
              {{"type", "--delay", "20", "gizli"}},
              kRefused,
              true},
        // Neither the window's title nor the button's caption, its name.
        TCase{"qt_button_no_title", qtControls, "button", {}, kRefused}),
    [](const testing::TestParamInfo<TCase>& info) { return info.param.name; });

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    // Every case skipped: nothing was tested (ctest's SKIP_RETURN_CODE).
    if (!failed && run.test_to_run_count() > 0 &&
        run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return failed;
}
