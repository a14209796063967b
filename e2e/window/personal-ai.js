// Personal AI in the real window, through the screen and the native
// confirmation: with a linked CSV, connect Gemini CLI with the saved summary,
// then with read access, and (in a later start of the same profile) disconnect.
// Between the two starts run-window.sh starts the configured connector as an
// assistant client would and reads from it.
const link = await store("linked-ledger");
const buttonNamed = (name) => [...document.querySelectorAll("button")].find((b) => b.getAttribute("aria-label") === name);
const clientText = () => document.querySelector(".clients")?.innerText ?? "";
const confirmNative = async () => {
  await waitFor(async () => (await test({ do: "windows" })) > 1, "the confirmation dialog");
  await sleep(300);
  // The dialog opens on Cancel; Tab moves to the confirm button.
  await test({ do: "rawkeys", keys: "Tab Return" });
};
const pick = (value) => {
  const select = [...document.querySelectorAll("select")].find((s) => [...s.options].some((o) => o.value === value));
  select.value = value;
  select.dispatchEvent(new Event("change"));
};

if (EXPECTED.step === "connect") {
  location.hash = "#/data";
  await waitFor(() => document.body.innerText.includes("Create linked CSV"), "the Budget file panel");
  press("Create linked CSV");
  await answerDialog(`${EXPECTED.dir}/Assistant Budget.csv`);
  await waitFor(() => link.file && link.checked, "the CSV is linked and in step");

  location.hash = "#/connect";
  await waitFor(() => clientText().includes("Gemini CLI"), "the assistant list");
  check(/Gemini CLI\s+Available/.test(clientText()), "Gemini is not detected: " + clientText());

  buttonNamed("Connect · Gemini CLI")?.click();
  await confirmNative();
  await waitFor(() => clientText().includes("Configured · Saved summary"), "connected with the summary");
  check(document.body.innerText.includes("Restart Gemini CLI and approve Plumo Budget if asked."), "no restart hint");

  pick("read");
  await waitFor(() => document.body.innerText.includes("Assistant Budget.csv"), "the linked file named for read access");
  const update = buttonNamed("Update access · Gemini CLI");
  check(!!update && !update.disabled, "Update access is not offered");
  update?.click();
  await confirmNative();
  await waitFor(() => clientText().includes("Configured · Read full budget"), "connected with read access");
  await test({ do: "screenshot", path: EXPECTED.screenshot.replace(/window\.png$/, "personal-ai.png") });
} else {
  location.hash = "#/connect";
  await waitFor(() => clientText().includes("Configured · Read full budget"), "still connected after a restart");
  buttonNamed("Disconnect Gemini CLI")?.click();
  await waitFor(() => document.body.innerText.includes("Disconnected Gemini CLI. Restart the client to clear old tools."), "disconnected");
  await waitFor(() => /Gemini CLI\s+Available/.test(clientText()), "Gemini back to available");
}
return { failures };
