#pragma once

#include <QString>
#include <cstdint>
#include <span>

// Page 0 of a Jet database: the few header fields Zelto needs. The engine obfuscates a
// region of the page with a fixed RC4 key; the database password sits inside it, masked
// once more with the creation date (Jet 4).
struct TJetHeader {
    enum Version : int { Jet3 = 0, Jet4 = 1 };  // 2 and above: the later ACE formats
    int version = Jet4;
    quint16 codePage = 0;
    quint32 pageEncryptionKey = 0;  // nonzero: every page but page 0 is RC4-encrypted
    double creationDate = 0;        // days since 1899-12-30
    QString password;               // empty when the file stores none
};

namespace JetHeader {

constexpr int kJet4PageSize = 4096;
constexpr int kJet3PageSize = 2048;
constexpr int kMaxPasswordLength = 20;

// Offsets into page 0.
constexpr int kVersionOffset = 0x14;
constexpr int kMaskedOffset = 0x18;
constexpr int kCodePageOffset = 0x3C;
constexpr int kEncryptionKeyOffset = 0x3E;
constexpr int kPasswordOffset = 0x42;
constexpr int kSortOrderOffset = 0x6E;
constexpr int kCreationDateOffset = 0x72;

// True when the page starts with the Jet signature ("Standard Jet DB").
bool hasSignature(std::span<const std::uint8_t> page0);

// XORs the obfuscated region in place; applying it twice restores the page.
void toggleMask(std::span<std::uint8_t> page0, int version);

// Decodes the header of a raw page 0. Throws std::runtime_error on a page that is too short
// or carries no Jet signature; never reads past the span.
TJetHeader read(std::span<const std::uint8_t> page0);

// Writes the Jet 4 password field of an unmasked page 0 (before toggleMask), masked with
// the creation date already stored there. The password is at most 20 UTF-16 units.
void writeJet4Password(std::span<std::uint8_t> page0, const QString& password);

}  // namespace JetHeader
