#include "ui/keyboardpanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "desktop/keyboardstate.h"

TdxStatusBarKeyboardStatePanel::TdxStatusBarKeyboardStatePanel(QWidget* parent)
    : QWidget(parent), keyboard_(createKeyboardState()) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    caps_ = addCaption("CAPS");
    num_ = addCaption("NUM");
    scroll_ = addCaption("SCRL");
    insert_ = addCaption("OVR");
    // Width of the four captions in their widest state, so INS/OVR never shifts the others.
    insert_->setMinimumWidth(insert_->fontMetrics().horizontalAdvance("OVR"));
    qApp->installEventFilter(this);
    UpdateState();
}

TdxStatusBarKeyboardStatePanel::~TdxStatusBarKeyboardStatePanel() = default;

QLabel* TdxStatusBarKeyboardStatePanel::addCaption(const QString& text) {
    auto* caption = new QLabel(text, this);
    layout()->addWidget(caption);
    return caption;
}

void TdxStatusBarKeyboardStatePanel::showToggle(QLabel* caption, bool on) {
    // Off: halfway from the text colour to the bar's, dimmed yet legible on a light and a
    // dark palette alike (the palette's shadow colour all but vanishes on a dark one).
    const QColor text = palette().color(QPalette::WindowText);
    const QColor bar = palette().color(QPalette::Window);
    const QColor off =
        QColor::fromRgbF((text.redF() + bar.redF()) / 2, (text.greenF() + bar.greenF()) / 2,
                         (text.blueF() + bar.blueF()) / 2);
    QPalette colours = caption->palette();
    colours.setColor(QPalette::WindowText, on ? text : off);
    caption->setPalette(colours);
}

void TdxStatusBarKeyboardStatePanel::UpdateState() {
    const TKeyboardLeds leds = keyboard_->Leds();
    showToggle(caps_, leds.capsLock);
    showToggle(num_, leds.numLock);
    showToggle(scroll_, leds.scrollLock);
    insert_->setText(overwrite_ ? "OVR" : "INS");
    showToggle(insert_, overwrite_);
}

void TdxStatusBarKeyboardStatePanel::timerEvent(QTimerEvent* event) {
    if (event->timerId() != lookAgain_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    lookAgain_.stop();
    UpdateState();
}

bool TdxStatusBarKeyboardStatePanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // The server has toggled a lock's LED before the press reaches us. A key event
            // unhandled by its widget passes here again on its way to the parents.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (event == lastKeyEvent_ && key->timestamp() == lastKeyTimestamp_) break;
            lastKeyEvent_ = event;
            lastKeyTimestamp_ = key->timestamp();
            switch (key->key()) {
                case Qt::Key_Insert:
                    if (!key->isAutoRepeat()) overwrite_ = !overwrite_;
                    [[fallthrough]];
                case Qt::Key_CapsLock:
                case Qt::Key_NumLock:
                case Qt::Key_ScrollLock:
                    UpdateState();
                    break;
                default:
                    lookAgain_.start(0, this);
                    break;
            }
            break;
        }
        case QEvent::KeyRelease:
            lastKeyEvent_ = nullptr;
            break;
        case QEvent::WindowActivate:
            if (watched == window()) UpdateState();
            break;
        case QEvent::PaletteChange:  // the desktop's palette changed
            if (watched == this) UpdateState();
            break;
        default:
            break;
    }
    return false;
}
