#pragma once

#include <QObject>
#include <QString>

// One Zelto per user session. The first start takes the session's name for Zelto; a later
// start hands its word to the copy holding it and ends. Nothing is written to disk.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when this process now stands for the session's Zelto, and also where the session
    // has no way to tell (no session bus): then every start runs on its own.
    bool claim();
    // Has the running copy show its window, looking word up unless it is empty, with this
    // start's activation token (Wayland) so that the desktop lets it come to the front.
    // False when no copy answered.
    static bool handOver(const QString& word);

signals:
    // A later start's request, its activation token already in XDG_ACTIVATION_TOKEN.
    void showRequested(const QString& word);
};
