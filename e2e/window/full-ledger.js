// The working ledger at its full limit in the real window, over three starts
// of one profile (STEP): "older" stores a ledger in local storage as earlier
// versions did; "fill" opens it, fills it to 49,999 transactions and adds the
// 50,000th through the store (an edit that is saved), and one more is refused; "reopen" finds all of it
// after the restart, edits it again, and local storage no longer holds it.
// The ledger is also saved to a linked CSV file, which follows the second edit.
const key = "plumobudget.ledger.v1";
const measured = {};

const budget = await store("budget");
if (EXPECTED.step !== "older") await waitFor(() => budget.data.transactions.length > 0 || budget.error, "the stored budget");
check(budget.error === "", "budget error: " + budget.error);
const food = budget.data.categories.find((c) => c.type === "expense");

if (EXPECTED.step === "older") {
  check(storedLedger() === null, "a native copy exists before the first write");
  const { categories, settings } = budget.data;
  const expense = categories.find((c) => c.type === "expense");
  localStorage.setItem(key, JSON.stringify({
    version: 1,
    transactions: [{ id: "older-1", date: "2025-01-02", type: "expense", amount: 7.25, category: expense.id, description: "Kept from local storage", isRecurring: false }],
    recurringTransactions: [],
    categories,
    settings,
  }));
  return { failures };
}


if (EXPECTED.step === "fill") {
  check(budget.transactions.some((t) => t.description === "Kept from local storage"), "the ledger an earlier version stored did not load");
  const words = ["Groceries", "Coffee", "Rent", "Fuel", "Lunch with team", "Pharmacy", "Train pass", "Books"];
  const transactions = [...budget.data.transactions];
  for (let i = transactions.length; i < 49999; i++) {
    transactions.push({
      id: crypto.randomUUID(),
      amount: Math.round(((i * 7919) % 50000) + 100) / 100,
      type: "expense",
      category: food.id,
      description: words[i % words.length] + " " + (i % 997),
      date: `20${10 + (i % 16)}-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")}`,
      isRecurring: false,
    });
  }
  let t0 = performance.now();
  try {
    budget.commit({ ...budget.data, transactions });
  } catch (e) {
    failures.push("50,000 transactions refused: " + e.message);
  }
  measured.fillMs = performance.now() - t0;
  t0 = performance.now();
  try {
    budget.addTransaction({ date: "2026-12-30", type: "expense", amount: 12.5, category: food.id, description: "Edit at the limit" });
  } catch (e) {
    failures.push("the edit was refused: " + e.message);
  }
  measured.saveMs = performance.now() - t0;
  // Past the limit: the record-limit message, and nothing is stored.
  let refused = "";
  try {
    budget.addTransaction({ date: "2026-12-31", type: "expense", amount: 1, category: food.id, description: "One too many" });
  } catch (e) {
    refused = e.message;
  }
  check(refused === "This budget exceeds the local record limit. Export a backup before continuing.", "past the limit: " + refused);
  check(budget.transactions.length === 50000 && budget.error === "", "in the store: " + budget.transactions.length + " " + budget.error);
  const stored = storedLedger();
  check(stored !== null && JSON.parse(stored).transactions.length === 50000, "the native copy does not hold the ledger");
  check(localStorage.getItem(key) === null, "local storage still holds the ledger");

  // Saved to a linked CSV file as well: created through the native save dialog.
  const link = await store("linked-ledger");
  location.hash = "#/data";
  await waitFor(() => document.body.innerText.includes("Create linked CSV"), "the Budget file panel");
  press("Create linked CSV");
  await answerDialog(`${EXPECTED.dir}/Full Ledger.csv`);
  if (await waitFor(() => link.file && link.checked, "the 50,000-transaction ledger linked", 30000)) {
    const file = await linkedText();
    check(file.includes("Edit at the limit") && file.split("\r\n").filter((l) => l.startsWith("transaction,")).length === 50000,
      "the linked CSV does not hold the 50,000 transactions");
  }
}

if (EXPECTED.step === "reopen") {
  check(budget.transactions.length === 50000, "after the restart: " + budget.transactions.length + " transactions");
  check(budget.transactions.some((t) => t.description === "Edit at the limit"), "the edit is gone after the restart");
  check(budget.transactions.some((t) => t.description === "Kept from local storage"), "the older entry is gone");
  const edited = budget.transactions.find((t) => t.description === "Edit at the limit");
  try {
    budget.updateTransaction(edited.id, { description: "Edited again" });
  } catch (e) {
    failures.push("the second edit was refused: " + e.message);
  }
  check(JSON.parse(storedLedger()).transactions.some((t) => t.description === "Edited again"), "the second edit was not stored");
  const link = await store("linked-ledger");
  await waitFor(async () => (await call("ledger_read")).value?.text.includes("Edited again"), "the second edit reaches the linked CSV", 30000);
  check(localStorage.getItem(key) === null, "local storage holds the ledger again");
  location.hash = "#/transactions";
  await sleep(1500);
  check(document.body.innerText.includes("Edited again"), "the Transactions screen does not show the edit");
}
return { failures, ...measured };
