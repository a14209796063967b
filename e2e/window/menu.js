// Real key presses reach the page as "menu-event"; then a screenshot.
const failures = [];
const got = [];
// The interface installs its own event entry point once its menu listener is
// subscribed; record the events on their way to it.
for (let i = 0; i < 50 && typeof window.__plumoEvent !== "function"; i++) await new Promise((r) => setTimeout(r, 100));
const deliver = window.__plumoEvent;
window.__plumoEvent = (m) => {
  got.push(m);
  deliver?.(m);
};
const bridge = window.webkit.messageHandlers.plumo;
await bridge.postMessage({ cmd: "plugin:event|listen", args: { event: "menu-event" } });
await test({ do: "keys", keys: "ctrl+shift+e" });
await test({ do: "keys", keys: "ctrl+comma" });
for (let i = 0; i < 50 && got.length < 2; i++) await new Promise((r) => setTimeout(r, 100));
const want = [
  { event: "menu-event", payload: "menu-add-expense" },
  { event: "menu-event", payload: "menu-preferences" },
];
if (JSON.stringify(got) !== JSON.stringify(want)) failures.push("events: " + JSON.stringify(got));
await test({ do: "screenshot", path: EXPECTED.screenshot });
return { failures };
