#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "desktop/hotkey.h"
#include "tests/desktop/otherclient.h"  // after Qt: Xlib's macros would break Qt's headers

namespace {

const QKeyCombination kLookupKey(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9);
constexpr int kId = 1;
// Long enough for an event that should come to have come.
constexpr int kSettleMs = 300;

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

class X11HotkeyTest : public testing::Test {
protected:
    std::unique_ptr<THotkey> hotkey = createHotkey();
    QSignalSpy activations{hotkey.get(), &THotkey::activated};
};

TEST_F(X11HotkeyTest, FiresOnceOnTheReleaseOfARealKeystroke) {
    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    QSignalSpy grabs(hotkey.get(), &THotkey::grabbed);
    // Held past the server's repeat delay, the key repeats as releases and presses.
    for (const int heldMs : {kSettleMs, 1500}) {
        SCOPED_TRACE(heldMs);
        activations.clear();
        grabs.clear();
        xdotool({"keydown", "alt+shift+F9"});
        EXPECT_TRUE(grabs.count() > 0 || grabs.wait(5000)) << "the grab went unreported";
        QTest::qWait(heldMs);
        EXPECT_EQ(activations.count(), 0) << "fired before the release";
        xdotool({"keyup", "F9"});
        EXPECT_TRUE(activations.count() > 0 || activations.wait(5000));
        xdotool({"keyup", "alt+shift"});
        QTest::qWait(kSettleMs);

        ASSERT_EQ(activations.count(), 1);
        EXPECT_EQ(activations.at(0).at(0).toInt(), kId);
        ASSERT_GE(grabs.count(), 1);
        EXPECT_EQ(grabs.at(0).at(0).toInt(), kId);
    }
}

TEST_F(X11HotkeyTest, FiresWhateverTheLockKeys) {
    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    const QStringList lockCases[] = {{}, {"Caps_Lock"}, {"Num_Lock"}, {"Caps_Lock", "Num_Lock"}};
    for (const QStringList& locks : lockCases) {
        SCOPED_TRACE(locks.join('+').toStdString());
        for (const QString& lock : locks) xdotool({"key", lock});
        activations.clear();
        xdotool({"key", "alt+shift+F9"});
        EXPECT_TRUE(activations.count() == 1 || activations.wait(5000));
        for (const QString& lock : locks) xdotool({"key", lock});
    }
}

TEST_F(X11HotkeyTest, IgnoresOtherCombinationsOfTheKey) {
    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    for (const char* keys : {"F9", "shift+F9", "alt+F9", "ctrl+alt+shift+F9", "alt+shift+F8"})
        xdotool({"key", keys});
    QTest::qWait(kSettleMs);
    EXPECT_EQ(activations.count(), 0);
}

TEST_F(X11HotkeyTest, FailsWhileAnotherClientHoldsAnyLockVariant) {
    TOtherClient holder;
    ASSERT_TRUE(holder.grab(holder.capsLock()));

    EXPECT_FALSE(hotkey->registerHotkey(kId, kLookupKey));

    // The variants granted before the refusal were given back.
    TOtherClient third;
    EXPECT_TRUE(third.grab(0));
    EXPECT_TRUE(third.grab(third.numLock()));
}

TEST_F(X11HotkeyTest, SucceedsOnceTheOtherClientHasGone) {
    auto holder = std::make_unique<TOtherClient>();
    ASSERT_TRUE(holder->grabAllLockVariants());
    ASSERT_FALSE(hotkey->registerHotkey(kId, kLookupKey));
    holder.reset();

    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    xdotool({"key", "alt+shift+F9"});
    EXPECT_TRUE(activations.wait(5000));
}

TEST_F(X11HotkeyTest, UnregisterLetsAnotherClientTakeTheKey) {
    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    TOtherClient other;
    ASSERT_FALSE(other.grab(0));

    hotkey->unregisterHotkey(kId);

    EXPECT_TRUE(other.grabAllLockVariants());
    xdotool({"key", "alt+shift+F9"});
    QTest::qWait(kSettleMs);
    EXPECT_EQ(activations.count(), 0);
}

TEST_F(X11HotkeyTest, DestructionReleasesTheKey) {
    ASSERT_TRUE(hotkey->registerHotkey(kId, kLookupKey));
    hotkey.reset();

    TOtherClient other;
    EXPECT_TRUE(other.grabAllLockVariants());
}

}  // namespace
