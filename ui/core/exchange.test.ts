import { afterEach, describe, expect, it } from "vitest";
import {
  commaSeparatedMessage,
  parseCsvSwitch,
  parseSchedulesCsv,
  parseTransactionsCsv,
  readExchangeCsv,
  rowIssueMessage,
  schedulesToCsv,
  transactionsToCsv,
} from "./exchange";
import { resetPlatform, setPlatform } from "./platform";
import type { Schedule, Transaction } from "./records";
import { RuleViolation } from "./rules";

afterEach(() => {
  resetPlatform();
});

const T_HEADER = "id,date,type,amount,category,description,tags,isRecurring,recurringId,scheduledDate,merchant,person,sourceId,receiptId,itemCode,barcode,refund";
const S_HEADER = "id,type,amount,category,description,frequency,startDate,endDate,lastGenerated,weekendAdjustment,paused,customFrequencyType,customWeekdays,customMonthDays,customIntervalDays";

function tx(fields: Partial<Transaction>): Transaction {
  return { id: "t1", amount: 12.5, type: "expense", category: "7", description: "Lunch", date: "2025-03-04", isRecurring: false, ...fields };
}

describe("transactionsToCsv", () => {
  it("writes the 17 columns in the exchange dialect", () => {
    const names = new Map([["7", "Food & Dining"]]);
    const text = transactionsToCsv(
      [
        tx({ description: "=SUM(A1)", tags: ["a", "b"], merchant: "Café, Main St", refund: true }),
        tx({ id: "t2", amount: 1650, category: "gone", description: " =x", isRecurring: true, recurringId: "r", scheduledDate: "2025-03-01", refund: false, itemCode: "123" }),
      ],
      names,
    );
    expect(text.split("\r\n")).toEqual([
      T_HEADER,
      `t1,2025-03-04,expense,12.5,Food & Dining,"'=SUM(A1)","[""a"",""b""]",false,,,"Café, Main St",,,,,,true`,
      `t2,2025-03-04,expense,1650,gone," =x",[],true,r,2025-03-01,,,,,123,,false`,
    ]);
    expect(text.endsWith("\n")).toBe(false);
    expect(transactionsToCsv([])).toBe("");
  });

  // Each text is written as a description, read back and compared.
  const texts = ["=1+2", "'=1+2", "''=x", "+44 20", "-5", "@home", "\tTab", "'quoted'", "it's", "a \"b\", c", " lead", "plain", "\r=x"];
  it.each(texts)("round-trips %j", async (description) => {
    const { transactions, errors } = await parseTransactionsCsv(transactionsToCsv([tx({ description })]));
    expect(errors).toEqual([]);
    expect(transactions[0].description).toBe(description);
  });

  it("guards every formula-like text and quotes it", () => {
    const rows = transactionsToCsv([tx({ description: "'=1+2" }), tx({ description: "-5" }), tx({ description: "@a" })]).split("\r\n");
    expect(rows.map((r) => r.split(",")[5])).toEqual(["description", `"''=1+2"`, `"'-5"`, `"'@a"`]);
  });
});

describe("parseTransactionsCsv", () => {
  it("reads the fields of a valid row", async () => {
    setPlatform({ randomUUID: () => "0f8b2d1e-5a4c-4b3a-9c2d-1e0f8b2d1e5a" });
    const text = [
      " id , date,type,amount,category,tags,isRecurring,refund,merchant,extra,id",
      `,2025-03-04, Expense ,12.,  Food  ,"a, b ,, ,",TRUE,0,,ignored,second`,
      `x2,2025-03-05,income,.5,,"[""p"",""q""]",1,,Shop,,`,
      `x3,2025-03-06,expense,12.50,Food,,,true,,,`,
    ].join("\n");
    const { transactions, errors, skipped } = await parseTransactionsCsv("\uFEFF\n" + text + "\n\n");
    expect(errors).toEqual([]);
    expect(skipped).toBe(0);
    expect(transactions).toEqual([
      { id: "0f8b2d1e-5a4c-4b3a-9c2d-1e0f8b2d1e5a", amount: 12, type: "expense", category: "Food", description: "", date: "2025-03-04", tags: ["a", "b"], isRecurring: true },
      { id: "x2", amount: 0.5, type: "income", category: "Uncategorized", description: "", date: "2025-03-05", tags: ["p", "q"], merchant: "Shop", isRecurring: true },
      { id: "x3", amount: 12.5, type: "expense", category: "Food", description: "", date: "2025-03-06", tags: [], refund: true, isRecurring: false },
    ]);
  });

  it("turns each bad row into a row error and imports the rest", async () => {
    const good = (id: string) => `${id},2025-03-04,expense,5,Food,,,`;
    const rows = [
      good("a"),
      "b,2025-03-04,expense,5,Food,,yes,",
      "c,2025-03-04,expense,5.001,Food,,,",
      "d,2025-03-04,expense,5,Food",
      "e,2025-03-04,expense,5,Food,,,,extra",
      "f,2025-03-04,spending,5,Food,,,",
      "g,2025-02-30,income,5,Food,,,true",
      "h,2025-03-04,expense,5,Food,[oops,,",
      good("i"),
      `j,2025-03-04,expense,5,"Food,,,`,
    ];
    const { transactions, errors, skipped } = await parseTransactionsCsv(["id,date,type,amount,category,tags,isRecurring,refund", ...rows].join("\r\n"));
    expect(transactions.map((t) => t.id)).toEqual(["a", "i"]);
    expect(skipped).toBe(errors.length);
    const byRow = Object.fromEntries(errors.map((e) => [e.row, e.message]));
    expect(byRow[3]).toBe("Use true or false for a switch.");
    expect(byRow[4]).toBe("Use a number with up to two decimal places.");
    expect(byRow[5]).toBe("Too few fields: expected 8 fields but parsed 5");
    expect(byRow[6]).toBe("Too many fields: expected 8 fields but parsed 9");
    expect(byRow[7]).toBe('type — Invalid option: expected one of "income"|"expense"|"savings"');
    expect(byRow[8]).toBe("date — Use a valid date between 1900 and 2199., A refund must offset an expense.");
    expect(byRow[9]).toMatch(/JSON/);
    expect(byRow[11]).toBe("Quoted field unterminated");
    expect(Object.keys(byRow).map(Number)).toEqual([3, 4, 5, 6, 7, 8, 9, 11]);
  });

  it("imports nine rows of ten and names the bad one by its row", async () => {
    const rows = Array.from({ length: 10 }, (_, i) => `r${i},2025-03-0${i % 9 + 1},expense,${i === 6 ? "0" : "4"},Food`);
    const { transactions, errors } = await parseTransactionsCsv(["id,date,type,amount,category", ...rows].join("\n"));
    expect(transactions).toHaveLength(9);
    expect(errors).toEqual([{ row: 8, message: "Enter an amount between 0.01 and 1,000,000,000." }]);
  });
});

describe("schedules CSV", () => {
  const schedules: Schedule[] = [
    { id: "s1", amount: 1650, type: "expense", category: "5", description: "=rent", startDate: "2025-01-01", endDate: "2026-01-01", lastGenerated: "2025-03-01", paused: false, frequency: "monthly", weekendAdjustment: "next" },
    { id: "s2", amount: 3.5, type: "income", category: "1", description: "", startDate: "2025-01-03", paused: true, frequency: "custom", weekendAdjustment: "none", customFrequency: { type: "weekly", weekdays: [1, 3] } },
    { id: "s3", amount: 7, type: "savings", category: "13", description: "pot", startDate: "2025-01-03", paused: false, frequency: "custom", weekendAdjustment: "previous", customFrequency: { type: "monthly", monthDays: [1, -1] } },
    { id: "s4", amount: 7, type: "savings", category: "13", description: "pot", startDate: "2025-01-03", paused: false, frequency: "custom", weekendAdjustment: "none", customFrequency: { type: "interval", intervalDays: 10 } },
  ];
  const names = { "5": "Housing", "1": "Salary", "13": "Emergency Fund" };

  it("writes the 15 columns and reads the same schedules back with names", async () => {
    const text = schedulesToCsv(schedules, names);
    expect(text.split("\r\n").slice(0, 3)).toEqual([
      S_HEADER,
      `s1,expense,1650,Housing,"'=rent",monthly,2025-01-01,2026-01-01,2025-03-01,next,false,,[],[],`,
      `s2,income,3.5,Salary,,custom,2025-01-03,,,none,true,weekly,"[1,3]",[],`,
    ]);
    const back = await parseSchedulesCsv(text);
    expect(back).toEqual(schedules.map((s) => ({ ...s, category: names[s.category as keyof typeof names] })));
  });

  it("fills defaults and maps the custom rule names", async () => {
    setPlatform({ randomUUID: () => "11111111-2222-4333-8444-555555555555" });
    const [s] = await parseSchedulesCsv(
      "type,amount,description,frequency,startDate,customFrequencyType,customWeekdays,customIntervalDays\r\nexpense,9,Gym,custom,2025-01-06,weekdays,\"[1,3]\",4",
    );
    expect(s).toEqual({
      id: "recurring-11111111-2222-4333-8444-555555555555", amount: 9, type: "expense", category: "Uncategorized",
      description: "Gym", startDate: "2025-01-06", paused: false, frequency: "custom", weekendAdjustment: "none",
      customFrequency: { type: "weekly", weekdays: [1, 3] },
    });
    const [plain] = await parseSchedulesCsv("id,type,amount,category,frequency,startDate,customFrequencyType\na,expense,9,Gym,monthly,2025-01-06,interval");
    expect(plain.customFrequency).toBeUndefined();
  });

  const refusals: [string, string, string][] = [
    ["an empty weekday list", "id,type,amount,category,frequency,startDate,customFrequencyType,customWeekdays\na,expense,9,Gym,monthly,2025-01-06,,\nb,expense,9,Gym,custom,2025-01-06,weekdays,[]",
      "Schedule row 3 — customFrequency.weekdays — Too small: expected array to have >=1 items"],
    ["a bad switch", "id,type,amount,category,frequency,startDate,paused\na,expense,9,Gym,monthly,2025-01-06,maybe", "Schedule row 2 — Use true or false for a switch."],
    ["a reader fault anywhere", "id,type,amount,category,frequency,startDate\na,expense,9,Gym,monthly,2025-01-06\nb,expense,9", "Schedule CSV — Too few fields: expected 6 fields but parsed 3"],
    ["an end before the start", "id,type,amount,category,frequency,startDate,endDate\na,expense,9,Gym,monthly,2025-01-06,2025-01-01", "Schedule row 2 — End date must be on or after the first date."],
  ];
  it.each(refusals)("refuses the whole file for %s", async (_name, text, message) => {
    await expect(parseSchedulesCsv(text)).rejects.toThrow(message);
  });
});

describe("a semicolon-separated file", () => {
  const semicolons = (header: string, row: string) => [header.replaceAll(",", ";"), row].join("\r\n");
  it.each([
    ["transactions", () => parseTransactionsCsv(semicolons(T_HEADER, "t1;2025-03-04;expense;12,50;Food;Lunch"))],
    ["transactions with a comma amount", () => parseTransactionsCsv(semicolons("date,type,amount", "2025-03-04;expense;1,5"))],
    ["schedules", () => parseSchedulesCsv(semicolons(S_HEADER, "s1;expense;40;Housing;Rent;monthly;2025-01-01"))],
  ])("is answered once as not comma-separated (%s)", async (_case, read) => {
    await expect(read()).rejects.toThrow(commaSeparatedMessage);
  });

  it("is not mistaken in a comma file whose one column holds a semicolon", async () => {
    const read = await parseTransactionsCsv('date,type,amount,description\r\n2025-03-04,expense,1,"a;b"');
    expect(read.transactions.map((t) => t.description)).toEqual(["a;b"]);
  });
});

describe("small readers", () => {
  it("reads switches", () => {
    const cases: [string | undefined, boolean | string][] = [
      [undefined, false], ["", false], ["false", false], ["0", false], ["FALSE", false], ["true", true], ["1", true], ["True", true],
      ["yes", "Use true or false for a switch."], [" true", "Use true or false for a switch."],
    ];
    for (const [field, expected] of cases) {
      if (typeof expected === "boolean") expect(parseCsvSwitch(field)).toBe(expected);
      else expect(() => parseCsvSwitch(field)).toThrow(expected);
    }
  });

  it("words row failures", () => {
    const issues = [{ path: ["customFrequency", "weekdays", 0], message: "Too big: expected number to be <=6" }, { path: [], message: "Choose an interval or days." }];
    expect(rowIssueMessage(new RuleViolation(issues))).toBe("customFrequency.weekdays.0 — Too big: expected number to be <=6, Choose an interval or days.");
    expect(rowIssueMessage(issues)).toBe("customFrequency.weekdays.0 — Too big: expected number to be <=6, Choose an interval or days.");
    expect(rowIssueMessage(new Error("Bad"))).toBe("Bad");
    expect(rowIssueMessage("text")).toBe("Invalid row");
  });

  it("takes the first of two columns with one name and leaves missing columns absent", () => {
    const { records, faults } = readExchangeCsv("a,b,a\n1,2,3\n4,5");
    expect(records).toEqual([{ a: "1", b: "2" }, { a: "4", b: "5" }]);
    expect(faults).toEqual([{ row: 3, message: "Too few fields: expected 3 fields but parsed 2" }]);
    expect(readExchangeCsv("  \n ")).toEqual({ records: [], faults: [] });
  });
});
