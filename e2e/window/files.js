// Native dialogs driven with real key presses: a path picked in the save dialog
// may be written and read, others may not; ledger_pick shows its dialog from a
// worker's call, resolves null when cancelled and links a picked file.
const dir = EXPECTED.dir;

const save = call("plugin:dialog|save", { defaultPath: "backup.json", filters: [{ name: "Plumo Budget", extensions: ["json"] }] });
await answerDialog(`${dir}/backup.json`);
const saved = await answer(save);
check(same(saved, { ok: true, value: `${dir}/backup.json` }), "save dialog: " + JSON.stringify(saved));
const written = await call("plugin:fs|write_text_file", { path: `${dir}/backup.json`, text: "{\"version\":1}" });
check(written.ok === true, "write: " + JSON.stringify(written));
const read = await call("plugin:fs|read_text_file", { path: `${dir}/backup.json` });
check(same(read, { ok: true, value: "{\"version\":1}" }), "read: " + JSON.stringify(read));
// With the digest of what it last wrote, a write replaces the file only while it still holds that.
const matched = await call("plugin:fs|write_text_file", { path: `${dir}/backup.json`, text: "{\"version\":2}", expected: await sha256Hex("{\"version\":1}") });
check(matched.ok === true, "write with the current digest: " + JSON.stringify(matched));
const stale = await call("plugin:fs|write_text_file", { path: `${dir}/backup.json`, text: "{\"version\":3}", expected: await sha256Hex("{\"version\":1}") });
check(same(stale, { ok: false, error: "The file changed since it was last saved here." }), "write with a stale digest: " + JSON.stringify(stale));
const kept = await call("plugin:fs|read_text_file", { path: `${dir}/backup.json` });
check(same(kept, { ok: true, value: "{\"version\":2}" }), "after a stale write: " + JSON.stringify(kept));
const other = await call("plugin:fs|write_text_file", { path: `${dir}/other.json`, text: "x" });
check(other.ok === false, "an unpicked path was written");

const cancelled = call("ledger_pick", { create: false, text: "" });
await sleep(1200);
await test({ do: "rawkeys", keys: "Escape" });
check(same(await answer(cancelled), { ok: true, value: null }), "cancelled pick");

const pick = call("ledger_pick", { create: false, text: "" });
await sleep(1200);
await test({ do: "rawtype", text: `${dir}/ledger.csv` });
await sleep(500);
await test({ do: "rawkeys", keys: "Return" });
const linked = await answer(pick);
check(same(linked, { ok: true, value: { name: "ledger.csv", text: "plumo\n" } }), "pick: " + JSON.stringify(linked));
const again = await call("ledger_read");
check(same(again, linked), "read after pick: " + JSON.stringify(again));
// Quitting while a command waits for its dialog still ends the program.
call("ledger_pick", { create: true, text: "" });
await sleep(800);
return { failures };
