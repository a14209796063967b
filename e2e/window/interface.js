// The real interface from the embedded assets, its policy, and command round trips.
// The router keeps its route after "#".
check(location.href.replace(/#.*$/, "") === "plumo://localhost/index.html", "page address " + location.href);
// The interface mounts once its module scripts have run; allow it a moment.
for (let i = 0; i < 50 && !(document.querySelector("#app")?.children.length > 0); i++) await sleep(100);
check(document.querySelector("#app")?.children.length > 0, "the interface did not mount");
check(innerWidth === 1330 && innerHeight === 890, `inner size ${innerWidth}×${innerHeight}`);
check(window.isSecureContext && !!crypto.subtle && typeof crypto.randomUUID() === "string", "no secure context");

const hashes = await test({ do: "hashes" });
const page = await fetch("/index.html");
const expectedCsp = EXPECTED.csp.replace("@HASHES@", hashes.join(" "));
check(page.headers.get("content-security-policy") === expectedCsp, "policy header: " + page.headers.get("content-security-policy"));
// Every script's build-time digest is in the policy; the entry script's bytes hash to one.
const entry = document.querySelector("script[type=module]").getAttribute("src");
const bytes0 = await (await fetch(new URL(entry, location.href))).arrayBuffer();
const digest = btoa(String.fromCharCode(...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes0))));
check(hashes.includes(`'sha256-${digest}'`), "entry script digest not in the policy");
let evalBlocked = false;
try { (0, eval)("1"); } catch { evalBlocked = true; }
check(evalBlocked, "eval ran");
let foreignBlocked = false;
try { await fetch("https://example.com/"); } catch { foreignBlocked = true; }
check(foreignBlocked, "a foreign fetch was allowed");

const expectReply = async (cmd, args, want) => {
  const got = await call(cmd, args);
  const same = got.ok === want.ok && JSON.stringify(got.value) === JSON.stringify(want.value) && got.error === want.error;
  check(same, `${cmd}: ${JSON.stringify(got)}`);
};
await expectReply("ledger_read", {}, { ok: false, error: "Could not access the linked CSV. Check the folder and its permissions." });
await expectReply("ledger_write", { text: "x" }, { ok: false, error: "invalid args `expected` for command `ledger_write`: command ledger_write missing required key expected" });
await expectReply("recognize_image", { image: "", barcode: false }, { ok: false, error: "Could not read this image. Try another photo or enter the details." });
await expectReply("ledger_read ", {}, { ok: false, error: "Command ledger_read  not found" });
// The interface holds a menu listener of its own, so ids are not known ahead.
const listened = await call("plugin:event|listen", { event: "menu-event" });
check(listened.ok === true && Number.isInteger(listened.value), "plugin:event|listen: " + JSON.stringify(listened));
await expectReply("plugin:event|unlisten", { event: "menu-event", id: listened.value }, { ok: true, value: null });
// The window shows the application icon: the 32 × 32 image, opaque blue at the edge of its middle row.
const icon = await test({ do: "icon" });
check(icon.name === "com.plumoplumo.plumobudget", "default icon name " + icon.name);
const edge = icon.middleRow?.[2] ?? 0;
check(icon.width === 32 && icon.height === 32 && edge >>> 24 === 255 && (edge & 0xff) > ((edge >> 16) & 0xff),
  `window icon ${icon.width}×${icon.height}, edge pixel ${edge.toString(16)}`);
// The page's favicons are among the embedded assets.
for (const name of ["favicon.ico", "favicon-16x16.png", "favicon-32x32.png", "favicon-48x48.png", "favicon-64x64.png"]) {
  const linked = document.querySelector(`link[rel=icon][href="./${name}"]`);
  const res = await fetch("/" + name);
  check(!!linked && res.ok && (await res.arrayBuffer()).byteLength > 0, "favicon " + name);
}
return { failures, title: document.title };
