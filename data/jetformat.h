#pragma once

#include <QLatin1String>
#include <cstdint>

// What the reader (data/jetfile.cpp) and the maker (tools/jetwriter.cpp) must agree on: the
// parts of the Jet 4 format both touch, and the dictionary's schema. Page 0's own fields are
// in data/jetheader.h.
namespace JetFormat {

// The first byte of every page but page 0.
enum PageType : std::uint8_t {
    kDataPage = 0x01,  // rows, of a table or of long values
    kTableDefinitionPage = 0x02,
    kUsageMapPage = 0x05,
};

// A memo field starts with its length in the low 24 bits of a word and one of these in the
// top byte.
enum MemoFlag : std::uint8_t {
    kMemoInline = 0x80,     // the text follows in the row
    kMemoSingleRow = 0x40,  // the text is one long-value row
    kMemoChain = 0x00,      // the text is a chain of long-value rows, each naming the next
};

// A row pointer, the way Jet itself points at rows: page * 256 + row on the page, so a page
// holds fewer than 256 rows.
inline constexpr int kRowsPerPageLimit = 256;
constexpr std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row) {
    return page * kRowsPerPageLimit + row;
}

// The system catalog, the table naming every other.
inline constexpr char kCatalogTable[] = "MSysObjects";

// At offset 4 of page 0, its terminating zero included.
inline constexpr char kSignature[] = "Standard Jet DB";

}  // namespace JetFormat

// The dictionary: one table; the key, the headword and its meaning.
namespace DictionarySchema {

inline constexpr QLatin1String kTable("Zelto");
inline constexpr QLatin1String kKeyColumn("OTO_NUM");
inline constexpr QLatin1String kHeadwordColumn("KELIME");  // text
inline constexpr QLatin1String kMeaningColumn("ANLAMI");   // memo

}  // namespace DictionarySchema
