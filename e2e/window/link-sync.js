// The linked CSV in the real window: create it through the native save dialog
// (real key presses), a local change reaches the file, a change written by
// another writer is adopted, both changing is a conflict that leaves the file
// alone; the automatic backup file follows every change.
const budget = await store("budget");
const link = await store("linked-ledger");
const workspace = await store("workspace");
const food = budget.data.categories.find((c) => c.type === "expense");
const add = (description) =>
  budget.addTransaction({ date: "2025-03-07", type: "expense", amount: 12.5, category: food.id, description });
const backupPath = `${EXPECTED.dir}/auto-backup.json`;

location.hash = "#/data";
await waitFor(() => document.body.innerText.includes("Create linked CSV"), "the Budget file panel");
press("Create linked CSV");
await answerDialog(`${EXPECTED.dir}/Plumo Linked.csv`);
if (await waitFor(() => link.file && link.checked, "linked and in step")) {
  check(link.file.name === "Plumo Linked.csv", "linked name " + link.file.name);
  check(document.body.innerText.includes("CSV linked"), "status is not CSV linked");
  check((await linkedText()).startsWith("record,id,date,type,amount,"), "the new file is not a ledger");

  press("Choose backup file");
  await answerDialog(backupPath);
  await waitFor(() => document.body.innerText.includes(backupPath), "the backup file is shown");

  add("Window lunch");
  await waitFor(async () => (await linkedText()).includes("Window lunch"), "the expense reaches the file");
  await waitFor(() => link.checked, "in step after the write");

  // Another writer (the same native replacement) changes the file.
  const before = await linkedText();
  const w = await call("ledger_write", { expected: await sha256Hex(before), text: before.replace("Window lunch", "Window dinner") });
  check(w.ok, "outside write: " + w.error);
  window.dispatchEvent(new Event("focus"));
  await waitFor(() => budget.transactions.some((t) => t.description === "Window dinner"), "the outside change is adopted");
  check(document.body.innerText.includes("Updated from Plumo Linked.csv"), "no Updated from toast");
  await waitFor(() => link.checked, "in step after adopting");

  // Both change: reported, the file stays as the other writer left it.
  add("Window snack");
  const agreed = await linkedText();
  const theirs = agreed.replace("Window dinner", "Window breakfast");
  const w2 = await call("ledger_write", { expected: await sha256Hex(agreed), text: theirs });
  check(w2.ok, "second outside write: " + w2.error);
  await waitFor(() => link.problem.startsWith("Both copies changed."), "the conflict is reported");
  await sleep(600);
  check((await linkedText()) === theirs, "the file changed during the conflict");
  check(budget.transactions.some((t) => t.description === "Window snack"), "the local edit was lost");

  // Keep the file's version.
  press("Use file version");
  await waitFor(() => workspace.modal?.type === "confirm", "the confirmation");
  press("Use this file");
  await waitFor(() => link.checked && !link.problem, "in step after choosing the file");
  check(budget.transactions.some((t) => t.description === "Window breakfast"), "the file version was not adopted");

  await waitFor(async () => {
    const r = await call("plugin:fs|read_text_file", { path: backupPath });
    return r.ok && r.value.includes("Window breakfast") && JSON.parse(r.value).version === 1;
  }, "the backup file follows the changes");
}
return { failures };
