// The wait after the lookup key for the foreground program's focus to come back, on the
// private display with openbox: real X grabs, the real accessibility bus, real Chromium.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "desktop/atspicapture.h"
#include "desktop/bringtofront.h"
#include "desktop/focusreturn.h"
#include "desktop/hotkey.h"

namespace {

constexpr int kWaitMs = 10000;  // each step takes well under a second
constexpr int kStartMs = 180000;

bool readReady(QProcess& target, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!target.canReadLine() && waited.elapsed() < timeoutMs) target.waitForReadyRead(100);
    return target.readLine().trimmed() == "ready";
}

// Chromium reports losing the focus to another window and taking it back, but nothing
// around the key's grab: a loss it has come back from since is no return to wait for.
TEST(FocusReturnTest, AProgramBackInFrontBeforeTheKeyIsNotWaitedFor) {
    QLineEdit window;
    window.setWindowTitle("Zelto");
    window.show();
    TAtspiCapture capture;
    auto hotkey = createHotkey();
    ASSERT_TRUE(hotkey->registerHotkey(
        1, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9)));
    // No wait for a program that reports nothing, and one far longer than the test's for a
    // return known to be coming: the order of settled and a timer started after the key
    // tells which was taken.
    TFocusReturn focusReturn(*hotkey, capture, 0, 10 * kStartMs);
    QTimer afterKey;
    afterKey.setSingleShot(true);
    QObject::connect(hotkey.get(), &THotkey::activated, &focusReturn, [&] {
        focusReturn.await();
        afterKey.start(0);
    });
    bool settled = false;
    bool waited = false;
    QObject::connect(&focusReturn, &TFocusReturn::settled, &focusReturn, [&] {
        settled = true;
        waited = !afterKey.isActive();
    });

    QProcess chromium;
    chromium.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    chromium.start("/usr/bin/python3", {ZELTO_TEST_DIR "/chromium_target.py"});
    ASSERT_TRUE(readReady(chromium, kStartMs));
    const auto inFront = [&](bool own) {
        // Qt takes the focus as lost a moment after the server; the bus relays it later still.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (QGuiApplication::focusWindow() != nullptr) == own; }, kWaitMs));
        QTest::qWait(300);
    };
    bringWindowToFront(&window);  // as a lookup's answer comes up: Chromium loses its focus
    inFront(true);
    chromium.write("activate\n");
    ASSERT_TRUE(readReady(chromium, kWaitMs));
    inFront(false);

    ASSERT_EQ(QProcess::execute("xdotool", {"key", "alt+shift+F9"}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled; }, kWaitMs));
    EXPECT_FALSE(waited) << "Chromium was back in front before the key";

    chromium.closeWriteChannel();
    if (!chromium.waitForFinished(30000)) chromium.kill();
}

}  // namespace
