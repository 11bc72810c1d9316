// The portal hotkey against the real xdg-desktop-portal and our test backend
// (portal_session.sh starts both on the private session bus).
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "base/error.h"
#include "desktop/atspicapture.h"
#include "desktop/portalhotkey.h"

namespace {

const QKeyCombination kAltShiftF9(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_F9);
// Far beyond the portal's answers (tens of milliseconds): a wait this long has failed.
constexpr int kAnswerMs = 5000;
// A bound for the portal's answers short enough for a test to wait out.
constexpr int kShortAnswerMs = 1000;

// The test backend's control object.
class TBackend {
public:
    TBackend()
        : control_("org.zelto.TestPortal", "/control", "org.zelto.TestPortal.Control",
                   QDBusConnection::sessionBus()) {
        control_.call("Reset");
    }
    // The session has the same fixed path in every test: the last test's close must have
    // reached the portal before the next one asks for it again, however loaded the machine.
    ~TBackend() { waitForSessions(0); }
    void setMode(const QString& mode) { control_.call("SetMode", mode); }
    QStringList sessions(QDBus::CallMode mode = QDBus::AutoDetect) {
        return QDBusReply<QStringList>(control_.call(mode, "Sessions")).value();
    }
    QString seen(const QString& method) {
        return QDBusReply<QString>(control_.call("Seen", method)).value();
    }
    void activate(const QString& shortcut, const QString& token = QString()) {
        control_.call("Activate", shortcut, token);
    }
    // A closed session is gone from the portal too, which lets it go after the backend.
    bool waitForSessions(int count) {
        return QTest::qWaitFor(
            [&] { return sessions().size() == count && (count > 0 || !portalHoldsASession()); },
            kAnswerMs);
    }

private:
    static bool portalHoldsASession() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString path = "/org/freedesktop/portal/desktop/session/" +
                             bus.baseService().mid(1).replace('.', '_') + "/zelto";
        const QDBusReply<QString> xml = bus.call(
            QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", path,
                                           "org.freedesktop.DBus.Introspectable", "Introspect"));
        return xml.isValid() && xml.value().contains("org.freedesktop.portal.Session");
    }

    QDBusInterface control_;
};

// A registration the desktop has accepted: the session is open and the binding answered
// without a refusal.
std::unique_ptr<TPortalHotkey> registered(TBackend& backend) {
    auto hotkey = std::make_unique<TPortalHotkey>();
    QSignalSpy failed(hotkey.get(), &THotkey::registrationFailed);
    EXPECT_TRUE(hotkey->registerHotkey(1, kAltShiftF9));
    EXPECT_TRUE(backend.waitForSessions(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend.seen("BindShortcuts").isEmpty(); }));
    QTest::qWait(100);  // the binding's answer on its way back
    EXPECT_EQ(failed.count(), 0);
    return hotkey;
}

}  // namespace

TEST(PortalHotkeyTest, RegistersOneShortcutInAFixedSessionAndActivatesIdOne) {
    TBackend backend;
    auto hotkey = registered(backend);
    const QStringList sessions = backend.sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_TRUE(sessions.first().endsWith("/zelto")) << sessions.first().toStdString();
    // Both in CreateSession (what KDE Plasma 5.27 reads) and in BindShortcuts.
    EXPECT_EQ(backend.seen("CreateSession").toStdString(), "lookup=ALT+SHIFT+F9");
    EXPECT_EQ(backend.seen("BindShortcuts").toStdString(), "lookup=ALT+SHIFT+F9");

    QSignalSpy activated(hotkey.get(), &THotkey::activated);
    backend.activate("another");
    backend.activate("lookup");
    ASSERT_TRUE(activated.wait(kAnswerMs));
    QTest::qWait(100);
    ASSERT_EQ(activated.count(), 1);  // once per press, not again on release; others ignored
    EXPECT_EQ(activated.first().first().toInt(), 1);
}

TEST(PortalHotkeyTest, UnregisterClosesTheSessionAndActivationStops) {
    TBackend backend;
    auto hotkey = registered(backend);
    QSignalSpy activated(hotkey.get(), &THotkey::activated);
    hotkey->unregisterHotkey(1);
    EXPECT_TRUE(backend.waitForSessions(0));
    backend.activate("lookup");
    QTest::qWait(200);
    EXPECT_EQ(activated.count(), 0);

    // Registering again opens the same session anew.
    EXPECT_TRUE(hotkey->registerHotkey(1, kAltShiftF9));
    EXPECT_TRUE(backend.waitForSessions(1));
}

TEST(PortalHotkeyTest, DestructionClosesTheSession) {
    TBackend backend;
    registered(backend).reset();
    EXPECT_TRUE(backend.waitForSessions(0));
}

// Unregistered or gone before the portal's answer was read: the session it was opening is
// closed all the same, and the next registration gets the same session path.
TEST(PortalHotkeyTest, ASessionStillOnItsWayIsClosed) {
    enum class TEnd { Unregistered, Destroyed, DestroyedWithTheAnswerUnread };
    const std::pair<const char*, TEnd> ends[] = {
        {"unregistered", TEnd::Unregistered},
        {"destroyed", TEnd::Destroyed},
        {"destroyed with the answer unread", TEnd::DestroyedWithTheAnswerUnread}};
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        TBackend backend;
        {
            TPortalHotkey hotkey;
            ASSERT_TRUE(hotkey.registerHotkey(1, kAltShiftF9));
            if (end == TEnd::Unregistered) hotkey.unregisterHotkey(1);
            if (end == TEnd::DestroyedWithTheAnswerUnread) {
                // No event loop runs here: the answer waits in the hotkey's queue.
                while (backend.sessions(QDBus::Block).isEmpty()) QThread::msleep(10);
                QThread::msleep(300);
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !backend.seen("CreateSession").isEmpty(); }));
        EXPECT_TRUE(backend.waitForSessions(0));
        registered(backend).reset();
        EXPECT_TRUE(backend.waitForSessions(0));
    }
}

TEST(PortalHotkeyTest, ASecondIdIsRefusedAtOnce) {
    TBackend backend;
    auto hotkey = registered(backend);
    EXPECT_FALSE(hotkey->registerHotkey(2, kAltShiftF9));
}

TEST(PortalHotkeyTest, TheActivationTokenIsLeftForTheWindowsActivation) {
    TBackend backend;
    auto hotkey = registered(backend);
    QSignalSpy activated(hotkey.get(), &THotkey::activated);
    backend.activate("lookup", "token-from-the-desktop");
    ASSERT_TRUE(activated.wait(kAnswerMs));
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString(), "token-from-the-desktop");
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

struct TRefusalCase {
    const char* name;
    const char* mode;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.mode; }

class PortalHotkeyRefusalTest : public testing::TestWithParam<TRefusalCase> {};

TEST_P(PortalHotkeyRefusalTest, FailsLaterAndLeavesNoSession) {
    TBackend backend;
    backend.setMode(GetParam().mode);
    TPortalHotkey hotkey(QDBusConnection::sessionBus(), kShortAnswerMs);
    QSignalSpy failed(&hotkey, &THotkey::registrationFailed);
    ASSERT_TRUE(hotkey.registerHotkey(1, kAltShiftF9));  // asked, the answer comes later
    ASSERT_TRUE(failed.wait(kAnswerMs));
    EXPECT_EQ(failed.first().first().toInt(), 1);
    EXPECT_TRUE(backend.waitForSessions(0));
    QTest::qWait(100);
    EXPECT_EQ(failed.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backend, PortalHotkeyRefusalTest,
                         testing::Values(TRefusalCase{"SessionRefused", "refuse-session"},
                                         TRefusalCase{"BindingRefused", "refuse-bind"},
                                         TRefusalCase{"KeyBoundElsewhere", "unbound"},
                                         TRefusalCase{"SessionNeverAnswered", "silent-session"}),
                         [](const auto& info) { return std::string(info.param.name); });

// This suite runs on X11 (scripts/with-display), with the portal offering GlobalShortcuts.
TEST(PortalHotkeyTest, AnX11SessionKeepsItsGrabAndNeverAsksThePortal) {
    TBackend backend;
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    auto hotkey = createHotkey();
    EXPECT_TRUE(hotkey->registerHotkey(1, kAltShiftF9));
    QTest::qWait(200);
    EXPECT_TRUE(backend.seen("CreateSession").isEmpty());
    EXPECT_TRUE(backend.sessions().isEmpty());
}

TEST(PortalHotkeyTest, NoSessionBusFailsAtOnce) {
    TPortalHotkey hotkey(QDBusConnection(QStringLiteral("no bus")));
    EXPECT_FALSE(hotkey.registerHotkey(1, kAltShiftF9));
}

// Run with portal_session.sh --no-backend: the portal the bus starts has no backend that
// offers GlobalShortcuts, as on GNOME before 48 or wlroots desktops.
TEST(PortalHotkeyWithoutShortcutsTest, FailsLater) {
    TPortalHotkey hotkey;
    QSignalSpy failed(&hotkey, &THotkey::registrationFailed);
    ASSERT_TRUE(hotkey.registerHotkey(1, kAltShiftF9));
    ASSERT_TRUE(failed.wait(kAnswerMs * 2));  // includes the portal's start by the bus
    EXPECT_EQ(failed.first().first().toInt(), 1);
}

// The lookup's first half at this level: the desktop's Activated reaches activated(1), and
// a capture made then reads the focused GTK entry of the application in front.
TEST(PortalHotkeyTest, ActivatedLeadsToTheCaptureOfTheFocusedGtkEntry) {
    TBackend backend;
    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start("/usr/bin/python3", {ZELTO_TEST_DIR "/gtk_target.py", "entry", "Kitap"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.canReadLine(); }, 20000));
    ASSERT_EQ(target.readLine().trimmed(), "ready");

    TAtspiCapture capture;
    auto hotkey = registered(backend);
    QString captured;
    QObject::connect(hotkey.get(), &THotkey::activated, [&](int id) {
        if (id != 1) return;
        QTimer::singleShot(50, [&] {  // as the window waits, for GTK to settle its focus
            try {
                captured = capture.focusedText();
            } catch (const EZeltoError& error) {
                captured = "failure: " + error.message();
            }
        });
    });
    backend.activate("lookup");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !captured.isEmpty(); }, kAnswerMs));
    EXPECT_EQ(captured.toStdString(), "Kitap");
    target.kill();
    target.waitForFinished();
}
