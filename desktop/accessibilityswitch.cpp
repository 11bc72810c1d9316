/*
 * Sets one boolean property over the session D-Bus and sets it again when a change signal reports
 * it cleared. The constructor and the signal's slot share one routine, which asks whether the
 * service has an owner, reads the property and writes it only if it reads false. A failed step
 * ends the routine quietly, and the next signal is the next try.
 */
#include "desktop/accessibilityswitch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString kBusService = QStringLiteral("org.a11y.Bus");
const QString kBusPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kIsEnabled = QStringLiteral("IsEnabled");

// The reply's first argument, or an invalid value when the call failed.
QVariant firstResult(const QDBusConnection& session, const QDBusMessage& call, int timeoutMs) {
    const QDBusMessage reply = session.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first();
}

// Up to three blocking calls in a row, so a timeout of 500 ms can hold the caller for about 1500
// ms.
void switchAccessibilityOn(int timeoutMs) {
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) return;
    // Asking the bus's own service would have the session start it.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << kBusService;
    // A failed call gives an invalid value, which toBool() turns to false: it counts as no owner.
    if (!firstResult(session, hasOwner, timeoutMs).toBool()) return;

    QDBusMessage get =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Get"));
    get << kStatus << kIsEnabled;
    const QVariant enabled = firstResult(session, get, timeoutMs);
    // Get wraps its result in a D-Bus variant, hence the unwrapping before toBool().
    if (!enabled.isValid() || enabled.value<QDBusVariant>().variant().toBool()) return;

    QDBusMessage set =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties, QStringLiteral("Set"));
    set << kStatus << kIsEnabled << QVariant::fromValue(QDBusVariant(true));
    session.call(set, QDBus::Block, timeoutMs);
}

}  // namespace

TAccessibilityKeeper::TAccessibilityKeeper(int timeoutMs) : timeoutMs_(timeoutMs) {
    switchAccessibilityOn(timeoutMs_);
    QDBusConnection::sessionBus().connect(
        kBusService, kBusPath, kProperties, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void TAccessibilityKeeper::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                             const QStringList& invalidated) {
    if (interface != kStatus) return;
    const auto enabled = changed.find(kIsEnabled);
    // An invalidated property comes without its value, so it is read anew. The signal caused by
    // our own Set carries true and stops here, so no loop arises.
    if ((enabled != changed.end() && !enabled->toBool()) || invalidated.contains(kIsEnabled))
        switchAccessibilityOn(timeoutMs_);
}
