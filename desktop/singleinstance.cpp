#include "desktop/singleinstance.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

constexpr auto kService = ZELTO_APP_ID;
constexpr auto kPath = "/io/github/zelto/Zelto";
constexpr auto kInterface = ZELTO_APP_ID;
// A running copy still opening a large dictionary answers once its window stands.
constexpr int kAnswerMs = 25000;

// The object later starts call: Show(word, activation token).
class TShowRequests : public QObject {
    Q_OBJECT
public:
    explicit TShowRequests(TSingleInstance* instance) : QObject(instance), instance_(instance) {}

public slots:
    void Show(const QString& word, const QString& activationToken) {
        if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        emit instance_->showRequested(word);
    }

private:
    TSingleInstance* instance_;
};

}  // namespace

bool TSingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true;
    // The object before the name: a start that finds the name finds the object too.
    bus.registerObject(kPath, kInterface, new TShowRequests(this), QDBusConnection::ExportAllSlots);
    if (bus.registerService(kService)) return true;
    bus.unregisterObject(kPath);
    return false;
}

bool TSingleInstance::handOver(const QString& word) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Show");
    call << word << qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kAnswerMs).type() ==
           QDBusMessage::ReplyMessage;
}

#include "singleinstance.moc"
