/*
 * Docks toolbars side by side and gives them a shared menu that leads to the customize window. The
 * dock registers each toolbar in the manager's Bars as it adds it, and the manager hands that list
 * to the dialog when it is opened.
 */
#include "ui/barmanager.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QToolBar>

#include "ui/customizedialog.h"

namespace {

// The platform style without the toolbar's own frame and item margins, which would push a
// glyph with its caption under it past the dock's height.
class TBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ToolBarFrameWidth || metric == PM_ToolBarItemMargin) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

TdxBarStatic::TdxBarStatic(QObject* owner, const QString& name) : QWidgetAction(owner) {
    setObjectName(name);
}

// The icon, text and tooltip are copied into plain labels once, so they must be set before a
// container asks for the widget; later changes to the action do not reach it.
QWidget* TdxBarStatic::createWidget(QWidget* parent) {
    auto* item = new QWidget(parent);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(3);
    auto* glyph = new QLabel(item);
    glyph->setPixmap(icon().pixmap(16, 16));
    layout->addWidget(glyph);
    layout->addWidget(new QLabel(text(), item));
    item->setToolTip(toolTip());
    return item;
}

TdxBarManager::TdxBarManager(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

void TdxBarManager::PopupBarMenu(const QPoint& globalPos) {
    // popup() returns at once, so the menu lives on the heap without a parent and deletes itself
    // on closing.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction("&Customize...", this, &TdxBarManager::ShowCustomizeDialog);
    menu->popup(globalPos);
}

void TdxBarManager::ShowCustomizeDialog() {
    // The dialog deletes itself when closed, which clears the QPointer, so the next call builds a
    // new one from the current visibility. Bars must not be empty here, since first() supplies the
    // owner window.
    if (!customize_) customize_ = new TCustomizeDialog(Bars.first()->window(), Bars);
    customize_->show();
    customize_->raise();
    customize_->activateWindow();
}

QWidget* TdxBarManager::CustomizeDialog() const { return customize_; }

TdxBarDockControl::TdxBarDockControl(QWidget* parent, const QString& name, TdxBarManager* manager)
    : QWidget(parent), manager_(manager) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
}

void TdxBarDockControl::AddBar(QToolBar* bar) {
    // setStyle takes no ownership: one style serves every docked bar and belongs to the dock.
    if (!barStyle_) {
        barStyle_ = new TBarStyle;
        barStyle_->setParent(this);
    }
    bar->setStyle(barStyle_);
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The constructor's stretch stays last and keeps the bars to one side: with one bar docked
    // count() is 2, so the next goes in at index 1.
    row->insertWidget(row->count() - 1, bar);
    manager_->Bars.append(bar);
}

void TdxBarDockControl::contextMenuEvent(QContextMenuEvent* event) {
    manager_->PopupBarMenu(event->globalPos());
}
