#include "ui/grid.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "data/datasource.h"
#include "data/table.h"
#include "ui/gridview.h"
#include "ui/styles.h"

QString TcxGrid::NoDataToDisplayText = "<No data to display>";

namespace {

// Whether the text fits without measuring it, which takes as long as drawing it: no glyph of
// the font is wider than its widest, and Latin letters (Turkish ones among them) come from
// the font itself, never from a wider fallback.
bool fitsSurely(const QString& text, const QFontMetricsF& metrics, int width) {
    if (text.size() * metrics.maxWidth() > width) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x250; });
}

// Paints a row in the style sheet's colours: even and odd rows, the selection while the list
// has the focus and the inactive selection otherwise, with a grid line under each row.
class TGridRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto* grid = static_cast<const QAbstractItemView*>(parent());
        const auto* styles = static_cast<TcxGridDBTableView*>(grid->model())->Styles();
        const bool selected = option.state & QStyle::State_Selected;
        const TcxStyle* look = selected ? (grid->hasFocus() ? styles->Selection : styles->Inactive)
                               : index.row() % 2 == 0 ? styles->ContentEven
                                                      : styles->ContentOdd;
        const QRect& row = option.rect;
        painter->fillRect(row.adjusted(0, 0, 0, -1), look->Color);
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1),
                          option.palette.color(QPalette::Mid));
        painter->setFont(look->Font);
        painter->setPen(look->TextColor);
        // One line at its baseline, where a rectangle's vertical centring would put it: text
        // drawn into a rectangle is broken into lines first, most of the cost of a row.
        const QRect textRect = row.adjusted(3, 0, -3, -1);
        const QFontMetricsF metrics(painter->font(), painter->device());
        QString text = index.data().toString();
        if (!fitsSurely(text, metrics, textRect.width()) &&
            metrics.horizontalAdvance(text) > textRect.width())
            text = metrics.elidedText(text, Qt::ElideRight, textRect.width());
        const qreal top = (textRect.height() - (metrics.ascent() + metrics.descent())) / 2;
        painter->drawText(QPointF(textRect.left(), textRect.top() + top + metrics.ascent()), text);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const auto* grid = static_cast<const QAbstractItemView*>(parent());
        const auto* styles = static_cast<TcxGridDBTableView*>(grid->model())->Styles();
        const QFontMetrics metrics(styles->Content->Font);
        return {option.rect.width(), metrics.height() + 4};
    }
};

}  // namespace

TcxGrid::TcxGrid(QWidget* parent, const QString& name) : TUniformRowList(parent) {
    setObjectName(name);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new TGridRowDelegate(this));
}

TcxGridDBTableView* TcxGrid::view() const { return static_cast<TcxGridDBTableView*>(model()); }

void TcxGrid::setLevel(TcxGridLevel* level) {
    setModel(level->GridView);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, level->GridView->Styles()->Content->Color);
    colours.setColor(QPalette::Text, level->GridView->Styles()->Content->TextColor);
    setPalette(colours);
    connect(level->GridView, &TcxGridDBTableView::CurrentRecordChanged, this,
            &TcxGrid::followRecord);
}

void TcxGrid::followRecord(int row) {
    if (row != currentIndex().row()) searchText_.clear();
    following_ = true;
    if (row < 0) {
        setCurrentIndex({});
    } else {
        const QModelIndex index = model()->index(row, 0);
        setCurrentIndex(index);
        scrollTo(index);
    }
    following_ = false;
}

void TcxGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (following_ || !current.isValid()) return;
    searchText_.clear();
    view()->MoveTo(current.row());
}

bool TcxGrid::incrementalSearch(const QString& text) {
    const int rows = model()->rowCount();
    if (rows == 0) return false;
    const int start = std::max(currentIndex().row(), 0);
    const int row = view()->DataSource()->DataSet()->findHeadword(text, start);
    if (row < 0) return false;
    const QString kept = text;
    setCurrentIndex(model()->index(row, 0));
    searchText_ = kept;
    return true;
}

void TcxGrid::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (printable) {
        incrementalSearch(searchText_ + typed);
        return;
    }
    if (event->key() == Qt::Key_Backspace && !searchText_.isEmpty()) {
        searchText_.chop(1);
        return;
    }
    if (event->key() == Qt::Key_Escape && !searchText_.isEmpty()) {
        searchText_.clear();
        return;
    }
    if (moveTableCursor(event->key())) return;
    QListView::keyPressEvent(event);
}

bool TcxGrid::moveTableCursor(int key) {
    // One row up or down and the ends are the table's own moves, so the cursor's BOF and EOF
    // flags (and the buttons that follow them) come out as with the toolbar.
    if (model()->rowCount() == 0) return false;
    TJetTable* table = view()->DataSource()->DataSet();
    switch (key) {
        case Qt::Key_Up:
            table->Prior();
            return true;
        case Qt::Key_Down:
            table->Next();
            return true;
        case Qt::Key_Home:
            table->First();
            return true;
        case Qt::Key_End:
            table->Last();
            return true;
        default:
            return false;
    }
}

void TcxGrid::focusOutEvent(QFocusEvent* event) {
    searchText_.clear();
    QListView::focusOutEvent(event);
}

void TcxGrid::paintEvent(QPaintEvent* event) {
    TUniformRowList::paintEvent(event);
    if (model() && model()->rowCount() == 0 && !NoDataToDisplayText.isEmpty()) {
        QPainter painter(viewport());
        painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                         NoDataToDisplayText);
    }
}

void TcxGrid::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_) popupMenu_->popup(event->globalPos());
}
