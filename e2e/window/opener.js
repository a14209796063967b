// The opener opens addresses in its scope with the system's default handler
// (here a stand-in browser that notes each address), and a real click on a link
// meant for a new window goes to it; one outside the scope opens nothing. One
// link per run (EXPECTED.link "inside" or "outside").

// Click only once the interface has started and settled.
for (let i = 0; i < 100 && !performance.getEntriesByName("plumo-ready").length; i++) await sleep(100);
await sleep(500);
if (EXPECTED.link === "inside") {
  const opened = await call("plugin:opener|open_url", { url: "https://plumobudget.com/help" });
  check(opened.ok === true, "open_url: " + JSON.stringify(opened));
  const refused = await call("plugin:opener|open_url", { url: "https://plumobudget.com.evil.example/" });
  check(refused.ok === false, "out-of-scope open_url was allowed");
  await sleep(500);
}
const a = document.createElement("a");
a.href = EXPECTED.link === "inside" ? "https://plumoplumo.com/privacy" : "https://evil.example/";
a.target = "_blank";
a.textContent = "link";
a.style.cssText = "position:fixed;left:300px;top:300px;width:160px;height:40px;z-index:2147483647;background:#fff;display:block";
document.body.append(a);
let clicked = false;
a.addEventListener("click", () => (clicked = true));
const r = a.getBoundingClientRect();
// The X server may drop a synthetic click while the window is still settling
// under load; a click that did not land opened nothing, so trying again is safe.
for (let attempt = 0; attempt < 3 && !clicked; attempt++) {
  await test({ do: "click", x: r.left + r.width / 2, y: r.top + r.height / 2 });
  for (let i = 0; i < 30 && !clicked; i++) await sleep(100);
}
check(clicked, "the click did not reach the link");
await sleep(1000);
check(location.href.startsWith("plumo://localhost/"), "the page navigated to " + location.href);
a.remove();
return { failures };
