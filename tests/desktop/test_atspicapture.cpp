#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <iostream>

#include "base/error.h"
#include "desktop/atspicapture.h"
#include "desktop/hotkey.h"
#include "tests/desktop/captureoutcome.h"

namespace {

// Far beyond any bounded call: a capture that takes this long is hanging.
// A foreign application holding one focused control, for the length of a test.
class TTarget {
public:
    TTarget(const QString& program, const QStringList& arguments,
            const QString& environment = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!environment.isEmpty())
            env.insert(environment.section('=', 0, 0), environment.section('=', 1));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        QElapsedTimer waited;
        waited.start();
        // Generous: LibreOffice and Firefox start in tens of seconds on a loaded machine.
        while (!process_.canReadLine() && waited.elapsed() < 180000) process_.waitForReadyRead(100);
        ready_ = process_.readLine().trimmed() == "ready";
    }
    // A term first, so that a target that started a program of its own ends it too.
    ~TTarget() {
        process_.terminate();
        if (!process_.waitForFinished(30000)) process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// repeat: the text's repetitions for GTK, the number of line edits for Qt.
std::unique_ptr<TTarget> startTarget(const QString& kind, const QString& text, int repeat = 1) {
    if (kind == "qt")
        return std::make_unique<TTarget>(ZELTO_BIN_DIR "/qt_target",
                                         QStringList{text, QString::number(repeat)},
                                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    return std::make_unique<TTarget>(
        "/usr/bin/python3",
        QStringList{ZELTO_TEST_DIR "/gtk_target.py", kind, text, QString::number(repeat)});
}

// The bus relays a target's focus a moment after the target itself has it.
QString settledOutcome(TForeignText& capture, const QString& expected) {
    QElapsedTimer waited;
    waited.start();
    QString last = outcome(capture);
    while (last != expected && waited.elapsed() < 5000) {
        QTest::qWait(50);
        last = outcome(capture);
    }
    return last;
}

struct TCaptureCase {
    const char* name;
    QString kind;
    QString text;
    QString expected;
};

class AtspiCaptureTest : public testing::TestWithParam<TCaptureCase> {};

// Each case is read twice: by a capture that saw the focus arrive (its focus events) and by
// one that keeps no events (the walk of the active window).
TEST_P(AtspiCaptureTest, ReadsTheFocusedControlOfTheForegroundApplication) {
    const TCaptureCase& c = GetParam();
    TAtspiCapture early;
    std::unique_ptr<TTarget> target;
    if (!c.kind.isEmpty()) {
        target = startTarget(c.kind, c.text);
        ASSERT_TRUE(target->ready());
        QTest::qWait(100);  // the target's focus events reach the early capture
    }
    TAtspiCapture late(0);

    EXPECT_EQ(settledOutcome(early, c.expected).toStdString(), c.expected.toStdString());
    EXPECT_EQ(settledOutcome(late, c.expected).toStdString(), c.expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, AtspiCaptureTest,
    testing::Values(TCaptureCase{"GtkEntry", "entry", "Kitap", "Kitap"},
                    TCaptureCase{"GtkEntryTurkish", "entry", "İSTANBUL çığ", "İSTANBUL çığ"},
                    TCaptureCase{"GtkEntryEmpty", "entry", "", ""},
                    TCaptureCase{"GtkPasswordGivesNothing", "password", "gizli", ""},
                    TCaptureCase{"GtkButtonGivesItsName", "button", "Tamam", "Tamam"},
                    TCaptureCase{"QtLineEdit", "qt", "Kitap", "Kitap"},
                    TCaptureCase{"GtkDrawingAreaNeverGivesItsName", "drawing", "Sayfa - Çizim",
                                 "failure: Ekran metni yakalanamadı"},
                    TCaptureCase{"NothingFocused", "nofocus", "etiket",
                                 "failure: Ekran metni yakalanamadı"},
                    TCaptureCase{"NoForeignWindow", "", "", "failure: Uzak kaynak değil"}),
    [](const testing::TestParamInfo<TCaptureCase>& info) { return info.param.name; });

struct TProgramCase {
    const char* name;
    QStringList start;  // a function of programs.py and its arguments after the folder
    QString expected;
    bool walkFindsIt;  // else only the events name it (a sheet's cells are far too many)
};

class AtspiCaptureProgramTest : public testing::TestWithParam<TProgramCase> {};

// Real programs (programs.py), read by a capture that heard their events and by one that
// keeps none, which has only the walk of the active window and the bus's own search.
TEST_P(AtspiCaptureProgramTest, ReadsTheFocusedControlOfARealProgram) {
    const TProgramCase& c = GetParam();
    QTemporaryDir root;
    TAtspiCapture early;
    TTarget target(
        "/usr/bin/python3",
        QStringList{ZELTO_TEST_DIR "/programs.py", c.start.first(), root.path()} + c.start.mid(1));
    ASSERT_TRUE(target.ready());
    TAtspiCapture walker(0);

    EXPECT_EQ(settledOutcome(early, c.expected).toStdString(), c.expected.toStdString());
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(outcome(early).toStdString(), c.expected.toStdString());
    std::cout << "capture_" << c.name << "_heard_ms: " << took.elapsed() << std::endl;
    if (!c.walkFindsIt) return;
    took.restart();
    EXPECT_EQ(outcome(walker).toStdString(), c.expected.toStdString());
    std::cout << "capture_" << c.name << "_walked_ms: " << took.elapsed() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AtspiCaptureProgramTest,
    testing::Values(
        TProgramCase{"GnomeTextEditorDocument", {"gnome_text_editor", "Kitap"}, "Kitap", true},
        TProgramCase{
            "GnomeTextEditorFindBox", {"gnome_text_editor", "Kalem", "Kelebek"}, "Kelebek", false},
        TProgramCase{"LibreOfficeParagraph", {"libreoffice_writer", "Kelebek"}, "Kelebek", true},
        TProgramCase{"LibreOfficeCalcCell", {"libreoffice_calc", "Kitap"}, "Kitap", false},
        TProgramCase{"FirefoxInput", {"firefox_esr", "input", "Kitap"}, "Kitap", true},
        TProgramCase{
            "ZenityListRow", {"zenity_list", "Kitap", "Kalem", "Kelebek"}, "Kelebek", true}),
    [](const testing::TestParamInfo<TProgramCase>& info) { return info.param.name; });

TEST(AtspiCaptureOwnWindowTest, NeverAsksThisProcessAndFindsNoForeignSource) {
    TAtspiCapture capture;
    QLineEdit own("Kitap");
    own.show();
    own.activateWindow();
    own.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own));
    QTest::qWait(200);  // lets this process's own focus events reach the cache

    EXPECT_EQ(outcome(capture).toStdString(), "failure: Uzak kaynak değil");
}

// Five megabytes in one read would outlast the bounded call and pass for a dead bus; the
// word at the caret needs only a few hundred characters. In lines, as a long document has
// them: GTK lays out one line of megabytes at every blink of the caret, deaf meanwhile.
TEST(AtspiCaptureLargeTextTest, TakesTheWordAtTheCaretOfFiveMegabytes) {
    const QString line = QString("Kitap ").repeated(13) + '\n';
    const int repeat = 5 * (1 << 20) / line.size();
    auto target = startTarget("textview", line, repeat);
    ASSERT_TRUE(target->ready());
    TAtspiCapture capture;

    QElapsedTimer took;
    took.start();
    // Cut, so that a failure does not print five megabytes.
    EXPECT_EQ(settledOutcome(capture, "Kitap").left(80).toStdString(), "Kitap");
    std::cout << "capture_5mb_ms: " << took.elapsed() << std::endl;  // a benchmark note
}

// The focus cache keeps a large window quick; the walk still finds the control.
TEST(AtspiCaptureLargeWindowTest, ReadsTheFocusedEditAmongFiveHundred) {
    TAtspiCapture early;
    auto target = startTarget("qt", "Kitap", 500);
    ASSERT_TRUE(target->ready());
    QTest::qWait(100);
    TAtspiCapture late(0);

    for (auto [name, capture] : {std::pair{"cached", &early}, std::pair{"walked", &late}}) {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(settledOutcome(*capture, "Kitap").toStdString(), "Kitap") << name;
        std::cout << "capture_500_edits_" << name << "_ms: " << took.elapsed() << std::endl;
    }
}

// The accessibility bus daemon of this private session, as it reports itself.
qint64 accessibilityBusPid() {
    QProcess gdbus;
    gdbus.start("gdbus", {"call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                          "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"});
    gdbus.waitForFinished();
    const QString address =
        QRegularExpression("'([^']*)'").match(gdbus.readAllStandardOutput()).captured(1);
    gdbus.start("gdbus",
                {"call", "--address", address, "--dest", "org.freedesktop.DBus", "--object-path",
                 "/org/freedesktop/DBus", "--method",
                 "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.DBus"});
    gdbus.waitForFinished();
    return QRegularExpression("uint32 (\\d+)")
        .match(gdbus.readAllStandardOutput())
        .captured(1)
        .toLongLong();
}

TEST(AtspiCaptureHungBusTest, FailsPromptlyWhileTheBusDoesNotAnswerAndRecovers) {
    auto target = startTarget("entry", "Kitap");
    ASSERT_TRUE(target->ready());
    TAtspiCapture capture;
    ASSERT_EQ(settledOutcome(capture, "Kitap").toStdString(), "Kitap");
    const qint64 bus = accessibilityBusPid();
    ASSERT_GT(bus, 0);

    ASSERT_EQ(::kill(bus, SIGSTOP), 0);
    const QString whileHung = outcome(capture);
    ::kill(bus, SIGCONT);

    EXPECT_EQ(whileHung.toStdString(), "failure: Couldn't attach threads");
    EXPECT_EQ(settledOutcome(capture, "Kitap").toStdString(), "Kitap");
}

// The whole road: the key released in a GTK entry, a short wait for GTK to take its focus
// back from the grab, then the capture.
TEST(AtspiCaptureHotkeyTest, ReadsTheEntryAfterTheHotkeyRelease) {
    auto capture = createForeignText();
    auto target = startTarget("entry", "Kitap");
    ASSERT_TRUE(target->ready());
    auto hotkey = createHotkey();
    ASSERT_TRUE(hotkey->registerHotkey(
        1, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9)));
    QString captured;
    QObject::connect(hotkey.get(), &THotkey::activated,
                     [&] { QTimer::singleShot(50, [&] { captured = outcome(*capture); }); });
    QTest::qWait(200);

    ASSERT_EQ(QProcess::execute("xdotool", {"key", "alt+shift+F9"}), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !captured.isNull(); }, 5000));
    EXPECT_EQ(captured.toStdString(), "Kitap");
}

}  // namespace
