// Connecting through the Personal AI screen in the real window: the detected
// client's Connect button, the native confirmation, and the screen showing the
// client configured with the saved summary. (run-window.sh gives this profile a
// ~/.codex folder, so Codex is detected.)
location.hash = "#/connect";
const connectButton = () =>
  [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Connect" && !b.disabled);
await waitFor(() => connectButton(), "an enabled Connect button");
check(/ChatGPT desktop \/ Codex\s*Available/.test(document.querySelector("main")?.innerText ?? ""), "Codex not shown as available");
connectButton()?.click();
if (await waitFor(async () => (await test({ do: "windows" })) > 1, "the confirmation dialog")) {
  await sleep(300);
  await test({ do: "rawkeys", keys: "Tab Return" });
}
await waitFor(() => /Configured · Saved summary/.test(document.querySelector("main")?.innerText ?? ""), "Codex shown as configured");
const codex = (await call("assistant_status")).value?.clients?.[0];
check(codex?.managed === true && codex?.mode === "summary" && codex?.issue === null, "Codex after connecting: " + JSON.stringify(codex));
return { failures };
