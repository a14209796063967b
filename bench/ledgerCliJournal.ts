// The same transactions as a ledger-cli journal, for the open-path comparison:
// each entry moves its amount between its category's account and one bank account.
import type { Ledger } from "../ui/core/records";

const ACCOUNT_ROOT = { income: "Income", expense: "Expenses", savings: "Savings" } as const;

/** Account names may not hold two spaces or a tab, which end the name in a posting. */
function accountName(text: string): string {
  return text.replace(/[\s:;]+/g, " ").trim() || "Unnamed";
}

export function ledgerCliJournal(ledger: Ledger): string {
  const names = new Map(ledger.categories.map((c) => [c.id, accountName(c.name)]));
  const lines: string[] = [];
  for (const t of ledger.transactions) {
    const account = `${ACCOUNT_ROOT[t.type]}:${names.get(t.category)}`;
    const cents = Math.round(t.amount * 100);
    const signed = (t.type === "income") !== (t.refund === true) ? -cents : cents;
    const amount = (signed / 100).toFixed(2);
    lines.push(`${t.date} ${t.description.replace(/[\r\n]+/g, " ")}`, `    ${account}  $${amount}`, "    Assets:Checking", "");
  }
  return lines.join("\n");
}
