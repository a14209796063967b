// One script's bytes changed after its digest was taken: it is refused and the
// interface does not start.
await sleep(500);
check(document.querySelector("#app")?.children.length === 0, "the interface mounted");
const src = document.querySelector("script[type=module]")?.getAttribute("src");
const res = await fetch(new URL(src, location.href));
check(res.status === 403, "script status " + res.status);
return { failures };
