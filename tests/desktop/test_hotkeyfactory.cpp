#include <gtest/gtest.h>

#include <QGuiApplication>

#include "desktop/hotkey.h"

// Run on a platform other than X11 (the offscreen one): no global keys to be had.
TEST(HotkeyFactoryTest, RegistrationFailsHonestlyOffX11) {
    int argc = 1;
    char name[] = "test_hotkeyfactory";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_NE(QGuiApplication::platformName(), QLatin1String("xcb"));

    auto hotkey = createHotkey();
    EXPECT_FALSE(hotkey->registerHotkey(
        1, QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9)));
    hotkey->unregisterHotkey(1);
}
