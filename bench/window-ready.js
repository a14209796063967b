// Measured in the real window: the time from process start until the interface
// is ready (the frame's "plumo-ready" mark, set once the saved budget is read,
// before the frame first renders) and until the page's first paint, with
// whatever budget the profile holds; then, as EXPECTED asks, the round trip of
// one bridge call, a budget of EXPECTED.seed transactions stored for the next
// start, and the time of one saved change at EXPECTED.saveAt transactions.
let mark;
while (!(mark = performance.getEntriesByName("plumo-ready")[0])) await new Promise((r) => setTimeout(r, 5));
// Time since the process started, less the time since the mark was set.
const sinceMark = performance.now() - mark.startTime;
const readyMs = (await test({ do: "elapsed" })) - sinceMark;
// The first paint of the page, the frame with its screen, comes after the mark.
let paint;
for (let i = 0; i < 600 && !(paint = performance.getEntriesByName("first-contentful-paint")[0]); i++)
  await new Promise((r) => setTimeout(r, 5));
const paintMs = paint ? readyMs + (paint.startTime - mark.startTime) : null;
const out = { failures: [], readyMs, paintMs };
const budget = window.__plumoStores.get("budget");
out.transactions = budget.data.transactions.length;
const food = budget.data.categories.find((c) => c.type === "expense");
const fill = (n) => {
  const words = ["Groceries", "Coffee", "Rent", "Fuel", "Lunch with team", "Pharmacy", "Train pass", "Books"];
  const transactions = [];
  for (let i = 0; i < n; i++)
    transactions.push({
      id: crypto.randomUUID(),
      amount: Math.round(((i * 7919) % 50000) + 100) / 100,
      type: i % 5 ? "expense" : "income",
      category: i % 5 ? food.id : budget.data.categories.find((c) => c.type === "income").id,
      description: words[i % words.length] + " " + (i % 997),
      date: `20${10 + (i % 16)}-${String(1 + (i % 12)).padStart(2, "0")}-${String(1 + (i % 28)).padStart(2, "0")}`,
      isRecurring: false,
    });
  budget.commit({ ...budget.data, transactions });
};

if (EXPECTED.roundTrip) {
  const bridge = window.webkit.messageHandlers.plumo;
  // The page's clock is coarse (1 ms), so one call's time is the mean of many
  // calls made one after another.
  const calls = 500;
  const t0 = performance.now();
  for (let i = 0; i < calls; i++)
    await bridge.postMessage({ cmd: "plugin:event|unlisten", args: { event: "bench", id: 0 } });
  out.roundTripMs = (performance.now() - t0) / calls;
}
if (EXPECTED.saveAt) {
  const runs = 7;
  fill(EXPECTED.saveAt - runs);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    budget.addTransaction({ date: "2026-12-30", type: "expense", amount: 3.5, category: food.id, description: "Bench" });
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  out.saveMs = times[runs >> 1];
  out.saved = budget.data.transactions.length;
}
if (EXPECTED.seed) fill(EXPECTED.seed);
return out;
