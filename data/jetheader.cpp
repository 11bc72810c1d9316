#include "data/jetheader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "data/jetformat.h"

namespace JetHeader {
namespace {

constexpr int kMaskedLengthJet4 = 128;
constexpr int kMaskedLengthJet3 = 126;
constexpr int kPasswordBytesJet4 = 40;
constexpr int kPasswordBytesJet3 = 20;

std::array<std::uint8_t, kMaskedLengthJet4> keystream() {
    // RC4 with the engine's fixed key; computed once.
    static const auto stream = [] {
        const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
        std::array<std::uint8_t, 256> s{};
        for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + s[i] + key[i % 4]) & 0xFF;
            std::swap(s[i], s[j]);
        }
        std::array<std::uint8_t, kMaskedLengthJet4> out{};
        for (int n = 0, i = 0, j = 0; n < kMaskedLengthJet4; ++n) {
            i = (i + 1) & 0xFF;
            j = (j + s[i]) & 0xFF;
            std::swap(s[i], s[j]);
            out[n] = s[(s[i] + s[j]) & 0xFF];
        }
        return out;
    }();
    return stream;
}

int maskedLength(int version) {
    return version == TJetHeader::Jet3 ? kMaskedLengthJet3 : kMaskedLengthJet4;
}

std::array<std::uint8_t, 4> dateMask(std::span<const std::uint8_t> unmasked) {
    double date;
    std::memcpy(&date, unmasked.data() + kCreationDateOffset, sizeof date);
    // Out-of-range dates come from damaged files; any fixed mask is as good as another.
    const auto days = std::isfinite(date) && std::fabs(date) < 2147483647.0
                          ? static_cast<std::uint32_t>(static_cast<std::int32_t>(date))
                          : 0u;
    return {static_cast<std::uint8_t>(days), static_cast<std::uint8_t>(days >> 8),
            static_cast<std::uint8_t>(days >> 16), static_cast<std::uint8_t>(days >> 24)};
}

quint32 readU32(std::span<const std::uint8_t> p, int at) {
    return quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 |
           quint32(p[at + 3]) << 24;
}

}  // namespace

bool hasSignature(std::span<const std::uint8_t> page0) {
    return page0.size() >= kMaskedOffset && page0[0] == 0 && page0[1] == 1 && page0[2] == 0 &&
           page0[3] == 0 &&
           std::memcmp(page0.data() + 4, JetFormat::kSignature, sizeof JetFormat::kSignature) == 0;
}

void toggleMask(std::span<std::uint8_t> page0, int version) {
    const auto stream = keystream();
    const int n = maskedLength(version);
    if (page0.size() < std::size_t(kMaskedOffset + n)) throw std::runtime_error("page 0 too short");
    for (int i = 0; i < n; ++i) page0[kMaskedOffset + i] ^= stream[i];
}

TJetHeader read(std::span<const std::uint8_t> page0) {
    if (!hasSignature(page0)) throw std::runtime_error("not a Jet database");
    TJetHeader header;
    header.version = page0[kVersionOffset];
    std::array<std::uint8_t, kMaskedOffset + kMaskedLengthJet4> head{};
    const std::size_t have = std::min(head.size(), page0.size());
    std::memcpy(head.data(), page0.data(), have);
    toggleMask(head, header.version);

    header.codePage = quint16(head[kCodePageOffset] | head[kCodePageOffset + 1] << 8);
    header.pageEncryptionKey = readU32(head, kEncryptionKeyOffset);
    if (header.version == TJetHeader::Jet3) {
        QByteArray bytes(reinterpret_cast<const char*>(head.data() + kPasswordOffset),
                         kPasswordBytesJet3);
        header.password = QString::fromLatin1(bytes.left(bytes.indexOf('\0')));
        return header;
    }
    std::memcpy(&header.creationDate, head.data() + kCreationDateOffset, sizeof(double));
    const auto mask = dateMask(head);
    char16_t units[kPasswordBytesJet4 / 2];
    for (int i = 0; i < kPasswordBytesJet4 / 2; ++i) {
        const int at = kPasswordOffset + 2 * i;
        units[i] =
            char16_t((head[at] ^ mask[(2 * i) % 4]) | (head[at + 1] ^ mask[(2 * i + 1) % 4]) << 8);
    }
    int length = 0;
    while (length < kMaxPasswordLength && units[length] != 0) ++length;
    header.password = QString(reinterpret_cast<const QChar*>(units), length);
    return header;
}

void writeJet4Password(std::span<std::uint8_t> page0, const QString& password) {
    if (password.size() > kMaxPasswordLength)
        throw std::runtime_error("password longer than 20 characters");
    if (page0.size() < std::size_t(kMaskedOffset + kMaskedLengthJet4))
        throw std::runtime_error("page 0 too short");
    const auto mask = dateMask(page0);
    for (int i = 0; i < kPasswordBytesJet4 / 2; ++i) {
        const char16_t unit = i < password.size() ? password[i].unicode() : 0;
        const int at = kPasswordOffset + 2 * i;
        page0[at] = std::uint8_t(unit & 0xFF) ^ mask[(2 * i) % 4];
        page0[at + 1] = std::uint8_t(unit >> 8) ^ mask[(2 * i + 1) % 4];
    }
}

}  // namespace JetHeader
