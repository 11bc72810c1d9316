// Each test runs in a process of its own, on the offscreen platform, so that nothing has
// started the accessibility bus before it.
#include <gtest/gtest.h>

#include "desktop/atspicapture.h"
#include "tests/desktop/captureoutcome.h"

namespace {

void expectNotAttachedTwice() {
    TAtspiCapture capture;
    // Twice: libatspi must not have been started on a missing bus, which would end the process.
    EXPECT_EQ(outcome(capture).toStdString(), "failure: Couldn't attach threads");
    EXPECT_EQ(outcome(capture).toStdString(), "failure: Couldn't attach threads");
}

TEST(AtspiNoBusTest, BogusBusAddressThenTheRealBus) {
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/zelto-a11y-bus");
    expectNotAttachedTwice();

    qunsetenv("AT_SPI_BUS_ADDRESS");
    TAtspiCapture capture;
    EXPECT_EQ(outcome(capture).toStdString(), "failure: Uzak kaynak değil");
}

TEST(AtspiNoBusTest, NoSessionBusToAskForTheAddress) {
    qunsetenv("AT_SPI_BUS_ADDRESS");
    qunsetenv("DISPLAY");  // no address on the X root window either
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelto-session-bus");
    expectNotAttachedTwice();
}

}  // namespace
