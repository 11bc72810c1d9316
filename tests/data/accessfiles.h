#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

// Files made by real database engines, kept beside the tests (tests/data/access/README.md).
// A missing one fails the test that asks for it.
inline QString accessFile(const QString& name) {
    const QString path = QStringLiteral(ZELTO_SOURCE_DIR "/tests/data/access/") + name;
    EXPECT_TRUE(QFileInfo::exists(path)) << "missing fixture " << qPrintable(path);
    return path;
}
