// Measured in the real window: the time from process start until the interface
// is ready (the frame's "plumo-ready" mark), and the round trip of one bridge call.
// The frame marks "plumo-ready" once the workspace finished starting.
let mark;
while (!(mark = performance.getEntriesByName("plumo-ready")[0])) await new Promise((r) => setTimeout(r, 5));
// Time since the process started, less the time since the mark was set.
const sinceMark = performance.now() - mark.startTime;
const readyMs = (await test({ do: "elapsed" })) - sinceMark;
const bridge = window.webkit.messageHandlers.plumo;
// The page's clock is coarse (1 ms), so one call's time is the mean of many
// calls made one after another.
const calls = 500;
const t0 = performance.now();
for (let i = 0; i < calls; i++)
  await bridge.postMessage({ cmd: "plugin:event|unlisten", args: { event: "bench", id: 0 } });
return { failures: [], readyMs, roundTripMs: (performance.now() - t0) / calls };
