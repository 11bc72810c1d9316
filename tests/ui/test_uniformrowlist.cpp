// The headword list's arithmetic geometry against Qt's own list, which lays out every row:
// the same model, size and steps must give the same rows, places and pixels.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "ui/uniformrowlist.h"

// Puts a plain QListView and a TUniformRowList side by side on one shared model and drives both
// with the same steps. After each step compare() checks that current row, scroll position, hit
// testing, row rectangles and painted pixels agree, so Qt's list serves as the expected result.
// init() builds the pair anew for each test or data row, and cleanup() removes it.
class TestUniformRowList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepsLandAsInQtsList_data();
    void stepsLandAsInQtsList();
    void aResetToFewerRowsWhileScrolledFar();

private:
    using Step = std::function<void(QListView*)>;
    void compare(const char* what);

    QStringListModel model_;
    QWidget* window_ = nullptr;
    QListView* reference_ = nullptr;
    TUniformRowList* list_ = nullptr;
};

// Lets the steps travel through the QFETCH data table, whose columns need a type known to Qt's
// meta-object system.
Q_DECLARE_METATYPE(std::function<void(QListView*)>)

namespace {

QStringList rows(int count) {
    QStringList headwords;
    for (int i = 0; i < count; ++i) headwords << QString("headword %1").arg(i);
    return headwords;
}

// Positive notches scroll down: a notch is 120 units of angle and a negative delta moves towards
// later rows, so 2 notches send -240.
void wheel(QListView* view, int notches) {
    const QPoint at(10, 10);
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), {}, {0, -120 * notches}, Qt::NoButton,
                      {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

}  // namespace

// The model is a member and outlives the window, so its strings are set again here in case the
// previous test shortened them.
void TestUniformRowList::init() {
    model_.setStringList(rows(3000));
    // Side by side in one window whose focus is elsewhere, so both paint alike.
    window_ = new QWidget;
    window_->resize(600, 260);
    auto* focus = new QLineEdit(window_);
    reference_ = new QListView(window_);
    reference_->setUniformItemSizes(true);
    list_ = new TUniformRowList(window_);
    int x = 0;
    // The views share the model but each keeps its own selection model and scroll bar, which is
    // why each step has to be applied to both.
    for (QListView* view : {reference_, static_cast<QListView*>(list_)}) {
        view->setModel(&model_);
        view->setFocusPolicy(Qt::NoFocus);
        // As the headword list has it: scrolled by keys and wheel only.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Not a whole number of rows high: the partly shown row must agree too.
        view->setGeometry(x += 10, 40, 240, 203);
        x += 240;
    }
    window_->show();
    focus->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

// The line edit and both views are children of the window and go with it.
void TestUniformRowList::cleanup() { delete window_; }

void TestUniformRowList::compare(const char* what) {
    // Layouts and scroll bar ranges may still be waiting in the event queue; they are settled
    // before anything is read.
    QApplication::processEvents();
    QCOMPARE(list_->currentIndex(), reference_->currentIndex());
    QCOMPARE(list_->verticalScrollBar()->value(), reference_->verticalScrollBar()->value());
    QCOMPARE(list_->verticalScrollBar()->maximum(), reference_->verticalScrollBar()->maximum());
    for (const QPoint at : {QPoint(5, 0), QPoint(5, 100), QPoint(200, 202)})
        QCOMPARE(list_->indexAt(at), reference_->indexAt(at));
    // Only rows the reference shows at least partly are compared. After a reset to fewer rows, the
    // higher numbers give invalid indexes with empty rectangles and drop out the same way.
    for (const int row : {0, 1, 17, 1500, 2999}) {
        const QModelIndex index = model_.index(row);
        if (reference_->visualRect(index).intersects(reference_->viewport()->rect()))
            QCOMPARE(list_->visualRect(index), reference_->visualRect(index));
    }
    const QImage drawn = list_->viewport()->grab().toImage();
    const QImage expected = reference_->viewport()->grab().toImage();
    // Both pictures are kept in the working directory for viewing. The name holds only the data
    // row's tag, so a later differing step of the same row overwrites them.
    if (drawn != expected) {
        drawn.save(QString("uniformrowlist-%1.png").arg(what));
        expected.save(QString("uniformrowlist-%1-expected.png").arg(what));
        QFAIL(qPrintable(QString("%1: the painted rows differ").arg(what)));
    }
}

void TestUniformRowList::stepsLandAsInQtsList_data() {
    QTest::addColumn<QList<Step>>("steps");
    // These helpers capture their arguments by value, because the steps run after this function
    // has returned. Keys are sent straight to the view, which therefore needs no focus.
    const auto key = [](Qt::Key k) { return [k](QListView* v) { QTest::keyClick(v, k); }; };
    const auto scroll = [](int row, QAbstractItemView::ScrollHint hint) {
        return [row, hint](QListView* v) { v->scrollTo(v->model()->index(row, 0), hint); };
    };
    const auto current = [](int row) {
        return [row](QListView* v) { v->setCurrentIndex(v->model()->index(row, 0)); };
    };
    const auto click = [](QPoint at) {
        return [at](QListView* v) { QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at); };
    };
    using H = QAbstractItemView;
    QTest::newRow("cursor keys") << QList<Step>{key(Qt::Key_Down), key(Qt::Key_Down),
                                                key(Qt::Key_Up), key(Qt::Key_Down)};
    QTest::newRow("pages and ends") << QList<Step>{
        current(3),       key(Qt::Key_PageDown), key(Qt::Key_PageDown), key(Qt::Key_PageUp),
        key(Qt::Key_End), key(Qt::Key_PageUp),   key(Qt::Key_Home)};
    QTest::newRow("far rows followed")
        << QList<Step>{current(1500), current(1480), current(2999), current(0), current(2990)};
    // The last two ask for places that cannot be reached: row 2998 of 3000 cannot stand at the
    // top, nor row 2 in the centre, so the scroll position has to stop at its limits.
    QTest::newRow("scroll hints") << QList<Step>{
        scroll(1500, H::EnsureVisible),    scroll(1500, H::PositionAtTop),
        scroll(1500, H::PositionAtCenter), scroll(1500, H::PositionAtBottom),
        scroll(2998, H::PositionAtTop),    scroll(2, H::PositionAtCenter)};
    QTest::newRow("wheel") << QList<Step>{[](QListView* v) { wheel(v, 2); },
                                          [](QListView* v) { wheel(v, -1); },
                                          [](QListView* v) { wheel(v, -5); }};
    // With row 700 at the top, the clicks land near the upper edge, in the middle and near the
    // lower edge; the key then moves on from the row clicked last.
    QTest::newRow("clicks after scrolling")
        << QList<Step>{scroll(700, H::PositionAtTop), click({30, 5}), click({30, 120}),
                       click({30, 201}), key(Qt::Key_Down)};
}

void TestUniformRowList::stepsLandAsInQtsList() {
    QFETCH(QList<Step>, steps);
    compare("start");
    // A failed check leaves compare() but not this loop, and the test stays marked as failed, so
    // the warning repeats for the later steps. The first number printed is the one to look at.
    for (int i = 0; i < steps.size(); ++i) {
        steps[i](reference_);
        steps[i](list_);
        compare(QTest::currentDataTag());
        if (QTest::currentTestFailed()) qWarning("at step %d", i);
    }
}

void TestUniformRowList::aResetToFewerRowsWhileScrolledFar() {
    for (QListView* view : {reference_, static_cast<QListView*>(list_)}) {
        // Making row 2500 current also scrolls to it, so the reset finds both views at an offset
        // far beyond the five rows that remain.
        view->setCurrentIndex(model_.index(2500));
    }
    model_.setStringList(rows(5));
    compare("reset");
    // An absolute check besides the comparison: the first remaining row must be back at the top,
    // not merely wherever the reference has it.
    QCOMPARE(list_->indexAt({5, 0}).row(), 0);
}

QTEST_MAIN(TestUniformRowList)
#include "test_uniformrowlist.moc"
