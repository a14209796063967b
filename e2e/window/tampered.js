// One script's bytes changed after its digest was taken: it is refused and the
// interface does not start.
const failures = [];
await new Promise((r) => setTimeout(r, 500));
if (document.querySelector("#app")?.children.length !== 0) failures.push("the interface mounted");
const src = document.querySelector("script[type=module]")?.getAttribute("src");
const res = await fetch(new URL(src, location.href));
if (res.status !== 403) failures.push("script status " + res.status);
return { failures };
