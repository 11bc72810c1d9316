/*
 * Checks ErrorReportText against a table of messages and expected texts, one test per pair. A full
 * stop is expected only where the last character's code lies above the full stop's own, 0x2E:
 * letters, digits and '/' (0x2F) get one, while '-' (0x2D), ')', '!' and a blank do not. An empty
 * message stays empty.
 */
#include <gtest/gtest.h>

#include "ui/errorreport.h"

struct ErrorReportCase {
    const char* message;
    const char* shown;
};

class ErrorReportCases : public testing::TestWithParam<ErrorReportCase> {};

TEST_P(ErrorReportCases, AddsFullStopAfterCharactersAboveIt) {
    // Decoded from UTF-8 first, so a closing ı counts as one character.
    EXPECT_EQ(ErrorReportText(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorReportCases,
    testing::Values(ErrorReportCase{"dbdata: Cannot perform this operation on a closed dataset",
                                    "dbdata: Cannot perform this operation on a closed dataset."},
                    ErrorReportCase{"Couldn't attach threads", "Couldn't attach threads."},
                    ErrorReportCase{"Yerel kaynak değil", "Yerel kaynak değil."},
                    ErrorReportCase{"Ekran metni yakalanamadı", "Ekran metni yakalanamadı."},
                    ErrorReportCase{"Version 4", "Version 4."}, ErrorReportCase{"/", "/."},
                    ErrorReportCase{"Done.", "Done."}, ErrorReportCase{"What!", "What!"},
                    ErrorReportCase{"(x)", "(x)"}, ErrorReportCase{"a-", "a-"},
                    ErrorReportCase{"trailing blank ", "trailing blank "},
                    ErrorReportCase{"", ""}));
