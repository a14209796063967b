// The opener opens addresses in its scope with the system's default handler
// (here a stand-in browser that notes each address), and links meant for a new
// window go to it on a real click; nothing outside the scope opens.
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const call = (cmd, args = {}) => window.webkit.messageHandlers.plumo.postMessage({ cmd, args });
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

const opened = await call("plugin:opener|open_url", { url: "https://plumobudget.com/help" });
check(opened.ok === true, "open_url: " + JSON.stringify(opened));
const refused = await call("plugin:opener|open_url", { url: "https://plumobudget.com.evil.example/" });
check(refused.ok === false, "out-of-scope open_url was allowed");
await wait(500);

const link = (href, top) => {
  const a = document.createElement("a");
  a.href = href;
  a.target = "_blank";
  a.textContent = "link";
  a.style.cssText = `position:fixed;left:300px;top:${top}px;width:160px;height:40px;z-index:2147483647;background:#fff;display:block`;
  document.body.append(a);
  return a;
};
const inside = link("https://plumoplumo.com/privacy", 300);
const outside = link("https://evil.example/", 400);
const centre = (el) => {
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
};
await test({ do: "click", ...centre(outside) });
await wait(1000);  // apart, or the second click counts as a double click
await test({ do: "click", ...centre(inside) });
await wait(1500);
check(location.href.startsWith("plumo://localhost/"), "the page navigated to " + location.href);
inside.remove();
outside.remove();
return { failures };
