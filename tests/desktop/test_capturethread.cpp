// The capture's own thread: requests answered on the GUI thread, the newest one only, with
// the capture's failure kept for the taker. The capture here is a stand-in that waits on the
// test, as one on a hung application waits on the bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "desktop/capturethread.h"

namespace {

class THeldCapture : public TForeignText {
public:
    THeldCapture(QSemaphore& release, std::atomic<int>& asked, TFocusChange& report)
        : release_(release), asked_(asked), report_(report) {}
    ~THeldCapture() override { report_ = {}; }

    QString focusedText() override {
        const int n = ++asked_;
        release_.acquire();
        if (n == 3) throw ECaptureFailed(TCaptureFailure::NoText);
        return QString::number(n);
    }
    void onFocusChange(TFocusChange handler) override { report_ = std::move(handler); }

private:
    QSemaphore& release_;
    std::atomic<int>& asked_;
    TFocusChange& report_;
};

struct TAnswer {
    QString text;
    bool failed = false;
    bool onGuiThread = false;
};

TEST(CaptureThreadTest, AnswersTheNewestRequestOnTheGuiThread) {
    QSemaphore release;
    std::atomic<int> asked{0};
    TForeignText::TFocusChange report;
    TCaptureThread thread([&] { return std::make_unique<THeldCapture>(release, asked, report); });
    std::vector<TAnswer> answers;
    const auto answer = [&](const TCaptureResult& result) {
        TAnswer got{{}, false, QThread::currentThread() == qApp->thread()};
        try {
            got.text = result.text();
        } catch (const ECaptureFailed& failure) {
            got.failed = failure.reason() == TCaptureFailure::NoText;
        }
        answers.push_back(got);
    };

    // The first is asked and held; the second, superseded while it waits behind, is never
    // asked; the third is answered.
    thread.request(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));
    thread.request(answer);
    thread.request(answer);
    release.release(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].text.toStdString(), "2");
    EXPECT_TRUE(answers[0].onGuiThread);

    // A failure reaches the taker with its reason.
    asked = 2;
    release.release();
    thread.request(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
    EXPECT_TRUE(answers[1].failed);

    // The capture's reports come to the GUI thread too.
    bool reportedOnGuiThread = false;
    thread.onFocusChange([&](qint64 application, bool gained) {
        reportedOnGuiThread =
            application == 42 && gained && QThread::currentThread() == qApp->thread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(report); }, 5000));
    report(42, true);  // as the bus's dispatch on the capture's thread would
    EXPECT_TRUE(QTest::qWaitFor([&] { return reportedOnGuiThread; }, 5000));
}

}  // namespace
