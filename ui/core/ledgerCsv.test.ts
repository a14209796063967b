import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { buildLedger } from "../../bench/fixtures";
import { validateLedger } from "./ledger";
import {
  checkLedgerEntries,
  csvField,
  escapeCsvFormula,
  LEDGER_ALL_COLUMNS,
  LEDGER_BASE_COLUMNS,
  ledgerCsvRefusal,
  ledgerDigest,
  MAX_LEDGER_CSV_BYTES,
  parseCsvBoolean,
  parseLedgerCsv,
  readLedgerCandidate,
  unescapeCsvFormula,
  utf8ByteLength,
  writeLedgerCsv,
  writeLedgerCsvBytes,
} from "./ledgerCsv";
import { createEmptyLedger, type Ledger, type Schedule, type Transaction } from "./records";

const HEADER32 = LEDGER_BASE_COLUMNS.join(",");
const tx = (id: string, extra: Partial<Transaction> = {}): Transaction => ({
  id,
  amount: 12.5,
  type: "expense",
  category: "7",
  description: "Lunch",
  date: "2024-05-01",
  isRecurring: false,
  ...extra,
});
const schedule = (id: string, extra: Partial<Schedule> = {}): Schedule => ({
  id,
  amount: 1650,
  type: "expense",
  category: "5",
  description: "Rent",
  startDate: "2024-01-01",
  frequency: "monthly",
  ...extra,
});
const ledgerOf = (transactions: Transaction[] = [], recurringTransactions: Schedule[] = []): Ledger => ({
  ...createEmptyLedger(),
  transactions,
  recurringTransactions,
});
const rowsOf = (text: string) => text.split("\r\n").slice(0, -1);
const message = (f: () => unknown) => {
  try {
    f();
  } catch (error) {
    return (error as Error).message;
  }
  return null;
};

/** A small valid ledger file built field by field, for damaging. */
function fileRows(): string[][] {
  const text = writeLedgerCsv(
    ledgerOf([tx("t1", { tags: ["a"], refund: true }), tx("t2", { type: "income", category: "1" })], [schedule("s1")]),
  );
  return rowsOf(text).map((line) => line.split(","));
}
const csv = (rows: string[][]) => rows.map((r) => r.join(",")).join("\r\n") + "\r\n";
const col = (name: string) => LEDGER_BASE_COLUMNS.indexOf(name as (typeof LEDGER_BASE_COLUMNS)[number]);

describe("writeLedgerCsv", () => {
  it("writes the header, settings, categories and end row of an empty ledger", () => {
    const text = writeLedgerCsv(createEmptyLedger());
    const rows = rowsOf(text);
    expect(rows).toHaveLength(1 + 1 + 17 + 1);
    expect(rows[0]).toBe(HEADER32);
    expect(rows[1]).toBe("settings,plumobudget.v1," + ",".repeat(27) + "USD,0,true");
    expect(rows[2]).toBe("category,1,,income,,Salary" + ",".repeat(15) + "#10b981,pi-money-bill" + ",".repeat(10));
    expect(rows[19]).toBe("end,plumobudget.v1" + ",".repeat(30));
    expect(text.endsWith("\r\n")).toBe(true);
    expect(text.startsWith("record,id,date,type,amount,")).toBe(true);
    expect(text).toContain("\r\nend,plumobudget.v1,");
    expect(parseLedgerCsv(text)).toStrictEqual(createEmptyLedger());
  });

  it("writes every field of entries in its column", () => {
    const ledger = ledgerOf(
      [tx("t1", { amount: 3324.5, merchant: "Café", person: "Sam", tags: [], refund: true, sourceId: "src", receiptId: "r1", isRecurring: true, recurringId: "s1", scheduledDate: "2024-04-30" })],
      [schedule("s1", { endDate: "2025-01-01", lastGenerated: "2024-04-01", paused: false, weekendAdjustment: "next", frequency: "custom", customFrequency: { monthDays: [1, -1], type: "monthly" } as never })],
    );
    const rows = rowsOf(writeLedgerCsv(ledger));
    expect(rows[19]).toBe("transaction,t1,2024-05-01,expense,3324.50,Food & Dining,Lunch,Café,Sam,[],true,src,r1,7,true,s1,2024-04-30" + ",".repeat(15));
    expect(rows[20]).toBe(
      'schedule,s1,,expense,1650.00,Housing,Rent,,,,,,,5,,,,,,,,,custom,2024-01-01,2025-01-01,2024-04-01,false,next,"{""type"":""monthly"",""monthDays"":[1,-1]}",,,',
    );
  });

  it("switches the whole file to 34 columns for one item code", () => {
    const withCode = writeLedgerCsv(ledgerOf([tx("t1"), tx("t2", { itemCode: "1234" })]));
    const rows = rowsOf(withCode);
    expect(rows[0]).toBe(LEDGER_ALL_COLUMNS.join(","));
    expect(rows.every((r) => r.split(",").length === 34)).toBe(true);
    expect(rows[19].endsWith(",,")).toBe(true);
    expect(rows[20].endsWith(",1234,")).toBe(true);
    expect(rowsOf(writeLedgerCsv(ledgerOf([tx("t1"), tx("t2")])))[0]).toBe(HEADER32);
    expect(rowsOf(writeLedgerCsv(ledgerOf([tx("t2", { barcode: "12345678" })])))[19].endsWith(",,12345678")).toBe(true);
  });

  it.each([
    ["plain", "plain"],
    ["a, b", '"a, b"'],
    ['say "hi"', '"say ""hi"""'],
    ["two\nlines", '"two\nlines"'],
    ["cr\rhere", '"cr\rhere"'],
    ["bom\uFEFF", '"bom\uFEFF"'],
    [" leading", '" leading"'],
    ["trailing ", '"trailing "'],
    ["in side", "in side"],
    ["", ""],
    ["=SUM(A1), more", "\"'=SUM(A1), more\""],
    ["ünï, cödé 😀", '"ünï, cödé 😀"'],
    ["\uD800x, \uDC00", '"\uD800x, \uDC00"'],
    ["a\uD800\"b\"", '"a\uD800""b"""'],
    ["日本\uFEFF", '"日本\uFEFF"'],
  ])("writes the description %j as %j", (description, field) => {
    const rows = rowsOf(writeLedgerCsv(ledgerOf([tx("t1", { description })])));
    const line = rows.slice(19, -1).join("\r\n");
    expect(line).toBe(`transaction,t1,2024-05-01,expense,12.50,Food & Dining,${field},,,,,,,7,false,,` + ",".repeat(15));
  });

  it("writes amounts with two decimals and tags as quoted JSON", () => {
    const rows = rowsOf(
      writeLedgerCsv(ledgerOf([tx("a", { amount: 0.01 }), tx("b", { amount: 1_000_000_000, tags: ['x"y', "z"] }), tx("c", { amount: 0.1 })])),
    );
    expect(rows[19].split(",")[4]).toBe("0.01");
    expect(rows[20]).toContain(',1000000000.00,');
    expect(rows[20]).toContain(',"[""x\\""y"",""z""]",');
    expect(rows[21].split(",")[4]).toBe("0.10");
  });

  it("writes lone surrogates as given, and reads them back as U+FFFD", () => {
    const text = writeLedgerCsv(ledgerOf([tx("t1", { description: "a\uD800b", merchant: "\uDC00", person: "😀\uD83D" })]));
    expect(rowsOf(text)[19]).toContain(",a\uD800b,\uDC00,😀\uD83D,");
    expect(parseLedgerCsv(text).transactions[0]).toMatchObject({ description: "a\uFFFDb", merchant: "\uFFFD", person: "😀\uFFFD" });
  });

  it("turns single texts into fields the same way", () => {
    expect([csvField("plain"), csvField("=a,b"), csvField("  =x "), csvField('"q"'), csvField("")]).toEqual([
      "plain",
      "\"'=a,b\"",
      "\"'  =x \"",
      '"""q"""',
      "",
    ]);
  });

  it("is a pure function of the ledger", () => {
    const ledger = buildLedger({ transactions: 300, schedules: 20, categories: 40 }, 3);
    expect(writeLedgerCsv(ledger)).toBe(writeLedgerCsv(structuredClone(ledger)));
  });
});

describe("formula guard", () => {
  it.each([
    ["=1+1", "'=1+1"],
    ["+1", "'+1"],
    ["@here", "'@here"],
    ["-5", "'-5"],
    ["   =x", "'   =x"],
    ["\u00a0\u3000-x", "'\u00a0\u3000-x"],
    ["\tTab", "'\tTab"],
    ["\rx", "'\rx"],
    ["\nx", "'\nx"],
    ["'quoted", "''quoted"],
    ["\uFF1D1", "'\uFF1D1"],
    ["\uFF0B1", "'\uFF0B1"],
    ["\uFF201", "'\uFF201"],
    ["\uFF0D1", "'\uFF0D1"],
    ["a=1", "a=1"],
    ["  plain", "  plain"],
    ["12.50", "12.50"],
    ["", ""],
  ])("guards %j as %j and reads it back", (text, guarded) => {
    expect(escapeCsvFormula(text)).toBe(guarded);
    expect(unescapeCsvFormula(guarded)).toBe(text);
  });

  it("keeps an apostrophe a person typed before a letter or digit", () => {
    expect(unescapeCsvFormula("'abc")).toBe("'abc");
    expect(unescapeCsvFormula("'5")).toBe("'5");
    expect(unescapeCsvFormula("''x")).toBe("'x");
  });

  it("brings every guarded text back through the file", () => {
    const descriptions = ["=A1", "+1", "@x", "-x", "  -x", "\tx", "'x", "\uFF1Dx", "\uFF0Bx", "\uFF20x", "\uFF0Dx", "=a,b", "'", "-"];
    const ledger = ledgerOf(descriptions.map((description, i) => tx(`t${i}`, { description, merchant: description })));
    const read = parseLedgerCsv(writeLedgerCsv(ledger));
    expect(read.transactions.map((t) => t.description)).toEqual(descriptions);
    expect(read.transactions.map((t) => t.merchant)).toEqual(descriptions);
  });
});

describe("parseCsvBoolean", () => {
  it.each<[string, boolean | undefined]>([
    ["", undefined],
    ["true", true],
    ["TRUE", true],
    ["True", true],
    ["1", true],
    ["false", false],
    ["False", false],
    ["0", false],
  ])("%j → %s", (field, value) => {
    expect(parseCsvBoolean(field)).toBe(value);
  });

  it.each(["yes", " true", "true ", "2", "t"])("refuses %j", (field) => {
    expect(() => parseCsvBoolean(field)).toThrow("Expected true or false.");
  });
});

describe("round trip", () => {
  it("reads the writer's text and writes the same bytes and digest again", async () => {
    const ledger = validateLedger(buildLedger({ transactions: 2_000, schedules: 60, categories: 120 }, 11));
    const text = writeLedgerCsv(ledger);
    const read = parseLedgerCsv(text);
    expect(read).toStrictEqual(ledger);
    const again = writeLedgerCsv(read);
    expect(again).toBe(text);
    expect(await ledgerDigest(again)).toBe(await ledgerDigest(text));
  });

  it("keeps absent and empty tags apart, and texts outside the Basic Multilingual Plane", () => {
    const ledger = ledgerOf([tx("a", { tags: [] }), tx("b"), tx("c", { tags: ["😀", ""], description: "🍕 pizza, late" })]);
    const read = parseLedgerCsv(writeLedgerCsv(ledger));
    expect(read.transactions[0].tags).toEqual([]);
    expect("tags" in read.transactions[1]).toBe(false);
    expect(read.transactions[2]).toMatchObject({ tags: ["😀", ""], description: "🍕 pizza, late" });
  });
});

describe("reading without copies", () => {
  // The reader hands its own records to validation; the result must be what the
  // plain entry check and validation give for the same records.
  const texts: [string, string][] = [
    ["a generated ledger", writeLedgerCsv(buildLedger({ transactions: 500, schedules: 40, categories: 60 }, 5))],
    ...(
      [
        ["ids and names with spaces", (r: string[][]) => { r[19][col("id")] = '" t1 "'; r[2][col("category")] = '" Salary "'; r[20][col("category")] = '" Salary "'; r[2][col("id")] = '" 1"'; r[20][col("categoryId")] = '" 1"'; }],
        ["an invalid date", (r: string[][]) => (r[19][col("date")] = "2024-13-01")],
        ["a bad colour", (r: string[][]) => (r[3][col("color")] = "blue")],
        ["a bad custom rule", (r: string[][]) => { r[21][col("frequency")] = "custom"; r[21][col("customFrequency")] = '"{""type"":""weekly"",""weekdays"":[9]}"'; }],
        ["an income refund", (r: string[][]) => { r[20][col("refund")] = "true"; }],
        ["a long description", (r: string[][]) => (r[19][col("description")] = "d".repeat(1001))],
        ["a guarded category name written bare in an entry", (r: string[][]) => { r[2][col("category")] = "''=x"; r[20][col("category")] = "'=x"; }],
        ["a category name the entry repeats with its guard", (r: string[][]) => { r[2][col("category")] = "''=x"; r[20][col("category")] = "''=x"; }],
      ] as [string, (r: string[][]) => void][]
    ).map(([name, change]): [string, string] => {
      const rows = fileRows();
      change(rows);
      return [name, csv(rows)];
    }),
  ];

  it.each(texts)("gives the same ledger or failure for %s", (_name, text) => {
    const owned = (() => {
      try {
        return parseLedgerCsv(text);
      } catch (error) {
        return (error as Error).message;
      }
    })();
    const copied = (() => {
      try {
        return checkLedgerEntries(readLedgerCandidate(text));
      } catch (error) {
        return (error as Error).message;
      }
    })();
    expect(owned).toStrictEqual(copied);
    expect(JSON.stringify(owned)).toBe(JSON.stringify(copied));
  });
});

describe("parseLedgerCsv accepts", () => {
  const base = writeLedgerCsv(ledgerOf([tx("t1", { refund: true })], [schedule("s1", { paused: true })]));
  const expected = parseLedgerCsv(base);

  it.each<[string, (text: string) => string]>([
    ["LF line ends", (t) => t.replaceAll("\r\n", "\n")],
    ["lone CR line ends", (t) => t.replaceAll("\r\n", "\r")],
    ["a byte-order mark", (t) => "\uFEFF" + t],
    ["blank lines anywhere", (t) => "\r\n" + t.replace("\r\n", "\r\n , ,\r\n\r\n").replaceAll("\r\nend", "\r\n\r\nend") + "\r\n\r\n"],
    ["no final line end", (t) => t.slice(0, -2)],
    ["spaces after a closing quote", (t) => t.replace('"Food & Dining"', '"Food & Dining"  ')],
    ["spaces after a closing quote at the very end", (t) => t.slice(0, -2) + '""  '],
  ])("%s", (_name, change) => {
    expect(parseLedgerCsv(change(base))).toStrictEqual(expected);
  });

  it("columns in any order", () => {
    const rows = rowsOf(base).map((r) => r.split(","));
    const order = rows[0].map((_, i) => i).reverse();
    const shuffled = rows.map((r) => order.map((i) => r[i]).join(",")).join("\r\n");
    expect(parseLedgerCsv(shuffled)).toStrictEqual(expected);
  });

  it.each<[string, string, unknown]>([
    ["TRUE", "refund", true],
    ["False", "refund", false],
    ["1", "refund", true],
    ["0", "isRecurring", false],
    [".5", "amount", 0.5],
    ["12.", "amount", 12],
    ["7.5", "amount", 7.5],
    ["0012.30", "amount", 12.3],
  ])("the field %j in %s", (field, column, value) => {
    const rows = fileRows();
    rows[19 + 0][col(column)] = field;
    const read = parseLedgerCsv(csv(rows));
    expect((read.transactions[0] as unknown as Record<string, unknown>)[column]).toBe(value);
  });

  it("CR LF line ends when exactly half of the CRs are followed by an LF", () => {
    const rows = fileRows();
    const description = "a" + "\r".repeat(rows.length);
    rows[19][col("description")] = description;
    expect(parseLedgerCsv(csv(rows)).transactions[0].description).toBe(description);
  });

  it("a settings row with an empty week start and flag", () => {
    const rows = fileRows();
    rows[1][col("startOfWeek")] = "";
    rows[1][col("defaultCategories")] = "";
    rows[1][col("currency")] = "EUR";
    expect(parseLedgerCsv(csv(rows)).settings).toStrictEqual({ currency: "EUR", startOfWeek: 0, defaultCategories: true });
  });

  it("category rows anywhere in the body", () => {
    const rows = fileRows();
    const moved = [rows[0], rows[1], ...rows.slice(19, -1), ...rows.slice(2, 19), rows.at(-1)!];
    expect(parseLedgerCsv(csv(moved))).toStrictEqual(parseLedgerCsv(csv(rows)));
  });

  it("many blank lines around a small ledger", () => {
    const text = "\r\n".repeat(60_000) + base + "\r\n".repeat(10);
    expect(parseLedgerCsv(text)).toStrictEqual(expected);
  });
});

describe("parseLedgerCsv refuses, in its order of checks", () => {
  const damaged = (change: (rows: string[][]) => void) => {
    const rows = fileRows();
    change(rows);
    return csv(rows);
  };
  const T = 19; // first transaction row: header, settings and 17 categories come first

  it.each<[string, string, string]>([
    ["a text past 15 MB", "x".repeat(MAX_LEDGER_CSV_BYTES + 1), "Choose a ledger smaller than 15 MB."],
    ["15 MB of multi-byte text", "é".repeat(MAX_LEDGER_CSV_BYTES / 2 + 1), "Choose a ledger smaller than 15 MB."],
    ["an unterminated quote", HEADER32 + '\r\n"settings,x', "The ledger is too large or is not a valid CSV."],
    ["text after a closing quote", damaged((r) => (r[T][col("description")] = '"a"b')), "The ledger is too large or is not a valid CSV."],
    ["51,504 rows", "a\r\n".repeat(51_504), "The ledger is too large or is not a valid CSV."],
    ["51,504 rows between blank lines", "a\r\n\r\n".repeat(51_504), "The ledger is too large or is not a valid CSV."],
    ["a quoting fault after many blank lines", "\r\n".repeat(60_000) + HEADER32 + '\r\n"open', "The ledger is too large or is not a valid CSV."],
    ["an empty text", "", "Select a full Plumo Budget CSV. Use Import for individual transaction exports."],
    ["blank lines only", "\r\n \r\n,,\r\n", "Select a full Plumo Budget CSV. Use Import for individual transaction exports."],
    ["a 33-column header", damaged((r) => r.forEach((row) => row.push(""))), "Select a full Plumo Budget CSV. Use Import for individual transaction exports."],
    [
      "a 34-column header without barcode",
      damaged((r) => r.forEach((row, i) => row.push(i === 0 ? "itemCode" : "", i === 0 ? "code" : ""))),
      "Select a full Plumo Budget CSV. Use Import for individual transaction exports.",
    ],
    ["a renamed column", damaged((r) => (r[0][col("tags")] = "Tags")), "Select a full Plumo Budget CSV. Use Import for individual transaction exports."],
    ["a short row", damaged((r) => r[T + 1].pop()), "Check the columns on ledger row 21."],
    ["a missing end row", damaged((r) => r.pop()), "Incomplete or unsupported budget file. The original is untouched."],
    ["another format tag", damaged((r) => (r[1][1] = "plumobudget.v2")), "Incomplete or unsupported budget file. The original is untouched."],
    ["an end row first", damaged((r) => r.splice(1, 1)), "Incomplete or unsupported budget file. The original is untouched."],
    ["a limit with three decimals", damaged((r) => (r[2][col("budgetLimit")] = "1.234")), "Use a number with up to two decimal places."],
    ["a zero limit", damaged((r) => (r[2][col("budgetLimit")] = "0")), "Enter an amount between 0.01 and 1,000,000,000."],
    ["a rollover written yes", damaged((r) => (r[2][col("rollover")] = "yes")), "Expected true or false."],
    [
      "a category error after an entry error",
      damaged((r) => {
        r[T][col("amount")] = "-1";
        r[r.length - 2 - 0][col("budgetLimit")] = "";
        r[18][col("rollover")] = "maybe";
      }),
      "Expected true or false.",
    ],
    ["a name that disagrees with the id", damaged((r) => (r[T][col("category")] = "Housing")), "Category name and ID disagree for t1."],
    ["an id of no category", damaged((r) => (r[T + 1][col("categoryId")] = "99")), "Category name and ID disagree for t2."],
    ["a negative amount", damaged((r) => (r[T][col("amount")] = "-12.50")), "Use a number with up to two decimal places."],
    ["a thousands separator", damaged((r) => (r[T][col("amount")] = '"1,000.00"')), "Use a number with up to two decimal places."],
    ["a zero amount", damaged((r) => (r[T][col("amount")] = "0.00")), "Enter an amount between 0.01 and 1,000,000,000."],
    ["three decimals", damaged((r) => (r[T][col("amount")] = "1.005")), "Use a number with up to two decimal places."],
    ["a refund written yes", damaged((r) => (r[T][col("refund")] = "yes")), "Expected true or false."],
    ["an unknown record", damaged((r) => (r[T][col("record")] = "transfer")), "Unknown record type. The file has not been changed."],
    [
      "a second settings row whose category fields match",
      damaged((r) => r.splice(3, 0, [...r[1]])),
      "Category name and ID disagree for plumobudget.v1.",
    ],
    [
      "a transaction and a schedule with one id",
      damaged((r) => (r[T + 2][col("id")] = "t1")),
      "Missing or duplicate entry ID in ledger.",
    ],
    ["two transactions with one id", damaged((r) => (r[T + 1][col("id")] = "t1")), "Missing or duplicate entry ID in ledger."],
    ["an empty entry id", damaged((r) => (r[T][col("id")] = "")), "Missing or duplicate entry ID in ledger."],
    ["an entry in a category of another type", damaged((r) => (r[T][col("type")] = "income")), "The category is missing or has a different type."],
    ["an invalid date", damaged((r) => (r[T][col("date")] = "2023-02-29")), "Check transactions.0.date \u2014 Use a valid date between 1900 and 2199."],
    ["an invalid colour", damaged((r) => (r[2][col("color")] = "")), "Check categories.0.color \u2014 Invalid string: must match pattern /^#[a-f\\d]{6}$/i"],
    [
      "repeated category ids",
      damaged((r) => r.splice(3, 0, [...r[2]])),
      "Two categories have the same ID. Resolve that in the backup first.",
    ],
    ["a week start that is not a number", damaged((r) => (r[1][col("startOfWeek")] = "Monday")), "Check settings.startOfWeek \u2014 Invalid input: expected number, received NaN"],
  ])("%s", (_name, text, expected) => {
    expect(message(() => parseLedgerCsv(text))).toBe(expected);
  });

  it("passes on the JSON reader's failure for broken tags", () => {
    const text = damaged((r) => (r[T][col("tags")] = "[oops"));
    expect(() => parseLedgerCsv(text)).toThrow(SyntaxError);
  });
});

describe("checkLedgerEntries", () => {
  const categories = createEmptyLedger().categories;
  const settings = createEmptyLedger().settings;

  it.each<[string, unknown[], unknown[], string | null]>([
    ["valid entries", [tx("a")], [schedule("s")], null],
    ["a schedule sharing a transaction's id", [tx("a")], [schedule("a")], "Missing or duplicate entry ID in ledger."],
    ["a missing id", [{ ...tx("a"), id: undefined }], [], "Missing or duplicate entry ID in ledger."],
    ["ids that repeat once trimmed", [tx("a"), tx(" a ")], [], "Missing or duplicate entry ID in ledger."],
    ["a missing category", [tx("a", { category: "nope" })], [], "The category is missing or has a different type."],
    ["a schedule of another type", [], [schedule("s", { type: "savings" })], "The category is missing or has a different type."],
    ["a record rule", [tx("a", { amount: 0 })], [], "Check transactions.0.amount \u2014 Too small: expected number to be >0"],
  ])("%s", (_name, transactions, recurringTransactions, expected) => {
    expect(message(() => checkLedgerEntries({ categories, transactions, recurringTransactions, settings }))).toBe(expected);
  });

  it("lets a later category with a repeated id decide the type", () => {
    const doubled = [...categories, { id: "7", name: "Now income", type: "income" }];
    expect(message(() => checkLedgerEntries({ categories: doubled, transactions: [tx("a")], recurringTransactions: [], settings }))).toBe(
      "The category is missing or has a different type.",
    );
  });
});

describe("ledgerCsvRefusal", () => {
  it("finds the reader's refusals before anything is written", () => {
    const shared = ledgerOf([tx("same")], [schedule("same")]);
    expect(validateLedger(shared)).toBeTruthy();
    expect(ledgerCsvRefusal(shared)).toBe("Missing or duplicate entry ID in ledger.");
    expect(message(() => parseLedgerCsv(writeLedgerCsv(shared)))).toBe("Missing or duplicate entry ID in ledger.");

    const big = ledgerOf(Array.from({ length: 16_000 }, (_, i) => tx(`t${i}`, { description: "d".repeat(1000) })));
    expect(ledgerCsvRefusal(big)).toBe("Choose a ledger smaller than 15 MB.");
    expect(message(() => parseLedgerCsv(writeLedgerCsv(big)))).toBe("Choose a ledger smaller than 15 MB.");
  }, 30_000);

  it("accepts what the reader accepts", () => {
    for (const seed of [1, 2, 3]) {
      const ledger = buildLedger({ transactions: 400, schedules: 30, categories: 50 }, seed);
      const text = writeLedgerCsv(ledger);
      expect(ledgerCsvRefusal(ledger, text)).toBeNull();
      expect(() => parseLedgerCsv(text)).not.toThrow();
    }
  });
});

describe("ledgerDigest and byte lengths", () => {
  it("is the SHA-256 of the UTF-8 bytes", async () => {
    expect(await ledgerDigest("abc")).toBe("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const text = writeLedgerCsv(ledgerOf([tx("t", { description: "Café 😀 ½" })]));
    expect(await ledgerDigest(text)).toBe(createHash("sha256").update(text, "utf8").digest("hex"));
  });

  it.each(["plain", "Café 😀 ½, \"quoted\"", "a\uD800b", "\uDC00, x", "x😀y\uD83D", " \uFEFF日本"])(
    "writes for %j the bytes an encoder gives for the text, and their digest",
    async (description) => {
      const ledger = ledgerOf([tx("t", { description, merchant: description })]);
      const text = writeLedgerCsv(ledger);
      const bytes = writeLedgerCsvBytes(ledger);
      expect(bytes).toEqual(new TextEncoder().encode(text));
      expect(await ledgerDigest(bytes)).toBe(await ledgerDigest(text));
    },
  );

  it.each(["", "abc", "é", "€", "😀", "a\uD800b", "\uDC00", "x😀y\uD83D", "ümlaut ½ 日本"])("counts %j like an encoder", (text) => {
    expect(utf8ByteLength(text)).toBe(new TextEncoder().encode(text).length);
  });

  it.each<[string, number, string]>([
    ["one byte under the limit", -1, "Select a full Plumo Budget CSV. Use Import for individual transaction exports."],
    ["one byte over the limit", 1, "Choose a ledger smaller than 15 MB."],
  ])("refuses a text by its UTF-8 size, %s", (_name, over, expected) => {
    // Two-byte characters at the end, after a long stretch of one-byte ones.
    const text = "a".repeat(MAX_LEDGER_CSV_BYTES - 6 + over) + "é".repeat(3);
    expect(new TextEncoder().encode(text).length).toBe(MAX_LEDGER_CSV_BYTES + over);
    expect(message(() => parseLedgerCsv(text))).toBe(expected);
  });

  it("counts long texts like an encoder, surrogate pairs and lone halves anywhere", () => {
    for (const at of [(1 << 16) - 1, (1 << 18) - 1, 1 << 18, 3 << 17]) {
      for (const piece of ["😀", "\uD800", "\uDC00", "é日"]) {
        const text = "x".repeat(at) + piece + "y".repeat(300_000);
        expect(utf8ByteLength(text)).toBe(new TextEncoder().encode(text).length);
      }
    }
  });
});

describe("damaged texts", () => {
  const known = [
    /^Choose a ledger smaller than 15 MB\.$/,
    /^The ledger is too large or is not a valid CSV\.$/,
    /^Select a full Plumo Budget CSV\. Use Import for individual transaction exports\.$/,
    /^Check the columns on ledger row \d+\.$/,
    /^Incomplete or unsupported budget file\. The original is untouched\.$/,
    /^Expected true or false\.$/,
    /^Category name and ID disagree for [^]*\.$/,
    /^Unknown record type\. The file has not been changed\.$/,
    /^Missing or duplicate entry ID in ledger\.$/,
    /^The category is missing or has a different type\.$/,
    /^Use a number with up to two decimal places\.$/,
    /^Enter an amount between 0\.01 and 1,000,000,000\.$/,
    /^Check [^]+ \u2014 [^]+$/,
    /^Two (categories|schedules) have the same ID\. Resolve that in the backup first\.$/,
  ];

  it("fail only with the reader's messages or the JSON reader's, and what they accept writes back", () => {
    const base = writeLedgerCsv(
      ledgerOf([tx("t1", { tags: ["a", "b"] }), tx("t2", { itemCode: "123" })], [schedule("s1", { frequency: "custom", customFrequency: { type: "interval", intervalDays: 3 } })]),
    );
    const pieces = [",", '"', "\r\n", "\n", "\r", "'", "=", " ", "x", "0", "-", "{", "]", "\uFEFF", ""];
    let seed = 99;
    const next = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed % n);
    const unexpected: string[] = [];
    for (let i = 0; i < 400; i++) {
      let text = base;
      for (let k = next(4); k >= 0; k--) {
        const at = next(text.length);
        text = text.slice(0, at) + pieces[next(pieces.length)] + text.slice(at + next(3));
      }
      let read: Ledger;
      try {
        read = parseLedgerCsv(text);
      } catch (error) {
        const e = error as Error;
        if (!(e instanceof SyntaxError) && !known.some((pattern) => pattern.test(e.message))) unexpected.push(e.message);
        continue;
      }
      const written = writeLedgerCsv(read);
      if (writeLedgerCsv(parseLedgerCsv(written)) !== written) unexpected.push("round trip of " + JSON.stringify(text));
    }
    expect(unexpected).toEqual([]);
  });
});
