/*
 * Checks that the connection string built by TJetConnection::runTimeConnectionString and the
 * parser ConnectionString::parse undo each other, whatever delimiters the password holds. The
 * later tests give parse hand-written text: values are looked up by name, and malformed text must
 * throw EZeltoError.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "data/connection.h"
#include "data/connectionstring.h"

namespace {

TEST(ConnectionString, BuildsTheSixEntriesInOrder) {
    EXPECT_EQ(TJetConnection::runTimeConnectionString(QStringLiteral("abcdefg")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Mode=Share Deny None;"
                             "Jet OLEDB:Database Password=abcdefg;Jet OLEDB:Engine Type=5;"
                             "Jet OLEDB:Database Locking Mode=1;"));
}

TEST(ConnectionString, QuotesPasswordsSoTheyRoundTripAndInjectNothing) {
    const char* passwords[] = {
        "",
        "abcdefg",
        "a;b",
        "x;Provider=Evil;",
        "a=b",
        "say \"hi\"",
        "it's",
        "\"",
        "\"\"",
        " lead",
        "trail ",
        " ",
        "';\";'=",
        "şifre",
        "Jet OLEDB:Engine Type=3",
    };
    for (const char* p : passwords) {
        const QString password = QString::fromUtf8(p);
        const auto entries =
            ConnectionString::parse(TJetConnection::runTimeConnectionString(password));
        // Six entries show that no semicolon in the password began a new one; unquoted,
        // "x;Provider=Evil;" would split. The assertion also guards the indexing below, which
        // reaches entries[4].
        ASSERT_EQ(entries.size(), 6) << p;
        EXPECT_EQ(entries[0].first, QStringLiteral("Provider"));
        EXPECT_EQ(entries[0].second, QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        EXPECT_EQ(entries[3].first, QStringLiteral("Jet OLEDB:Database Password"));
        EXPECT_EQ(entries[3].second, password) << p;
        EXPECT_EQ(entries[4].second, QStringLiteral("5")) << p;
    }
}

TEST(ConnectionString, ParsesQuotedAndPlainValues) {
    // Blanks around names and plain values are trimmed, and the empty piece in "d=;;" adds no
    // entry, leaving five. Within quotes, a doubled quote of the same kind stands for one, so
    // 'it''s' gives it's. Looking up "A" finds a: case is ignored.
    const auto entries = ConnectionString::parse(
        QStringLiteral(" a = 1 ; b='x;y' ; c=\"say \"\"hi\"\"\";d=;;e='it''s'"));
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(ConnectionString::value(entries, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(ConnectionString::value(entries, QStringLiteral("b")), QStringLiteral("x;y"));
    EXPECT_EQ(ConnectionString::value(entries, QStringLiteral("c")), QStringLiteral("say \"hi\""));
    EXPECT_EQ(ConnectionString::value(entries, QStringLiteral("d")), QString());
    EXPECT_EQ(ConnectionString::value(entries, QStringLiteral("e")), QStringLiteral("it's"));
}

TEST(ConnectionString, RejectsMalformedStringsWithoutRepeatingThem) {
    // In order: a quote left open, a piece without an equals sign, text after the closing quote,
    // and an empty name.
    const char* texts[] = {"a=\"secret", "novalue", "a='x'y;", "=x;"};
    for (const char* t : texts) {
        try {
            ConnectionString::parse(QString::fromUtf8(t));
            ADD_FAILURE() << t;
        } catch (const EZeltoError& e) {
            // Such text can carry a password, so the message may hold neither the fragment nor the
            // whole input.
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret"))) << t;
            EXPECT_FALSE(e.message().contains(QString::fromUtf8(t))) << t;
        }
    }
}

}  // namespace
