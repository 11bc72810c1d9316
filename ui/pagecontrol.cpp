#include "ui/pagecontrol.h"

#include <QShortcut>

TcxPageControl::TcxPageControl(QWidget* parent, const QString& name) : QStackedWidget(parent) {
    setObjectName(name);
    // The page control itself holds the focus until the user focuses one of its controls.
    setFocusPolicy(Qt::TabFocus);
    const auto bind = [this](QKeySequence keys, int step) {
        auto* shortcut = new QShortcut(keys, this, [this, step] { stepPage(step); });
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1);
}

void TcxPageControl::stepPage(int step) {
    if (count() == 0) return;
    setActivePageIndex((currentIndex() + step + count()) % count());
}
