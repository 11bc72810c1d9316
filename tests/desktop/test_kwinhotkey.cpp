// The hotkey's own part of the lookup on a real Wayland desktop (kwin_session.sh: headless
// KWin with the KDE portal): createHotkey() takes the portal, a real Alt+Shift+F9 typed
// through KWin's fake input reaches activated(1) while zenity is in front, the capture reads
// zenity's entry as soon as the focus return lets it (at once: the key moved no focus), and
// bringWindowToFront takes the focus from zenity.
#include <gtest/gtest.h>

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "base/error.h"
#include "desktop/atspicapture.h"
#include "desktop/bringtofront.h"
#include "desktop/focusreturn.h"
#include "desktop/portalhotkey.h"

namespace {

const QKeyCombination kAltShiftF9(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9);
constexpr int kWaitMs = 10000;  // each step takes well under a second

QString outcome(TForeignText& capture) {
    try {
        return capture.focusedText();
    } catch (const EZeltoError& error) {
        return "failure: " + error.message();
    }
}

// The desktop's shortcut service holds Zelto's session (named after its token).
bool desktopHoldsTheShortcut() {
    QDBusInterface accel("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel");
    const QDBusReply<QList<QDBusObjectPath>> components = accel.call("allComponents");
    for (const QDBusObjectPath& component : components.value())
        if (component.path().endsWith("/zelto")) return true;
    return false;
}

void pressAltShiftF9() {
    QProcess keys;
    keys.setProcessChannelMode(QProcess::ForwardedChannels);
    keys.start(ZELTO_BIN_DIR "/fakeinput_keys", {"56", "42", "67"});  // Left Alt, Left Shift, F9
    ASSERT_TRUE(keys.waitForFinished(kWaitMs));
    ASSERT_EQ(keys.exitCode(), 0);
}

class KWinHotkeyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"));
        window_.setWindowTitle("Zelto");
        window_.show();
        hotkey_ = createHotkey();
        ASSERT_NE(dynamic_cast<TPortalHotkey*>(hotkey_.get()), nullptr);
        failed_ = std::make_unique<QSignalSpy>(hotkey_.get(), &THotkey::registrationFailed);
        activated_ = std::make_unique<QSignalSpy>(hotkey_.get(), &THotkey::activated);
        ASSERT_TRUE(hotkey_->registerHotkey(1, kAltShiftF9));
        ASSERT_TRUE(QTest::qWaitFor(desktopHoldsTheShortcut, kWaitMs));

        zenity_.start("zenity", {"--entry", "--title=hedef", "--entry-text=Kitap"});
        // zenity is in front with its entry focused once the capture reads it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome(capture_) == "Kitap"; }, kWaitMs))
            << outcome(capture_).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isActiveWindow(); }, kWaitMs));
        EXPECT_EQ(failed_->count(), 0);
    }
    void TearDown() override {
        zenity_.kill();
        zenity_.waitForFinished();
    }

    QLineEdit window_;
    TAtspiCapture capture_;
    std::unique_ptr<THotkey> hotkey_;
    std::unique_ptr<QSignalSpy> failed_;
    std::unique_ptr<QSignalSpy> activated_;
    QProcess zenity_;
};

}  // namespace

TEST_F(KWinHotkeyTest, TheRealKeyActivatesIdOneAndTheWindowTakesTheFocus) {
    // As the window waits for the focus before its capture; the bound is long, so that only
    // a wait that is not needed would let the timer started after the key's go first.
    TFocusReturn focusReturn(*hotkey_, capture_, 5000, 5000);
    QTimer afterKey;
    afterKey.setSingleShot(true);
    QObject::connect(hotkey_.get(), &THotkey::activated, &focusReturn, [&] {
        focusReturn.await();
        afterKey.start(0);
    });
    QString captured;
    bool waited = false;
    QObject::connect(&focusReturn, &TFocusReturn::settled, &focusReturn, [&] {
        waited = !afterKey.isActive();
        captured = outcome(capture_);
    });

    pressAltShiftF9();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captured.isEmpty(); }, kWaitMs));
    EXPECT_EQ(activated_->first().first().toInt(), 1);
    EXPECT_FALSE(waited) << "the portal's key moves no focus: nothing to wait for";
    EXPECT_EQ(captured.toStdString(), "Kitap");

    bringWindowToFront(&window_);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isActiveWindow(); }, kWaitMs));
    // zenity lost its active window: nothing foreign is left to read.
    EXPECT_EQ(outcome(capture_), "failure: " + ForeignTextMessage::NoForeignSource);
    QTest::qWait(200);
    EXPECT_EQ(activated_->count(), 1);
    EXPECT_EQ(failed_->count(), 0);
}

// Minimized without a tray, or hidden in the tray: the lookup brings it back all the same.
TEST_F(KWinHotkeyTest, AWindowPutAwayComesBack) {
    const std::pair<const char*, void (QWidget::*)()> putAways[] = {
        {"minimized", &QWidget::showMinimized}, {"hidden", &QWidget::hide}};
    for (const auto& [name, putAway] : putAways) {
        SCOPED_TRACE(name);
        (window_.*putAway)();
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome(capture_) == "Kitap"; }, kWaitMs));
        const int before = activated_->count();
        pressAltShiftF9();
        ASSERT_TRUE(QTest::qWaitFor([&] { return activated_->count() > before; }, kWaitMs));
        bringWindowToFront(&window_);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isActiveWindow(); }, kWaitMs));
        EXPECT_TRUE(window_.isVisible());
        EXPECT_FALSE(window_.isMinimized());
    }
}

TEST_F(KWinHotkeyTest, AfterUnregisterTheKeyDoesNothing) {
    hotkey_->unregisterHotkey(1);
    QTest::qWait(200);  // the session's close reaches the desktop
    pressAltShiftF9();
    QTest::qWait(500);
    EXPECT_EQ(activated_->count(), 0);
    EXPECT_EQ(outcome(capture_).toStdString(), "Kitap");  // the key never reached zenity
}
