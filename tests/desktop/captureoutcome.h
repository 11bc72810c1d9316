#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QString>

#include "base/error.h"
#include "desktop/foreigntext.h"

// Generous: only a hung bus call could come near it.
constexpr int kHangGuardMs = 5000;

// The captured text, or the failure's message marked as one.
inline QString outcome(TForeignText& capture) {
    QElapsedTimer took;
    took.start();
    QString result;
    try {
        result = capture.focusedText();
    } catch (const EZeltoError& error) {
        result = "failure: " + error.message();
    }
    EXPECT_LT(took.elapsed(), kHangGuardMs) << "the capture hung";
    return result;
}
