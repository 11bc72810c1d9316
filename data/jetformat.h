#pragma once

#include <QLatin1String>
#include <cstdint>

// What the reader (data/jetfile.cpp, data/jetrows.cpp) and the maker (tools/jetwriter.cpp)
// must agree on: the parts of the Jet format both touch, and the dictionary's schema. Offsets
// are Jet 4's; the few the reader needs of Jet 3 as well are in TVersionLayout. Page 0's own
// fields are in data/jetheader.h.
namespace JetFormat {

// The first byte of every page but page 0, a 01 byte after it; data and table-definition
// pages then keep their free space.
enum PageType : std::uint8_t {
    kDataPage = 0x01,  // rows, of a table or of long values
    kTableDefinitionPage = 0x02,
    kUsageMapPage = 0x05,
};
inline constexpr int kFreeSpaceOffset = 2;

// A data page: the table-definition page owning it ("LVAL" for long values), its row count
// and then one 2-byte offset a row. Rows are packed from the end of the page down.
namespace DataPage {
inline constexpr int kOwnerOffset = 4;
inline constexpr int kRowCountOffset = 12;
inline constexpr int kRowOffsetsOffset = kRowCountOffset + 2;
}  // namespace DataPage

// A row's entry in the offset table: where the row starts, and flags.
inline constexpr std::uint32_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint32_t kDeletedRowFlag = 0x4000;

// A row pointer, the way Jet itself points at rows: page * 256 + row on the page, so a page
// holds fewer than 256 rows.
inline constexpr int kRowsPerPageLimit = 256;
constexpr std::uint32_t rowPointer(std::uint32_t page, std::uint32_t row) {
    return page * kRowsPerPageLimit + row;
}

// A table-definition page, one page long for the tables Zelto reads and writes.
namespace TableDefinition {
inline constexpr int kLengthOffset = 8;  // the definition's length, these 8 bytes left out
inline constexpr int kEngineMarkOffset = 12;
inline constexpr int kRowCountOffset = 16;
inline constexpr int kNextAutoNumberOffset = 20;
inline constexpr int kAutoNumberStepOffset = 24;
inline constexpr int kTableTypeOffset = 40;
inline constexpr int kMaxColumnsOffset = 41;  // the limit on column numbers, deleted ones' too
inline constexpr int kVariableColumnsOffset = 43;
inline constexpr int kColumnCountOffset = 45;
inline constexpr int kUsedMapOffset = 55;  // row pointers of the used- and free-page maps
inline constexpr int kFreeMapOffset = 59;
// The column descriptors, when the table has no index; then the column names, the memo
// columns' map pairs and kEnd.
inline constexpr int kColumnsOffset = 63;
inline constexpr std::uint16_t kEnd = 0xFFFF;

// Seen at kEngineMarkOffset, and in every column descriptor, of the files the engine writes.
inline constexpr std::uint32_t kEngineMark = 1625;
enum TableType : std::uint8_t { kSystemTable = 0x53, kUserTable = 0x4E };
}  // namespace TableDefinition

// One column's descriptor in a table definition.
namespace ColumnDescriptor {
inline constexpr int kSize = 25;
inline constexpr int kTypeOffset = 0;
inline constexpr int kEngineMarkOffset = 1;
inline constexpr int kNumberOffset = 5;
inline constexpr int kVariableIndexOffset = 7;
inline constexpr int kRowNumberOffset = 9;
inline constexpr int kSortOrderOffset = 11;
inline constexpr int kFlagsOffset = 15;
inline constexpr int kFixedOffsetOffset = 21;
inline constexpr int kLengthOffset = 23;
}  // namespace ColumnDescriptor

// The general sort order, of text columns and of the database on page 0.
inline constexpr std::uint16_t kGeneralSortOrder = 0x0409;

enum ColumnType : std::uint8_t {
    kBooleanColumn = 0x01,  // its value is the row's null-mask bit
    kByteColumn = 0x02,
    kIntegerColumn = 0x03,
    kLongColumn = 0x04,
    kMoneyColumn = 0x05,
    kFloatColumn = 0x06,
    kDoubleColumn = 0x07,
    kDateTimeColumn = 0x08,
    kBinaryColumn = 0x09,
    kTextColumn = 0x0A,
    kOleColumn = 0x0B,
    kMemoColumn = 0x0C,
    kReplicationIdColumn = 0x0F,
    kNumericColumn = 0x10,
};

enum ColumnFlag : std::uint8_t {
    kFixedColumn = 0x01,
    kUpdatableColumn = 0x02,
    kAutoNumberColumn = 0x04,
    kAlwaysSetColumn = 0x10  // meaning unknown; set on the columns of engine-made files
};

// Where the versions differ at the places the reader looks; the maker writes Jet 4 only.
struct TVersionLayout {
    int rowCountOffset;  // of a data page
    // Of a table definition: the limit on column numbers and the two maps.
    int maxColumnsOffset;
    int usedMapOffset;
    int freeMapOffset;
};
inline constexpr TVersionLayout kJet4Layout{
    DataPage::kRowCountOffset, TableDefinition::kMaxColumnsOffset, TableDefinition::kUsedMapOffset,
    TableDefinition::kFreeMapOffset};
inline constexpr TVersionLayout kJet3Layout{8, 21, 35, 39};

// A usage map, kept as a row: a type byte, then a start page and a bitmap of the pages from
// it, or the pages holding such bitmaps (each after a 4-byte page header).
enum UsageMapType : std::uint8_t { kInlineMap = 0, kPageListMap = 1 };
inline constexpr int kUsageMapStartOffset = 1;
inline constexpr int kInlineMapBitsOffset = 5;
inline constexpr int kUsageMapRowSize = 69;
inline constexpr int kBitmapPageHeader = 4;

// A memo field: its length in the low 24 bits of a word and one of these in the top byte,
// then a row pointer and 4 zero bytes; an inline text follows.
inline constexpr int kMemoHeaderSize = 12;
inline constexpr std::uint32_t kMemoLengthMask = 0x00FFFFFF;
enum MemoFlag : std::uint8_t {
    kMemoInline = 0x80,     // the text follows in the row
    kMemoSingleRow = 0x40,  // the text is one long-value row
    kMemoChain = 0x00,      // the text is a chain of long-value rows, each naming the next
};

// The system catalog, the table naming every other; its definition is always on page 2.
namespace Catalog {
inline constexpr char kTable[] = "MSysObjects";
inline constexpr std::uint32_t kPage = 2;
inline constexpr char kIdColumn[] = "Id";  // the object's table-definition page
inline constexpr char kNameColumn[] = "Name";
inline constexpr char kTypeColumn[] = "Type";
inline constexpr char kFlagsColumn[] = "Flags";
inline constexpr char kPropertiesColumn[] = "LvProp";
inline constexpr std::int16_t kLocalTable = 1;                   // in Type
inline constexpr std::uint32_t kSystemObjectFlags = 0x80000002;  // any of them, in Flags
}  // namespace Catalog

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
