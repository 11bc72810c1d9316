// Dumps a Zelto dictionary through the mdb-reader package, a Jet reader independent of libmdb:
// one JSON document with the password, the table names, the columns and the rows.
// Usage: node read-with-mdb-reader.mjs FILE [--sample N]  (N: first N and last N rows only)
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, option, count] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
const table = reader.getTable("Zelto");
const all = table.getData();
const sample = option === "--sample" ? Number(count) : 0;
const rows = sample > 0 && all.length > 2 * sample
    ? [...all.slice(0, sample), ...all.slice(-sample)]
    : all;
process.stdout.write(JSON.stringify({
    password: reader.getPassword(),
    tables: reader.getTableNames(),
    columns: table.getColumns().map((c) => ({ name: c.name, type: c.type })),
    rowCount: table.rowCount,
    rowsRead: all.length,
    rows: rows.map((r) => [r.OTO_NUM, r.KELIME, r.ANLAMI]),
}));
