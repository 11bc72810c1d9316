#pragma once

#include <QStackedWidget>

// Pages that replace one another without tabs. Ctrl+Tab shows the next page and
// Ctrl+Shift+Tab the previous one, wrapping around, from any control on a page that does
// not take Tab itself.
class TcxPageControl : public QStackedWidget {
    Q_OBJECT
public:
    TcxPageControl(QWidget* parent, const QString& name);

    int ActivePageIndex() const { return currentIndex(); }
    void setActivePageIndex(int index) { setCurrentIndex(index); }

private:
    void stepPage(int step);
};
