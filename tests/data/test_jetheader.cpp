/*
 * Checks what JetHeader::read makes of the first page of Access database files: version, password
 * and page encryption key. page0Of loads the page and bytes passes it on as a span. The round-trip
 * test also writes a password into a page held in memory and reads it back; the files on disk are
 * not changed.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "data/jetheader.h"
#include "tests/data/accessfiles.h"

namespace {

// Gives an empty array if the file can't be opened, and fewer bytes than kJet4PageSize if the file
// is shorter than that.
QByteArray page0Of(const QString& name) {
    QFile file(accessFile(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(JetHeader::kJet4PageSize);
}

// The span points into the array's own storage, so the array must outlive it and not be resized
// meanwhile.
std::span<const std::uint8_t> bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

struct Fixture {
    const char* file;
    int version;
    const char* password;
    // Independent of the password: jackcessencrypt_db-enc.mdb has a non-zero page key and an empty
    // password.
    bool encrypted;
};

TEST(JetHeader, DecodesFilesMadeByRealEngines) {
    const Fixture cases[] = {
        {"mdbreader_V2000_with-password.mdb", 1, "password", false},
        {"mdbreader_V2003_with-password.mdb", 1, "password", false},
        {"ucanaccess_password.mdb", 1, "ucanaccess", false},
        {"mdbreader_V2000_no-password.mdb", 1, "", false},
        {"jackcess_empty_template_V2000.mdb", 1, "", false},
        {"jackcess_adox_jet4.mdb", 1, "", false},
        {"jackcessencrypt_db-enc.mdb", 1, "", true},
        {"mdbreader_V1997_no-password.mdb", 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray page = page0Of(QString::fromLatin1(c.file));
        ASSERT_FALSE(page.isEmpty());
        const TJetHeader header = JetHeader::read(bytes(page));
        EXPECT_EQ(header.version, c.version);
        EXPECT_EQ(header.password, QString::fromUtf8(c.password));
        EXPECT_EQ(header.pageEncryptionKey != 0, c.encrypted);
    }
}

TEST(JetHeader, PasswordRoundTripsThroughMaskAndDate) {
    // Twenty characters is the longest password accepted; the last test shows 21 refused.
    const QString passwords[] = {QString(), QStringLiteral("a"), QStringLiteral("Şifre;=\" 'ğü"),
                                 QString(20, QChar(u'ı'))};
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        QByteArray page = page0Of(QStringLiteral("mdbreader_V2000_no-password.mdb"));
        ASSERT_EQ(page.size(), JetHeader::kJet4PageSize);
        auto raw =
            std::span(reinterpret_cast<std::uint8_t*>(page.data()), std::size_t(page.size()));
        // The header is stored masked, and the same call removes and restores the mask. The
        // password must be written between the two calls, since read expects a masked page. raw
        // views page's storage, so the changes land in page itself.
        JetHeader::toggleMask(raw, TJetHeader::Jet4);
        JetHeader::writeJet4Password(raw, password);
        JetHeader::toggleMask(raw, TJetHeader::Jet4);
        EXPECT_EQ(JetHeader::read(bytes(page)).password, password);
    }
}

TEST(JetHeader, RejectsWhatIsNotAJetHeader) {
    // The last input needs its explicit length, because its leading zero byte would otherwise end
    // the string: 4 bytes, 15 characters and the closing zero make 20.
    const QByteArray inputs[] = {QByteArray(), QByteArray("Standard Jet DB"),
                                 QByteArray(4096, '\0'),
                                 QByteArray("\x00\x01\x00\x00Standard ACE DB", 20)};
    for (const QByteArray& input : inputs)
        EXPECT_THROW(JetHeader::read(bytes(input)), std::runtime_error);
    // A header cut to 40 bytes must still be read without throwing. An empty array does throw, as
    // the first input above shows, hence the guard.
    const QByteArray truncated = page0Of(QStringLiteral("ucanaccess_password.mdb")).left(40);
    if (!truncated.isEmpty()) {
        EXPECT_NO_THROW(JetHeader::read(bytes(truncated)));
    }
}

TEST(JetHeader, RefusesOverlongPassword) {
    QByteArray page(JetHeader::kJet4PageSize, '\0');
    auto raw = std::span(reinterpret_cast<std::uint8_t*>(page.data()), std::size_t(page.size()));
    EXPECT_THROW(JetHeader::writeJet4Password(raw, QString(21, QChar('x'))), std::runtime_error);
}

}  // namespace
