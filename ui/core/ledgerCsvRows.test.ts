import Papa from "papaparse";
import { describe, expect, it } from "vitest";
import { buildLedger } from "../../bench/fixtures";
import { csvLineEnd, isBlankRow } from "./csvDialect";
import { writeLedgerCsv } from "./ledgerCsv";
import { CsvQuoteFault, CsvRows } from "./ledgerCsvRows";

/** The rows with content, or "fault". */
function ours(text: string): string[][] | "fault" {
  const rows = new CsvRows(text, csvLineEnd(text));
  const out: string[][] = [];
  try {
    while (rows.next()) if (!rows.isBlank()) out.push(rows.fields());
  } catch (error) {
    if (error instanceof CsvQuoteFault) return "fault";
    throw error;
  }
  return out;
}

/** The same split by Papa Parse, which files were always read with. */
function papa(text: string): string[][] | "fault" {
  const newline = csvLineEnd(text);
  const last = text.charCodeAt(text.length - 1);
  const input = text.length > 0 && last !== 0x0a && last !== 0x0d ? text + newline : text;
  const parsed = Papa.parse<string[]>(input, { delimiter: ",", quoteChar: '"', escapeChar: '"', newline });
  if (parsed.errors.length > 0) return "fault";
  return parsed.data.filter((row) => !isBlankRow(row));
}

describe("the ledger's row splitter", () => {
  it.each<[string, string]>([
    ["plain rows", "a,b\r\nc,d\r\n"],
    ["quoted fields with commas, quotes and line ends", 'a,"b,""c""\r\nd"\r\ne,f\r\n'],
    ["spaces after a closing quote", '"a"  ,"b" \r\n"c"\t\r\n'],
    ["a closing quote at the very end", 'a,"b"'],
    ["a closing quote and spaces at the very end", 'a,"b"  '],
    ["a quote inside an unquoted field", 'a,b"c,d\r\n'],
    ["LF line ends with a stray CR", "a,b\r\nc\n"],
    ["lone CR line ends", "a,b\rc,d\r"],
    ["a byte-order mark and blank lines", "\uFEFF\r\n , \r\na,b\r\n\r\n"],
    ["an unterminated quote", 'a,"b\r\n'],
    ["text after a closing quote", 'a,"b"c\r\n'],
    ["a line end other than the text's inside a field", "a,b\nc\r\nd,e\r\nf,g\r\n"],
    ["nothing", ""],
    ["more fields than the splitter first makes room for", "x" + ',"y"'.repeat(70) + "\r\n" + ",".repeat(200) + "z\r\n"],
  ])("reads %s as Papa Parse does", (_name, text) => {
    expect(ours(text)).toEqual(papa(text));
  });

  it("reads damaged ledgers as Papa Parse does", () => {
    const base = writeLedgerCsv(buildLedger({ transactions: 30, schedules: 5, categories: 8 }, 11));
    const pieces = [",", '"', '""', "\r\n", "\n", "\r", " ", "\t", "\u00A0", "x", "\uFEFF", '" ', ' "', ""];
    let seed = 17;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
    const differ: string[] = [];
    for (let i = 0; i < 3000; i++) {
      let text = i % 3 === 0 ? base.replaceAll("\r\n", "\n") : i % 3 === 1 ? base.replaceAll("\r\n", "\r") : base;
      for (let k = next(5); k >= 0; k--) {
        const at = next(text.length + 1);
        text = text.slice(0, at) + pieces[next(pieces.length)] + text.slice(at + next(3));
      }
      if (JSON.stringify(ours(text)) !== JSON.stringify(papa(text))) differ.push(JSON.stringify(text));
    }
    expect(differ).toEqual([]);
  });
});
