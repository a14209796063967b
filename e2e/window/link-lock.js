// A lock file left beside the linked file: writing fails with the lock message,
// the local change stays on this device, the file and the lock stay as they were.
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const call = (cmd, args = {}) => window.webkit.messageHandlers.plumo.postMessage({ cmd, args });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const waitFor = async (test, what, ms = 10000) => {
  const t0 = Date.now();
  while (Date.now() - t0 < ms) {
    if (await test()) return true;
    await sleep(100);
  }
  failures.push("timed out: " + what);
  return false;
};
// The interface mounts once its module scripts have run.
for (let i = 0; i < 100 && !document.getElementById("app")?.__vue_app__; i++) await sleep(100);
const pinia = document.getElementById("app").__vue_app__.config.globalProperties.$pinia;
const budget = pinia._s.get("budget");
const link = pinia._s.get("linked-ledger");
const food = budget.data.categories.find((c) => c.type === "expense");
const before = (await call("ledger_read")).value.text;
if (await waitFor(() => link.file && link.checked, "linked and in step after the restart")) {
  budget.addTransaction({ date: "2025-03-07", type: "expense", amount: 4, category: food.id, description: "Kept locally" });
  await waitFor(
    () => link.problem === "Cannot lock this folder. Check write access or wait for the other editor.",
    "the lock message",
  );
  check(document.body.innerText.includes("Check CSV"), "status is not Check CSV");
  check(budget.transactions.some((t) => t.description === "Kept locally"), "the local change was lost");
  check(localStorage.getItem("plumobudget.ledger.v1").includes("Kept locally"), "the local change was not stored");
  check((await call("ledger_read")).value.text === before, "the file changed");
}
return { failures };
