// process|restart quits and starts the installed program again (this copy).
if (localStorage.getItem("plumobudget.e2e.restarted") === null) {
  localStorage.setItem("plumobudget.e2e.restarted", "1");
  await call("plugin:process|restart");
  await new Promise(() => {});
}
localStorage.removeItem("plumobudget.e2e.restarted");
return { failures };
