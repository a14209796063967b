// Measured in the real window: the time from process start until the interface
// has mounted, and the round trip of one bridge call (median of many).
const ready = async () => {
  // The interface is ready once the frame left its loading state; until the
  // frame reports it, a mounted #app counts.
  for (;;) {
    const app = document.querySelector("#app");
    if (app && app.children.length > 0 && !app.querySelector("[data-loading]")) return;
    await new Promise((r) => setTimeout(r, 5));
  }
};
await ready();
const readyMs = await test({ do: "elapsed" });
const bridge = window.webkit.messageHandlers.plumo;
// The page's clock is coarse (1 ms), so one call's time is the mean of many
// calls made one after another.
const calls = 500;
const t0 = performance.now();
for (let i = 0; i < calls; i++)
  await bridge.postMessage({ cmd: "plugin:event|unlisten", args: { event: "bench", id: 0 } });
return { failures: [], readyMs, roundTripMs: (performance.now() - t0) / calls };
