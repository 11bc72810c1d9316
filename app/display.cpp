/*
 * Runs the given call under a temporary message handler, which gathers what Qt says in a list
 * local to CreateWithGraphicalSession and reached through a shared pointer. Afterwards the former
 * handler is put back and the messages are replayed in their order.
 */
#include "app/display.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Holds its own copy of the category, as the context carries only a bare pointer.
struct THeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Guards the pointer and the list, since Qt may call the handler from several threads.
std::mutex heldLock;
QList<THeldMessage>* held = nullptr;

// Qt's one fatal message at start: its platform plugin found no display to talk to.
void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs("zelto: needs a graphical session; no X11 or Wayland display could be opened\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);  // the half-made application object must not be torn down
    }
    const std::lock_guard lock(heldLock);
    if (held) held->append({type, QByteArray(context.category), text});
}

}  // namespace

void CreateWithGraphicalSession(const std::function<void()>& makeApplication) {
    QList<THeldMessage> messages;
    {
        const std::lock_guard lock(heldLock);
        held = &messages;
    }
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    makeApplication();
    qInstallMessageHandler(previous);
    {
        const std::lock_guard lock(heldLock);
        // Detached before the replay, so that a late call on another thread cannot change the list
        // while it is read.
        held = nullptr;
    }
    for (const THeldMessage& message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previous)
            previous(message.type, context, message.text);
        else
            std::fputs(qPrintable(qFormatLogMessage(message.type, context, message.text) + '\n'),
                       stderr);
    }
}
