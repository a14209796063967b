// Real key presses reach the page as "menu-event"; then a screenshot.
const got = [];
// The interface installs its own event entry point once its menu listener is
// subscribed; record the events on their way to it.
for (let i = 0; i < 50 && typeof window.__plumoEvent !== "function"; i++) await sleep(100);
const deliver = window.__plumoEvent;
window.__plumoEvent = (m) => {
  got.push(m);
  deliver?.(m);
};
await call("plugin:event|listen", { event: "menu-event" });
await test({ do: "keys", keys: "ctrl+shift+e" });
await test({ do: "keys", keys: "ctrl+comma" });
for (let i = 0; i < 50 && got.length < 2; i++) await sleep(100);
const want = [
  { event: "menu-event", payload: "menu-add-expense" },
  { event: "menu-event", payload: "menu-preferences" },
];
check(JSON.stringify(got) === JSON.stringify(want), "events: " + JSON.stringify(got));
// "Add Expense" opened the interface's modal dialog; Escape closes it so the
// page outside takes input again.
await test({ do: "keys", keys: "Escape" });
await sleep(300);
check(!document.querySelector("dialog[open]"), "the dialog did not close on Escape");
// Edit items act on the web view: select all, cut, paste in a text field.
const input = document.createElement("input");
input.value = "plumo";
document.body.append(input);
input.focus();
await test({ do: "keys", keys: "ctrl+a ctrl+x" });
await sleep(300);
const afterCut = input.value;
await test({ do: "keys", keys: "ctrl+v" });
await sleep(300);
check(afterCut === "" && input.value === "plumo", `edit: after cut "${afterCut}", after paste "${input.value}"`);
input.remove();
check(got.length === 2, "editing keys sent menu events");
await test({ do: "screenshot", path: EXPECTED.screenshot });
return { failures };
