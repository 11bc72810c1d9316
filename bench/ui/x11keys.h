#pragma once

#include <QChar>
#include <atomic>
#include <memory>
#include <thread>

struct _XDisplay;

// A window as another X client sees it: letters typed into it through XTest, and the
// damage its painting leaves on the server, each noted on the steady clock as it arrives.
class TX11Keys {
public:
    // Watches the window; valid() is false where the server lacks XTest or Damage.
    explicit TX11Keys(unsigned long window);
    ~TX11Keys();
    bool valid() const { return valid_; }
    // Presses and releases the letter's key, as a typing tool does; the press's time in
    // steady-clock ns, or -1 when the keyboard map has no key for the letter.
    qint64 type(QChar letter);
    qint64 lastDamageNs() const { return lastDamageNs_; }
    // Damaged pixels so far, the rectangles added up.
    quint64 damagedPixels() const { return damagedPixels_; }

private:
    void watch();

    _XDisplay* keys_ = nullptr;
    _XDisplay* damage_ = nullptr;
    bool valid_ = false;
    int damageEvent_ = 0;
    std::atomic<qint64> lastDamageNs_ = 0;
    std::atomic<quint64> damagedPixels_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread watcher_;
};
