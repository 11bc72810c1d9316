// zelto-bench-ui FILE: the window's speed on a dictionary file.
//   key_to_paint_x11_ms_p50/p95
//                              a letter typed into the search box through XTest (press and
//                              release at once, as a typing tool sends them) to the window's
//                              last damage on the X server, as another client sees it (300
//                              letters of typed prefixes; the caret does not blink)
//   key_damage_kpx_p50         the window's area those letters damage, in thousands of pixels
//   key_delivery_x11_ms_p50/p95
//                              of that time, the press's way to the search box's key event:
//                              the X server, the window manager and Qt's event reading
//   key_via_accessibility_bus_share
//                              the share of those presses that reached the box only after a
//                              round trip to the accessibility registry: Qt's bridge holds
//                              every key back for one while any assistive client listens for
//                              events (Zelto's own capture among them)
//   keyup_to_paint_ms_p50/p95  the same in-process, the breakdown: a key release in the
//                              search box to the end of the repaint of the list, header label
//                              and meaning box (2,000 typed prefixes)
//   start_to_first_entry_ms    window construction to the first entry painted (median of 5)
//   start_empty_ms             the same with the dictionary absent, less the time its message
//                              box stays open (median of 5)
//   list_search_miss_ms        a key typed in the list that matches no headword
//   process_start_to_first_entry_ms
//                              the start of a fresh process to its window painted with the
//                              first entry (median of 5)
//   start_to_first_answer_ms   the start of a fresh process to the result of its first key
//                              painted, the key typed as soon as that window is painted
//                              (median of 5)
//   first_key_to_paint_ms      that first key to its result painted, the index perhaps not
//                              ready yet (median of 5)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/application.h"
#include "bench/ui/x11keys.h"
#include "data/table.h"
#include "ui/UntMain.h"
#include "ui/dbcontrols.h"
#include "ui/grid.h"
#include "ui/searchbox.h"

namespace {

constexpr int kKeyUps = 2000;
constexpr int kX11Keys = 300;
// No damage for this long after a key: its painting is over.
constexpr qint64 kQuietNs = 60'000'000;
constexpr int kStarts = 5;
// Set in a process this benchmark starts: when the start began, on the steady clock, in ns.
constexpr auto kStartedEnv = "ZELTO_BENCH_STARTED_NS";

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * values.size()))];
}

// What the next update request does after the key release: one paint of the three views
// and one flush to the display.
void paintNow(TFrmZelto* window) {
    QRegion region;
    for (QWidget* view : {window->cxGrid1->viewport(), static_cast<QWidget*>(window->cxDBLabel1),
                          window->cxDBMemo1->viewport()})
        region += QRect(view->mapTo(window, QPoint(0, 0)), view->size());
    window->repaint(region);
}

void waitExposed(QWidget* window) {
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// Accepts the program's message box as soon as it shows and measures how long it was open.
class TMessageBoxCloser : public QObject {
public:
    qint64 openNs = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box) return false;
        if (event->type() == QEvent::Show) {
            opened_.start();
            QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide && opened_.isValid()) {
            openNs += opened_.nsecsElapsed();
            opened_.invalidate();
        }
        return false;
    }

private:
    QElapsedTimer opened_;
};

double startMs(const QString& dir, TMessageBoxCloser& closer) {
    closer.openNs = 0;
    QElapsedTimer timer;
    timer.start();
    auto* window = new TFrmZelto({dir});
    window->show();
    waitExposed(window);
    window->repaint();
    const double ms = (timer.nsecsElapsed() - closer.openNs) / 1e6;
    delete window;
    QCoreApplication::processEvents();
    return ms;
}

double medianStartMs(const QString& dir, TMessageBoxCloser& closer) {
    std::vector<double> runs;
    for (int i = 0; i < kStarts; ++i) runs.push_back(startMs(dir, closer));
    return percentile(runs, 0.5);
}

// Prefixes as a user types them: the first letters of headwords spread over the table.
std::vector<double> keyUpTimes(TFrmZelto* window) {
    TJetTable* table = window->dbdata;
    const int rows = table->RecordCount();
    std::vector<double> times;
    TdxBarEdit* box = window->EdtSearch;
    for (int word = 0; rows > 0 && int(times.size()) < kKeyUps; ++word) {
        const QString headword = table->headword(int((word * 7919LL) % rows));
        window->FocusSearchBox();
        for (int i = 0; i < std::min<int>(headword.size(), 6) && int(times.size()) < kKeyUps; ++i) {
            const QString letter = headword.mid(i, 1);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
            QCoreApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, letter);
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(box, &release);
            paintNow(window);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    return times;
}

struct TX11Figures {
    std::vector<double> ms, kilopixels, deliveryMs;
    int viaAccessibilityBus = 0;
};

// Notes when a key press reaches the object it watches, and whether it came straight from
// the display server: the accessibility bridge sends on a copy of the key it held back.
class TPressSeen : public QObject {
public:
    qint64 at = -1;
    bool straight = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            at = steadyNs();
            straight = event->spontaneous();
        }
        return false;
    }
};

// Runs the event loop until the window's painting has been over for a while; returns the
// last damage's time, or -1 when nothing was painted since `since`.
qint64 lastPaintSince(const TX11Keys& keys, qint64 since) {
    QTimer wake;  // the loop waits for events, and the watcher's damage is not one of them
    wake.start(2);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 last = keys.lastDamageNs();
        if (steadyNs() - std::max(since, last) > kQuietNs) return last > since ? last : -1;
    }
}

// Typed prefixes, as keyUpTimes types them, of the headwords' ASCII letters that the
// keyboard map has keys for.
TX11Figures keyToPaintX11(TFrmZelto* window) {
    TX11Figures figures;
    TX11Keys keys(window->winId());
    if (!keys.valid()) return figures;
    QApplication::setCursorFlashTime(0);
    TPressSeen seen;
    window->EdtSearch->installEventFilter(&seen);
    TJetTable* table = window->dbdata;
    const int rows = table->RecordCount();
    for (int word = 0; rows > 0 && word < 100 * kX11Keys && int(figures.ms.size()) < kX11Keys;
         ++word) {
        const QString headword = table->headword(int((word * 7919LL) % rows)).toLower();
        window->FocusSearchBox();
        lastPaintSince(keys, steadyNs());
        for (int i = 0; i < std::min<int>(headword.size(), 6) && headword[i] >= 'a' &&
                        headword[i] <= 'z' && int(figures.ms.size()) < kX11Keys;
             ++i) {
            const quint64 pixels = keys.damagedPixels();
            seen.at = -1;
            const qint64 pressed = keys.type(headword[i]);
            if (pressed < 0) break;
            const qint64 painted = lastPaintSince(keys, pressed);
            if (painted < 0 || seen.at < 0) continue;
            figures.ms.push_back((painted - pressed) / 1e6);
            figures.kilopixels.push_back((keys.damagedPixels() - pixels) / 1e3);
            figures.deliveryMs.push_back((seen.at - pressed) / 1e6);
            figures.viaAccessibilityBus += seen.straight ? 0 : 1;
        }
    }
    return figures;
}

// In the started process: the window as the program shows it, then one key typed into the
// search box the moment the window is painted; prints the ms since the start to that paint
// and to the key's result painted, and the ms from the key to its result.
int firstAnswer(const QString& dir, qint64 startedNs) {
    auto* window = new TFrmZelto({dir});
    window->show();
    waitExposed(window);
    window->repaint();
    const qint64 entryNs = steadyNs();
    TJetTable* table = window->dbdata;
    const QString letter = table->headword(table->RecordCount() / 2).left(1);
    const qint64 keyNs = steadyNs();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(window->EdtSearch, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, letter);
    QCoreApplication::sendEvent(window->EdtSearch, &release);
    paintNow(window);
    const qint64 paintedNs = steadyNs();
    std::printf("%.3f %.3f %.3f\n", (entryNs - startedNs) / 1e6, (paintedNs - startedNs) / 1e6,
                (paintedNs - keyNs) / 1e6);
    delete window;
    return 0;
}

struct TFirstAnswer {
    double entryMs, answerMs, keyMs;
};

// The medians of the started processes' figures.
TFirstAnswer medianFirstAnswerMs(const QString& dir) {
    std::vector<double> entries, answers, keys;
    for (int i = 0; i < kStarts; ++i) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kStartedEnv, QString::number(steadyNs()));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {dir});
        process.waitForFinished(-1);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        entries.push_back(figures.value(0).toDouble());
        answers.push_back(figures.value(1).toDouble());
        keys.push_back(figures.value(2).toDouble());
    }
    return {percentile(entries, 0.5), percentile(answers, 0.5), percentile(keys, 0.5)};
}

}  // namespace

int main(int argc, char** argv) {
    TZeltoApplication application(argc, argv);
    if (const QByteArray started = qgetenv(kStartedEnv); !started.isEmpty() && argc == 2)
        return firstAnswer(QString::fromLocal8Bit(argv[1]), started.toLongLong());
    if (argc != 2 || !QFile::exists(argv[1])) {
        std::fprintf(stderr, "usage: zelto-bench-ui FILE\n");
        return 2;
    }
    QTemporaryDir withFile, empty;
    QFile::link(QFileInfo(argv[1]).absoluteFilePath(), withFile.filePath("Zelto.Mdb"));
    TMessageBoxCloser closer;
    application.installEventFilter(&closer);

    startMs(withFile.path(), closer);  // warms caches: fonts, the file's pages
    const double full = medianStartMs(withFile.path(), closer);
    const double none = medianStartMs(empty.path(), closer);
    const TFirstAnswer first = medianFirstAnswerMs(withFile.path());

    auto* window = new TFrmZelto({withFile.path()});
    window->show();
    waitExposed(window);
    window->activateWindow();
    const std::vector<double> times = keyUpTimes(window);
    const TX11Figures x11 = keyToPaintX11(window);
    window->cxGrid1->setFocus();
    QKeyEvent miss(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "\u0416");
    QElapsedTimer missTimer;
    missTimer.start();
    QCoreApplication::sendEvent(window->cxGrid1, &miss);
    const double missMs = missTimer.nsecsElapsed() / 1e6;
    delete window;

    std::printf("entries: %d\n", [&] {
        TFrmZelto probe({withFile.path()});
        return probe.dbdata->RecordCount();
    }());
    if (!x11.ms.empty()) {
        std::printf("key_to_paint_x11_ms_p50: %.3f\n", percentile(x11.ms, 0.5));
        std::printf("key_to_paint_x11_ms_p95: %.3f\n", percentile(x11.ms, 0.95));
        std::printf("key_damage_kpx_p50: %.1f\n", percentile(x11.kilopixels, 0.5));
        std::printf("key_delivery_x11_ms_p50: %.3f\n", percentile(x11.deliveryMs, 0.5));
        std::printf("key_delivery_x11_ms_p95: %.3f\n", percentile(x11.deliveryMs, 0.95));
        std::printf("key_via_accessibility_bus_share: %.2f\n",
                    double(x11.viaAccessibilityBus) / x11.ms.size());
    }
    if (!times.empty()) {
        std::printf("keyup_to_paint_ms_p50: %.3f\n", percentile(times, 0.5));
        std::printf("keyup_to_paint_ms_p95: %.3f\n", percentile(times, 0.95));
    }
    std::printf("start_to_first_entry_ms: %.2f\n", full);
    std::printf("start_empty_ms: %.2f\n", none);
    std::printf("list_search_miss_ms: %.2f\n", missMs);
    std::printf("process_start_to_first_entry_ms: %.2f\n", first.entryMs);
    std::printf("start_to_first_answer_ms: %.2f\n", first.answerMs);
    std::printf("first_key_to_paint_ms: %.2f\n", first.keyMs);
    return 0;
}
