// Shared by every window test script: run-window.sh puts it (after EXPECTED)
// before each one. A script reports by returning { failures }.
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const call = (cmd, args = {}) => window.webkit.messageHandlers.plumo.postMessage({ cmd, args });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
/** The promise's value, or "no answer" after 8 s. */
const answer = (p) => Promise.race([p, sleep(8000).then(() => "no answer")]);
/** Polls `test` until it holds; notes a failure after `ms`. */
const waitFor = async (test, what, ms = 10000) => {
  const t0 = Date.now();
  while (Date.now() - t0 < ms) {
    if (await test()) return true;
    await sleep(100);
  }
  failures.push("timed out: " + what);
  return false;
};
/** Equal as JSON with object keys in any order. */
const same = (a, b) => {
  const canon = (v) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? "{" + Object.keys(v).sort().map((k) => JSON.stringify(k) + ":" + canon(v[k])).join(",") + "}"
      : JSON.stringify(v);
  return canon(a) === canon(b);
};
/** Clicks the button whose text is `label`. */
const press = (label) => {
  const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === label);
  if (!button) failures.push("no button " + label);
  button?.click();
};
/** Types a path into the native file dialog that is opening, with real key presses. */
const answerDialog = async (path) => {
  await sleep(1200);
  await test({ do: "rawkeys", keys: "ctrl+a" });
  await test({ do: "rawtype", text: path });
  await sleep(300);
  await test({ do: "rawkeys", keys: "Return" });
};
/** The interface's store with this id, once the interface has created it. */
const store = async (id) => {
  for (let i = 0; i < 100 && !window.__plumoStores?.get(id); i++) await sleep(100);
  return window.__plumoStores.get(id);
};
/** The working ledger's stored text as the desktop program keeps it (its data folder), or null. */
const storedLedger = () => {
  const xhr = new XMLHttpRequest();
  xhr.open("GET", "/.storage/plumobudget.ledger.v1", false);
  xhr.send();
  return xhr.status === 200 ? xhr.responseText : null;
};
/** Lower-case hexadecimal SHA-256 of the text: the version a guarded write expects. */
const sha256Hex = async (text) =>
  [...new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)))]
    .map((b) => b.toString(16).padStart(2, "0"))
    .join("");
/** The linked CSV's text as the program reads it. */
const linkedText = async () => (await call("ledger_read")).value.text;
