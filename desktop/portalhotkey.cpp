#include "desktop/portalhotkey.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QKeySequence>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionToken = QStringLiteral("zelto");
const QString kShortcutId = QStringLiteral("lookup");
const QString kShortcutDescription = QStringLiteral("Odaktaki metni Zelto'da ara");
const QString kShortcutRegistry = QStringLiteral("org.kde.kglobalaccel");

struct TPortalShortcut {
    QString id;
    QVariantMap properties;
};
using TPortalShortcuts = QList<TPortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const TPortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TPortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(TPortalShortcut)
Q_DECLARE_METATYPE(TPortalShortcuts)

namespace {

TPortalShortcuts shortcutsFor(const QString& trigger) {
    return {{kShortcutId,
             {{QStringLiteral("description"), kShortcutDescription},
              {QStringLiteral("preferred_trigger"), trigger}}}};
}

// The trigger the desktop settled on for our shortcut; empty when it gave none (the key
// belongs to something else) or left the shortcut out.
QString boundTrigger(const QVariantMap& results) {
    const QVariant list = results.value(QStringLiteral("shortcuts"));
    if (!list.canConvert<QDBusArgument>()) return {};
    for (const TPortalShortcut& shortcut : qdbus_cast<TPortalShortcuts>(list))
        if (shortcut.id == kShortcutId)
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    return {};
}

// Some portals give the session handle as a string, others as an object path.
QString pathOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Our unique name as the portal writes it in the paths it makes for us.
QString senderOf(const QDBusConnection& bus) { return bus.baseService().mid(1).replace('.', '_'); }

void closeSessionAt(QDBusConnection& bus, const QString& session) {
    bus.send(QDBusMessage::createMethodCall(kService, session,
                                            QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Close")));
}

}  // namespace

// Waits, on its own, for the answer to a session request its hotkey no longer wants, and
// closes the session it brings.
class TLateSessionCloser : public QObject {
    Q_OBJECT
public:
    // The application's child, as it outlives the hotkey. An answer that had already
    // reached the hotkey unread never comes here: the session it announced is closed at once
    // by the path the portal derives from our token.
    TLateSessionCloser(QDBusConnection bus, const QString& requestPath, int answerMs)
        : QObject(QCoreApplication::instance()), bus_(std::move(bus)) {
        bus_.connect(kService, requestPath, kRequestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
        closeSessionAt(
            bus_,
            QStringLiteral("%1/session/%2/%3").arg(kDesktopPath, senderOf(bus_), kSessionToken));
        QTimer::singleShot(answerMs, this, &QObject::deleteLater);
    }

private slots:
    void onResponse(uint response, const QVariantMap& results) {
        const QString session = pathOf(results.value(QStringLiteral("session_handle")));
        if (response == 0 && !session.isEmpty()) closeSessionAt(bus_, session);
        deleteLater();
    }

private:
    QDBusConnection bus_;
};

TPortalHotkey::TPortalHotkey(QDBusConnection bus, int answerMs)
    : bus_(std::move(bus)), answerMs_(answerMs) {
    qDBusRegisterMetaType<TPortalShortcut>();
    qDBusRegisterMetaType<TPortalShortcuts>();
}

TPortalHotkey::~TPortalHotkey() {
    // Past the application's end the bus is gone, and the portal drops the session of a
    // client that left.
    if (QCoreApplication::instance()) closeSession();
}

QString TPortalHotkey::triggerOf(QKeyCombination combination) {
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier) parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier) parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier) parts << QStringLiteral("LOGO");
    const QString key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
    if (key.isEmpty()) return {};
    parts << key;
    return parts.join('+');
}

bool TPortalHotkey::registerHotkey(int id, QKeyCombination combination) {
    if (!bus_.isConnected() || (id_ && *id_ != id)) return false;
    const QString trigger = triggerOf(combination);
    if (trigger.isEmpty()) return false;
    id_ = id;
    trigger_ = trigger;
    if (!session_.isEmpty())
        bindShortcuts();
    else if (requestPath_.isEmpty())
        createSession();
    // else the session on its way binds the new trigger when it arrives
    return true;
}

void TPortalHotkey::unregisterHotkey(int id) {
    if (id_ != id) return;
    closeSession();
    id_.reset();
}

void TPortalHotkey::createSession() {
    // KDE Plasma 5.27 takes the shortcuts only from this non-standard option; the
    // standard BindShortcuts list follows for the other desktops.
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), kSessionToken},
             {QStringLiteral("shortcuts"), QVariant::fromValue(shortcutsFor(trigger_))}},
            SLOT(onSessionResponse(uint, QVariantMap)), true);
}

void TPortalHotkey::bindShortcuts() {
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session_)),
             QVariant::fromValue(shortcutsFor(trigger_)), QString()},
            {}, SLOT(onBindResponse(uint, QVariantMap)), false);
}

void TPortalHotkey::request(const QString& method, const QList<QVariant>& arguments,
                            QVariantMap options, const char* responseSlot, bool boundedAnswer) {
    stopListening();
    // Unique in the process, not per hotkey: a late closer left by an earlier hotkey
    // listens on its request's path and must never hear this one's answer.
    static uint tokens = 0;
    ++requests_;
    const QString token = QStringLiteral("zelto%1").arg(++tokens);
    requestPath_ = QStringLiteral("%1/request/%2/%3").arg(kDesktopPath, senderOf(bus_), token);
    responseSlot_ = responseSlot;
    bus_.connect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                 responseSlot_);
    options.insert(QStringLiteral("handle_token"), token);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kDesktopPath, kInterface, method);
    call.setArguments(QList<QVariant>(arguments) << options);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerMs_), this);
    const uint asked = requests_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (asked != requests_ || requestPath_.isEmpty()) return;  // superseded
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) return fail();
                // Portals older than the handle_token convention choose the path themselves.
                const QString path = reply.value().path();
                if (path != requestPath_) {
                    const char* slot = responseSlot_;
                    stopListening();
                    requestPath_ = path;
                    responseSlot_ = slot;
                    bus_.connect(kService, requestPath_, kRequestInterface,
                                 QStringLiteral("Response"), this, responseSlot_);
                }
            });
    if (boundedAnswer)
        QTimer::singleShot(answerMs_, this, [this, asked] {
            if (asked == requests_ && !requestPath_.isEmpty()) fail();
        });
}

void TPortalHotkey::stopListening() {
    if (requestPath_.isEmpty()) return;
    bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                    responseSlot_);
    requestPath_.clear();
    responseSlot_ = nullptr;
}

void TPortalHotkey::onSessionResponse(uint response, const QVariantMap& results) {
    stopListening();
    session_ = pathOf(results.value(QStringLiteral("session_handle")));
    if (response != 0 || session_.isEmpty()) return fail();
    bus_.connect(kService, kDesktopPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // KDE Plasma 5.27 binds the shortcuts given with the session and answers with them; its
    // BindShortcuts would open the desktop's shortcut settings at every start.
    if (results.contains(QStringLiteral("shortcuts")))
        confirmKey(boundTrigger(results));
    else
        bindShortcuts();
}

void TPortalHotkey::onBindResponse(uint response, const QVariantMap& results) {
    stopListening();
    if (response != 0) return fail();
    confirmKey(boundTrigger(results));
}

void TPortalHotkey::confirmKey(const QString& trigger) {
    if (trigger.isEmpty()) return fail();
    // KDE's shortcut registry knows who holds the key: Plasma 5.27 reports the preferred
    // trigger even when the key stays with another action. Without the registry (other
    // desktops) the portal's word stands.
    const QKeySequence key = QKeySequence::fromString(trigger, QKeySequence::PortableText);
    if (key.isEmpty()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShortcutRegistry, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
        QStringLiteral("action"));
    call.setAutoStartService(false);  // only a running desktop's registry has a say
    call << key[0].toCombined();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, answerMs_), this);
    const uint asked = requests_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, asked](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (asked != requests_) return;  // the session is gone
                const QDBusPendingReply<QStringList> holder = *finished;
                // component, action, and their names as the desktop shows them
                if (holder.isValid() &&
                    (holder.value().size() < 4 || holder.value()[1] != kShortcutId ||
                     holder.value()[3] != kShortcutDescription))
                    fail();
            });
}

void TPortalHotkey::onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong,
                                const QVariantMap& options) {
    if (!id_ || session.path() != session_ || shortcut != kShortcutId) return;
    // Qt's Wayland client spends this token on the window's next activation request, which
    // lets a strict compositor hand the focus over (portals from 1.21 send one).
    const QString token = options.value(QStringLiteral("activation_token")).toString();
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    emit activated(*id_);
}

void TPortalHotkey::fail() {
    if (!id_) return;
    const int id = *id_;
    closeSession();
    id_.reset();
    emit registrationFailed(id);
}

void TPortalHotkey::closeSession() {
    // The portal keeps a session whose client let go before it was answered (calling off the
    // request does not close it), and the next one for the same path would be refused.
    if (session_.isEmpty() && !requestPath_.isEmpty())
        new TLateSessionCloser(bus_, requestPath_, answerMs_);
    stopListening();
    ++requests_;  // answers still on their way belong to nothing now
    if (session_.isEmpty()) return;
    bus_.disconnect(kService, kDesktopPath, kInterface, QStringLiteral("Activated"), this,
                    SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    closeSessionAt(bus_, session_);
    session_.clear();
}

#include "portalhotkey.moc"
