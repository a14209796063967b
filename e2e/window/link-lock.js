// A lock file left beside the linked file: writing fails with the lock message,
// the local change stays on this device, the file and the lock stay as they were.
const budget = await store("budget");
const link = await store("linked-ledger");
const food = budget.data.categories.find((c) => c.type === "expense");
const before = await linkedText();
if (await waitFor(() => link.file && link.checked, "linked and in step after the restart")) {
  budget.addTransaction({ date: "2025-03-07", type: "expense", amount: 4, category: food.id, description: "Kept locally" });
  await waitFor(
    () => link.problem === "Cannot lock this folder. Check write access or wait for the other editor.",
    "the lock message",
  );
  check(document.body.innerText.includes("Check CSV"), "status is not Check CSV");
  check(budget.transactions.some((t) => t.description === "Kept locally"), "the local change was lost");
  check((storedLedger() ?? "").includes("Kept locally"), "the local change was not stored");
  check((await linkedText()) === before, "the file changed");
}
return { failures };
