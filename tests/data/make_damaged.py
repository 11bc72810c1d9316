#!/usr/bin/env python3
"""Writes the damaged dictionaries of tests/data/damaged/: one undamaged dictionary made by
zelto-mkdict (base.mdb, from entries.tsv), the same with its text compressed as the engine
compresses it (base-compressed.mdb) and with every page RC4-encoded (base-encrypted.mdb),
and one copy per fault, each named for its fault (-encrypted: of the encoded copy). Every
fault must make the store fail: at open, or when the row is read.

    tests/data/make_damaged.py build/bin/zelto-mkdict tests/data/damaged

The set is committed; run this again only to change it. With --sparse-map it writes instead
one copy of a maker-made dictionary, too large to keep: the table's used-pages map becomes
of the page-list kind, naming one all-ones bitmap page (or, with --distinct, as many such
pages) BITMAPS times, and the file a sparse one just large enough for every page it marks
(17 bitmaps: 2.2 GB; 1000: 134 GB).

    tests/data/make_damaged.py --sparse-map [--distinct] DICTIONARY OUT BITMAPS
"""
import pathlib
import struct
import subprocess
import sys

PAGE = 4096
ROW_COUNT = 12  # data pages: row count, then the row offsets
CATALOG_DEF, CATALOG_DATA, TABLE_DEF = 2, 3, 4
# Table definition: max columns, variable columns, columns, the used-pages map; the column
# descriptors after the indexes.
MAX_COLUMNS, VARIABLE_COLUMNS, COLUMNS, REAL_INDEXES, USED_MAP = 41, 43, 45, 51, 55
DESCRIPTOR, DESCRIPTOR_SIZE = 63, 25
# Descriptor fields: type, column number, variable-column index, flags, fixed offset, length.
TYPE, NUMBER, VARIABLE_INDEX, FLAGS, FIXED_OFFSET, LENGTH = 0, 5, 7, 15, 21, 23
OTO_NUM, KELIME, ANLAMI = 0, 1, 2


def entries():
    """Short meanings stay in the row; two fill a long-value row each, of the same length, one
    a chain of them. Enough rows for two data pages."""
    out = []
    for i in range(80):
        meaning = f"anlam {i}: " + "çğıöşü"[i % 6] * (i % 20)
        if i == 30:
            meaning = "uzun anlam " * 100
        if i == 40:
            meaning = "eski anlam " * 100
        if i == 60:
            meaning = "daha uzun anlam " * 300
        out.append((f"sözcük{i:02}", meaning))
    return out


def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def put16(b, at, value):
    struct.pack_into("<H", b, at, value & 0xFFFF)


def page_at(n):
    return n * PAGE


def data_pages(b, owner):
    return [n for n in range(1, len(b) // PAGE)
            if b[n * PAGE] == 1 and struct.unpack_from("<I", b, n * PAGE + 4)[0] == owner]


def lval_pages(b):
    return [n for n in range(1, len(b) // PAGE) if b[n * PAGE + 4:n * PAGE + 8] == b"LVAL"]


def rows(b, n):
    return u16(b, page_at(n) + ROW_COUNT)


def entry_at(b, n, row):
    return page_at(n) + ROW_COUNT + 2 + 2 * row


def row_span(b, n, row):
    start = u16(b, entry_at(b, n, row)) & 0x1FFF
    end = PAGE if row == 0 else u16(b, entry_at(b, n, row - 1)) & 0x1FFF
    return page_at(n) + start, page_at(n) + end


def descriptor(b, n, column):
    real_indexes = struct.unpack_from("<I", b, page_at(n) + REAL_INDEXES)[0]
    return page_at(n) + DESCRIPTOR + 12 * real_indexes + DESCRIPTOR_SIZE * column


# Page 0's obfuscated stretch and, in it, the page-encryption key; RC4 as the format uses it.
HEADER_MASK_START, HEADER_MASK_LENGTH, PAGE_KEY = 0x18, 128, 0x3E
HEADER_MASK_KEY = bytes([0xC7, 0xDA, 0x39, 0x6B])
ENCRYPTION_KEY = 0x2F5A1C37


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
        out[n] = byte ^ state[(state[i] + state[j]) & 0xFF]
    return out


def encrypted(b):
    """Every page but page 0 RC4-encoded with the key XOR its number; the key in page 0."""
    out = bytearray(b)
    mask = slice(HEADER_MASK_START, HEADER_MASK_START + HEADER_MASK_LENGTH)
    header = rc4(HEADER_MASK_KEY, out[mask])
    struct.pack_into("<I", header, PAGE_KEY - HEADER_MASK_START, ENCRYPTION_KEY)
    out[mask] = rc4(HEADER_MASK_KEY, header)
    for n in range(1, len(out) // PAGE):
        key = struct.pack("<I", ENCRYPTION_KEY ^ n)
        out[page_at(n):page_at(n + 1)] = rc4(key, out[page_at(n):page_at(n + 1)])
    return out


def row_values(b, n, row):
    """The row's span and its KELIME and ANLAMI values (start, end), from the trailer."""
    start, end = row_span(b, n, row)
    offsets = [u16(b, end - 1 - 4 - 2 * i) for i in range(3)]  # KELIME, ANLAMI, end of data
    return start, end, [(start + offsets[i], start + offsets[i + 1]) for i in range(2)]


def compressed_text(text):
    """The engine's compression: after FF FE, one byte per character up to U+00FF, a 00 byte
    switching to and from two-byte units for the others."""
    out = bytearray(b"\xFF\xFE")
    two_bytes = False
    for c in text:
        wide = ord(c) > 0xFF
        if wide != two_bytes:
            out.append(0)
            two_bytes = wide
        out += c.encode("utf-16-le") if wide else bytes([ord(c)])
    return bytes(out)


def compress_rows(b):
    """Each row's headword and in-row meaning compressed; the values
    move down, leaving a gap before the trailer, and the offsets and memo lengths follow."""
    for n in data_pages(b, TABLE_DEF):
        for row in range(rows(b, n)):
            start, end, values = row_values(b, n, row)
            (k0, k1), (a0, a1) = values
            headword = compressed_text(b[k0:k1].decode("utf-16-le"))
            meaning = bytes(b[a0:a1])
            if meaning[3] == 0x80:  # in the row: the 12-byte header, then the text
                text = compressed_text(meaning[12:].decode("utf-16-le"))
                meaning = struct.pack("<I", len(text) | 0x80 << 24) + meaning[4:12] + text
            data = headword + meaning
            b[k0:a1] = data + bytes(a1 - k0 - len(data))
            put16(b, end - 1 - 4 - 2 * 1, k0 + len(headword) - start)
            put16(b, end - 1 - 4 - 2 * 2, k0 + len(data) - start)


# Faults: name -> function changing a bytearray in place. A row's trailer from its end: the
# null mask (1 byte for up to 8 columns), the variable-column count, the offsets in reverse.
def row_offset(n_of, row_of, change):
    def apply(b):
        n = n_of(b)
        row = row_of(b, n)
        at = entry_at(b, n, row)
        put16(b, at, change(b, n, u16(b, at)))
    return apply


def row_field(n_of, row_of, field_of, value):
    def apply(b):
        n = n_of(b)
        start, end = row_span(b, n, row_of(b, n))
        put16(b, field_of(start, end), value(b, start, end) if callable(value) else value)
    return apply


def set16(n_of, at, value):
    def apply(b):
        put16(b, page_at(n_of(b)) + at, value)
    return apply


def set_descriptor(n_of, column, field, value, width=2):
    def apply(b):
        at = descriptor(b, n_of(b), column) + field
        if width == 1:
            b[at] = value(b[at]) if callable(value) else value
        else:
            put16(b, at, value)
    return apply


first_data = lambda b: data_pages(b, TABLE_DEF)[0]
last_data = lambda b: data_pages(b, TABLE_DEF)[-1]
catalog_data = lambda b: CATALOG_DATA
table_def = lambda b: TABLE_DEF
catalog_def = lambda b: CATALOG_DEF
last_row = lambda b, n: rows(b, n) - 1
middle_row = lambda b, n: rows(b, n) // 2
first_row = lambda b, n: 0
count_field = lambda start, end: start
variable_count = lambda start, end: end - 1 - 2
kelime_offset = lambda start, end: end - 1 - 4 - 2 * 0
anlami_offset = lambda start, end: end - 1 - 4 - 2 * 1
end_of_data = lambda start, end: end - 1 - 4 - 2 * 2
offset_table_end = lambda b, n: ROW_COUNT + 2 + 2 * rows(b, n)


def swap_offsets(b):
    n = first_data(b)
    a, c = entry_at(b, n, 3), entry_at(b, n, 4)
    b[a:a + 2], b[c:c + 2] = b[c:c + 2], b[a:a + 2]


def add_row_count(b):
    n = first_data(b)
    put16(b, page_at(n) + ROW_COUNT, rows(b, n) + 1)


def cut_memo_chain(b):
    # The first piece of the chain points at its next piece: point it at itself instead.
    n = min(n for n in lval_pages(b) if rows(b, n) == 1 and u16(b, entry_at(b, n, 0)) < 100)
    start, _ = row_span(b, n, 0)
    struct.pack_into("<I", b, start, n << 8)


def null_bit(column, n_of=first_data, row_of=middle_row, whole_page=False):
    """The row's null-mask bit of the column cleared, the value's bytes left."""
    def apply(b):
        n = n_of(b)
        for row in range(rows(b, n)) if whole_page else [row_of(b, n)]:
            _, end = row_span(b, n, row)
            b[end - 1] &= ~(1 << column)
    return apply


def value_bytes(column, change, row_of=middle_row):
    """change(bytes of the value) -> the same number of bytes, of the row's KELIME or ANLAMI
    (an in-row meaning's text after its header)."""
    def apply(b):
        n = first_data(b)
        _, _, values = row_values(b, n, row_of(b, n))
        v0, v1 = values[column - KELIME]
        if column == ANLAMI:
            assert b[v0 + 3] == 0x80, "a meaning kept in the row"
            v0 += 12
        b[v0:v1] = change(bytes(b[v0:v1]))
    return apply


def in_row_meaning_row(b, n):
    """A row whose meaning is in the row and ends in two-byte units (ğ)."""
    return next(r for r in range(rows(b, n)) if r % 6 == 1 and r % 20 > 2)


def shorten_meaning(b):
    """An in-row meaning one byte shorter, in its header and its offsets: it ends inside a
    two-byte unit."""
    n = first_data(b)
    _, end, values = row_values(b, n, in_row_meaning_row(b, n))
    a0, _ = values[1]
    struct.pack_into("<I", b, a0, struct.unpack_from("<I", b, a0)[0] - 1)
    put16(b, end - 1 - 4 - 2 * 2, u16(b, end - 1 - 4 - 2 * 2) - 1)


def memo_pointer_to_twin(b):
    """A meaning pointed at the long-value row of another meaning of the same length."""
    by_length = {}
    for n in data_pages(b, TABLE_DEF):
        for row in range(rows(b, n)):
            field = row_values(b, n, row)[2][1][0]
            word = struct.unpack_from("<I", b, field)[0]
            if word >> 24 == 0x40:
                by_length.setdefault(word & 0xFFFFFF, []).append(field)
    first, second = next(f for f in by_length.values() if len(f) == 2)
    b[second + 4:second + 8] = b[first + 4:first + 8]


def set_bytes(at, replacement):
    """Replaces bytes at `at` of a value (negative: from its end)."""
    def change(value):
        i = at if at >= 0 else len(value) + at
        return value[:i] + replacement + value[i + len(replacement):]
    return change


# Faults of the plain file, of the encoded one (re-encoded after the fault) and of the
# compressed one.
ROW_FAULTS = {
    "null-bit-key": null_bit(OTO_NUM),
    "null-bit-headword": null_bit(KELIME),
    "null-bit-meaning": null_bit(ANLAMI),
    "null-bit-headword-whole-page": null_bit(KELIME, whole_page=True),
    "null-bit-meaning-last-page": null_bit(ANLAMI, n_of=last_data, row_of=last_row),
    "long-value-named-twice": memo_pointer_to_twin,
    "table-meaning-type-text": set_descriptor(table_def, ANLAMI, TYPE, 0x0A, width=1),
    "table-headword-length-0": set_descriptor(table_def, KELIME, LENGTH, 0),
}
TEXT_FAULTS = {
    "text-headword-lone-high-surrogate": value_bytes(KELIME, set_bytes(-2, b"\x3D\xD8")),
    "text-headword-lone-low-surrogate": value_bytes(KELIME, set_bytes(0, b"\x42\xDE")),
    "text-headword-ffff": value_bytes(KELIME, set_bytes(2, b"\xFF\xFF")),
    "memo-text-lone-high-surrogate": value_bytes(ANLAMI, set_bytes(-2, b"\x3D\xD8")),
    "memo-text-ffff": value_bytes(ANLAMI, set_bytes(0, b"\xFF\xFF")),
}
COMPRESSED_FAULTS = {
    "compressed-headword-marker": value_bytes(KELIME, set_bytes(0, b"\xFF\xFF")),
    "compressed-headword-trailing-switch": value_bytes(KELIME, set_bytes(-1, b"\x00")),
    "memo-compressed-half-unit": shorten_meaning,
    "memo-compressed-lone-surrogate": value_bytes(
        ANLAMI, set_bytes(-2, b"\x3D\xD8"), row_of=in_row_meaning_row),
    "memo-compressed-ffff": value_bytes(ANLAMI, set_bytes(-2, b"\xFF\xFF"),
                                        row_of=in_row_meaning_row),
    "memo-compressed-trailing-switch": value_bytes(ANLAMI, set_bytes(-1, b"\x00"), row_of=first_row),
}

FAULTS = {
    # The row offsets of a data page.
    "last-row-offset-zero": row_offset(first_data, last_row, lambda b, n, v: 0),
    "last-row-offset-zero-last-page": row_offset(last_data, last_row, lambda b, n, v: 0),
    "last-row-offset-plus-one": row_offset(first_data, last_row, lambda b, n, v: v + 1),
    "last-row-offset-minus-one": row_offset(first_data, last_row, lambda b, n, v: v - 1),
    "last-row-offset-minus-one-last-page": row_offset(last_data, last_row,
                                                      lambda b, n, v: v - 1),
    "last-row-offset-into-offset-table": row_offset(
        first_data, last_row, lambda b, n, v: offset_table_end(b, n) - 2),
    "last-row-offset-at-row-count": row_offset(first_data, last_row,
                                               lambda b, n, v: ROW_COUNT),
    "middle-row-offset-plus-one": row_offset(first_data, middle_row, lambda b, n, v: v + 1),
    "middle-row-offset-minus-one": row_offset(first_data, middle_row, lambda b, n, v: v - 1),
    "first-row-offset-past-page": row_offset(first_data, first_row, lambda b, n, v: 0x1FFF),
    "row-offset-of-the-row-before": row_offset(
        first_data, middle_row, lambda b, n, v: u16(b, entry_at(b, n, middle_row(b, n) - 1))),
    "row-offsets-swapped": swap_offsets,
    "page-row-count-plus-one": add_row_count,
    # Inside a row.
    "row-column-count-0": row_field(first_data, middle_row, count_field, 0),
    "row-column-count-2": row_field(first_data, middle_row, count_field, 2),
    "row-column-count-4": row_field(first_data, middle_row, count_field, 4),
    "row-column-count-256": row_field(first_data, middle_row, count_field, 256),
    "row-variable-count-0": row_field(first_data, middle_row, variable_count, 0),
    "row-variable-count-1": row_field(first_data, middle_row, variable_count, 1),
    "row-variable-count-3": row_field(first_data, middle_row, variable_count, 3),
    "row-variable-count-65535": row_field(first_data, middle_row, variable_count, 0xFFFF),
    "row-variable-offset-into-fixed-data": row_field(first_data, middle_row, kelime_offset, 4),
    "row-variable-offset-past-fixed-data": row_field(first_data, middle_row, kelime_offset, 7),
    "row-variable-offsets-decreasing": row_field(
        first_data, middle_row, kelime_offset, lambda b, s, e: u16(b, anlami_offset(s, e)) + 1),
    "row-variable-offset-past-data": row_field(
        first_data, middle_row, anlami_offset, lambda b, s, e: u16(b, end_of_data(s, e)) + 1),
    "row-end-of-data-past-row": row_field(first_data, last_row, end_of_data,
                                          lambda b, s, e: e - s),
    # The table's definition.
    "table-variable-count-0": set16(table_def, VARIABLE_COLUMNS, 0),
    "table-variable-count-1": set16(table_def, VARIABLE_COLUMNS, 1),
    "table-variable-count-3": set16(table_def, VARIABLE_COLUMNS, 3),
    "table-column-count-2": set16(table_def, COLUMNS, 2),
    "table-column-count-4": set16(table_def, COLUMNS, 4),
    "table-max-columns-0": set16(table_def, MAX_COLUMNS, 0),
    "table-max-columns-2": set16(table_def, MAX_COLUMNS, 2),
    "table-column-number-repeated": set_descriptor(table_def, KELIME, NUMBER, 0),
    "table-column-number-past-max": set_descriptor(table_def, ANLAMI, NUMBER, 3),
    "table-variable-index-repeated": set_descriptor(table_def, ANLAMI, VARIABLE_INDEX, 0),
    "table-variable-index-past-count": set_descriptor(table_def, ANLAMI, VARIABLE_INDEX, 2),
    "table-headword-fixed": set_descriptor(table_def, KELIME, FLAGS, lambda v: v | 1, width=1),
    "table-key-variable": set_descriptor(table_def, OTO_NUM, FLAGS, lambda v: v & ~1, width=1),
    "table-key-fixed-offset-2": set_descriptor(table_def, OTO_NUM, FIXED_OFFSET, 2),
    "table-key-length-8": set_descriptor(table_def, OTO_NUM, LENGTH, 8),
    "table-key-type-money": set_descriptor(table_def, OTO_NUM, TYPE, 0x05, width=1),
    "table-meaning-type-ole": set_descriptor(table_def, ANLAMI, TYPE, 0x0B, width=1),
    # The system catalog's definition and rows.
    "catalog-variable-count-0": set16(catalog_def, VARIABLE_COLUMNS, 0),
    "catalog-max-columns-1": set16(catalog_def, MAX_COLUMNS, 1),
    "catalog-last-row-offset-zero": row_offset(catalog_data, last_row, lambda b, n, v: 0),
    "catalog-last-row-offset-plus-one": row_offset(catalog_data, last_row,
                                                   lambda b, n, v: v + 1),
    "catalog-row-variable-count-0": row_field(catalog_data, last_row, variable_count, 0),
    # A long value whose chain never ends: found when the meaning is read.
    "memo-chain-loops": cut_memo_chain,
}


def sparse_map(dictionary, out, bitmaps, distinct):
    b = bytearray(dictionary.read_bytes())
    pages = len(b) // PAGE
    bitmap_pages = list(range(pages, pages + (bitmaps if distinct else 1)))
    for _ in bitmap_pages:
        b += b"\x05\x01\x00\x00" + b"\xFF" * (PAGE - 4)
    # The map: one row of a page of its own, the type byte and the bitmap pages.
    row = bytes([1]) + b"".join(
        struct.pack("<I", bitmap_pages[i % len(bitmap_pages)]) for i in range(bitmaps))
    assert ROW_COUNT + 4 + len(row) <= PAGE, "at most 1020 bitmaps"
    map_page = bytearray(PAGE)
    map_page[0:2] = b"\x01\x01"
    put16(map_page, 2, PAGE - ROW_COUNT - 4 - len(row))
    put16(map_page, ROW_COUNT, 1)
    put16(map_page, ROW_COUNT + 2, PAGE - len(row))
    map_page[PAGE - len(row):] = row
    struct.pack_into("<I", b, page_at(TABLE_DEF) + USED_MAP, (pages + len(bitmap_pages)) << 8)
    b += map_page
    with open(out, "wb") as f:
        f.write(b)
        f.truncate(bitmaps * (PAGE - 4) * 8 * PAGE)


def main():
    if sys.argv[1] == "--sparse-map":
        distinct = sys.argv[2] == "--distinct"
        dictionary, out, bitmaps = sys.argv[3 if distinct else 2:]
        sparse_map(pathlib.Path(dictionary), out, int(bitmaps), distinct)
        return
    maker, folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.mdb"):
        old.unlink()
    tsv = folder / "entries.tsv"
    tsv.write_text("".join(f"{h}\t{m}\n" for h, m in entries()), encoding="utf-8")
    base = folder / "base.mdb"
    subprocess.run([maker, "--created", "2024-05-17", "-o", base, tsv], check=True)
    good = base.read_bytes()
    assert len(data_pages(good, TABLE_DEF)) >= 2 and len(lval_pages(good)) >= 2
    compressed = bytearray(good)
    compress_rows(compressed)
    (folder / "base-compressed.mdb").write_bytes(compressed)
    (folder / "base-encrypted.mdb").write_bytes(encrypted(good))
    variants = [("", good, {**FAULTS, **ROW_FAULTS, **TEXT_FAULTS}, lambda b: b),
                ("-encrypted", good, ROW_FAULTS, encrypted),
                ("", compressed, COMPRESSED_FAULTS, lambda b: b)]
    for suffix, sound, faults, finish in variants:
        for name, fault in faults.items():
            damaged = bytearray(sound)
            fault(damaged)
            assert damaged != sound, name
            (folder / f"{name}{suffix}.mdb").write_bytes(finish(damaged))

if __name__ == "__main__":
    main()
