#pragma once

#include <QBasicTimer>
#include <QEvent>
#include <QWidget>
#include <memory>

class QLabel;
class TKeyboardState;

// The status bar's keyboard-state panel: CAPS, NUM, SCRL from the keyboard's LEDs and
// INS/OVR from Zelto's own Insert toggle; a key that is off is drawn dimmed.
// It looks again at every key press and whenever the window becomes active: at once for the
// keys it shows, which light their LED with the press; after the key's answer is painted for
// any other, which only catches a light set from elsewhere (xset) and must not hold that
// answer up with its round trips to the display server.
class TdxStatusBarKeyboardStatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TdxStatusBarKeyboardStatePanel(QWidget* parent);
    ~TdxStatusBarKeyboardStatePanel() override;

    bool InsertToggle() const { return overwrite_; }
    void UpdateState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QLabel* addCaption(const QString& text);
    void showToggle(QLabel* caption, bool on);

    std::unique_ptr<TKeyboardState> keyboard_;
    QLabel* caps_;
    QLabel* num_;
    QLabel* scroll_;
    QLabel* insert_;
    bool overwrite_ = false;
    const QEvent* lastKeyEvent_ = nullptr;
    quint64 lastKeyTimestamp_ = 0;
    // A zero timer fires after the posted events, the window's repaint among them.
    QBasicTimer lookAgain_;
};
