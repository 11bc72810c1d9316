#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "desktop/hotkey.h"

// A global key through the desktop portal's GlobalShortcuts interface, for Wayland sessions
// where no client can grab keys. One shortcut, "lookup", in a session with a fixed token so
// the desktop's shortcut settings keep one entry for Zelto across runs; the desktop has the
// last word on the key (on KDE its shortcut registry, which knows when the key the portal
// names went to another action). Every exchange is asynchronous: registerHotkey only asks,
// and a refusal arrives later as registrationFailed.
class TPortalHotkey : public THotkey {
    Q_OBJECT
public:
    // answerMs bounds every call and the session's answer; past it the portal counts as
    // absent. The binding's answer has no bound: the desktop may be asking the user.
    explicit TPortalHotkey(QDBusConnection bus = QDBusConnection::sessionBus(),
                           int answerMs = 10000);
    ~TPortalHotkey() override;

    // False at once without a session bus, or for a second id: the one shortcut is taken.
    bool registerHotkey(int id, QKeyCombination combination) override;
    void unregisterHotkey(int id) override;
    bool keepsFocus() const override { return true; }

    // The portal's name for a combination: "ALT+SHIFT+F9".
    static QString triggerOf(QKeyCombination combination);

private slots:
    void onSessionResponse(uint response, const QVariantMap& results);
    void onBindResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);

private:
    void createSession();
    void bindShortcuts();
    // Fails unless the desktop gave the shortcut a key that is really Zelto's.
    void confirmKey(const QString& trigger);
    // Sends a portal call whose answer comes as the Response signal of a request object;
    // listens on that object before sending so the answer cannot slip by.
    void request(const QString& method, const QList<QVariant>& arguments, QVariantMap options,
                 const char* responseSlot, bool boundedAnswer);
    void stopListening();
    void fail();
    void closeSession();

    QDBusConnection bus_;
    int answerMs_;
    std::optional<int> id_;
    QString trigger_;
    QString requestPath_;
    const char* responseSlot_ = nullptr;
    QString session_;
    uint requests_ = 0;
};
