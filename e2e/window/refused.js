// Refused service calls run no native code: the window stays, no file appears,
// nothing opens.
const refused = [
  ["plugin:window|close", {}, "Command plugin:window|close not allowed"],
  ["plugin:window|set_size", { width: 10, height: 10 }, "Command plugin:window|set_size not allowed"],
  ["plugin:process|exit", { code: 0 }, "Command plugin:process|exit not allowed"],
  ["plugin:shell|execute", { program: "touch", args: [EXPECTED.marker] }, "Command plugin:shell|execute not allowed"],
  ["plugin:fs|write_file", { path: EXPECTED.marker, data: [1] }, "Command plugin:fs|write_file not allowed"],
  ["plugin:fs|write_text_file", { path: EXPECTED.marker, text: "x" }, "This file was not chosen in a dialog, so it cannot be saved."],
  ["plugin:fs|read_text_file", { path: "/etc/hostname" }, "This file was not chosen in a dialog, so it cannot be read."],
  ["plugin:opener|open_url", { url: "https://evil.example/" }, "This address is not allowed."],
  ["plugin:opener|open_url", { url: "https://plumobudget.com@evil.example/" }, "This address is not allowed."],
  ["plugin:updater|download_and_install", { version: "9.9.9" }, "Check for updates again before installing."],
];
for (const [cmd, args, error] of refused) {
  const got = await call(cmd, args);
  check(got.ok === false && got.error === error, `${cmd}: ${JSON.stringify(got)}`);
}
// The native storage keeps the working ledger's entry alone: every other name
// is refused before anything is written.
for (const [method, name] of [["PUT", "notes"], ["PUT", "plumobudget.link.v1"], ["GET", "..%2F..%2Fconfig"], ["DELETE", "x"]]) {
  const xhr = new XMLHttpRequest();
  xhr.open(method, "/.storage/" + name, false);
  xhr.send(method === "PUT" ? "{}" : null);
  check(xhr.status === 403 && xhr.responseText === "This storage request is refused.", `${method} ${name}: ${xhr.status}`);
}
// The page cannot leave its origin or open a second window.
const opened = window.open("plumo://localhost/index.html", "_blank");
location.href = "https://example.com/";
await sleep(800);
check(location.href.replace(/#.*$/, "") === "plumo://localhost/index.html", "navigated to " + location.href);
check(!opened, "a second window opened");
const still = await call("plugin:event|listen", { event: "x" });
check(still.ok === true, "the bridge stopped answering");
return { failures };
