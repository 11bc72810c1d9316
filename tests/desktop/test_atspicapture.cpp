#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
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
        while (!process_.canReadLine() && waited.elapsed() < 20000) process_.waitForReadyRead(100);
        ready_ = process_.readLine().trimmed() == "ready";
    }
    ~TTarget() {
        process_.kill();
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

// Each case is read twice: by a capture that saw the focus arrive (its focus cache) and by
// one created afterwards (the walk of the active window).
TEST_P(AtspiCaptureTest, ReadsTheFocusedControlOfTheForegroundApplication) {
    const TCaptureCase& c = GetParam();
    TAtspiCapture early;
    std::unique_ptr<TTarget> target;
    if (!c.kind.isEmpty()) {
        target = startTarget(c.kind, c.text);
        ASSERT_TRUE(target->ready());
        QTest::qWait(100);  // the target's focus events reach the early capture
    }
    TAtspiCapture late;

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
                    TCaptureCase{"NothingFocused", "nofocus", "etiket",
                                 "failure: Ekran metni yakalanamadı"},
                    TCaptureCase{"NoForeignWindow", "", "", "failure: Uzak kaynak değil"}),
    [](const testing::TestParamInfo<TCaptureCase>& info) { return info.param.name; });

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
// word at the caret needs only a few hundred characters.
TEST(AtspiCaptureLargeTextTest, TakesTheWordAtTheCaretOfFiveMegabytes) {
    const QString word = "Kitap ";
    const int repeat = 5 * (1 << 20) / word.size();
    auto target = startTarget("textview", word, repeat);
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
    TAtspiCapture late;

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
