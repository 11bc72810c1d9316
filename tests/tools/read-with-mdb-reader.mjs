// Dumps a Zelto dictionary through the mdb-reader package, a Jet reader independent of libmdb:
// one JSON document with the password, the table names, the columns and the rows.
// Usage: node read-with-mdb-reader.mjs FILE
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
const table = reader.getTable("Zelto");
const rows = table.getData();
process.stdout.write(JSON.stringify({
    password: reader.getPassword(),
    tables: reader.getTableNames(),
    columns: table.getColumns().map((c) => ({ name: c.name, type: c.type })),
    rowCount: table.rowCount,
    rows: rows.map((r) => [r.OTO_NUM, r.KELIME, r.ANLAMI]),
}));
