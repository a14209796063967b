// The Personal AI commands in the real window: the status lists the five
// clients in order, and a connect asks in a native dialog first: declined,
// nothing happens; confirmed, the client is set up. (WebKit's reply transport
// does not keep member order, so members are read by name.)

const status = await call("assistant_status");
check(status.ok, "status failed: " + JSON.stringify(status));
const dashboard = status.value ?? {};
const names = (dashboard.clients ?? []).map((c) => c.client);
check(JSON.stringify(names) === '["codex","claude","cursor","gemini","claudeCode"]', "clients " + JSON.stringify(names));
for (const c of dashboard.clients ?? []) {
  check(JSON.stringify(Object.keys(c).sort()) === '["blocked","client","detected","issue","managed","mode"]', "status members " + JSON.stringify(c));
  check(c.managed === false && c.blocked === false && c.mode === null && c.issue === null, "fresh status " + JSON.stringify(c));
}
check(dashboard.node === true, "the injected Node was not found");

const snapshot = JSON.stringify({ format: "plumobudget.summary.v1", currency: "USD", month: "2026-12", asOf: "2026-12-31",
  posted: { income: 0, spent: 0, setAside: 0, available: 0 }, spending: [] }, null, 2);
// Answers the native dialog once it is up (the page waits for the command meanwhile).
async function connectAnswering(keys) {
  const pending = call("assistant_connect", { client: "gemini", mode: "summary", snapshot });
  await waitFor(async () => (await test({ do: "windows" })) > 1, "the confirmation dialog");
  await sleep(300);
  await test({ do: "dialogshot", path: EXPECTED.screenshot.replace(/window\.png$/, "assistant-dialog.png") });
  await test({ do: "rawkeys", keys });
  return pending;
}
const declined = await connectAnswering("Escape");
check(declined.ok && declined.value === false, "declined: " + JSON.stringify(declined));
const after = await call("assistant_status");
check(after.value?.clients?.[3]?.managed === false, "declining set the client up");

// The dialog opens on Cancel; Tab moves to the confirm button.
const confirmed = await connectAnswering("Tab Return");
check(confirmed.ok && confirmed.value === true, "confirmed: " + JSON.stringify(confirmed));
const gemini = (await call("assistant_status")).value?.clients?.[3];
check(gemini?.managed === true && gemini?.mode === "summary" && gemini?.issue === null, "after connecting: " + JSON.stringify(gemini));

const gone = await call("assistant_disconnect", { client: "gemini" });
check(gone.ok && gone.value === null, "disconnect: " + JSON.stringify(gone));
const bad = await call("assistant_disconnect", { client: "claude-code" });
check(!bad.ok && /unknown variant `claude-code`/.test(bad.error), "bad client: " + JSON.stringify(bad));
return { failures };
