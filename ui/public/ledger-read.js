// The desktop page's first read of its working ledger, which the native side
// keeps (ui/platform/nativeStorage.ts takes the answer). The document's head
// starts it, so that the transfer runs while the interface's scripts load and
// are parsed; in a plain browser it does nothing.
if (location.protocol === "plumo:") {
  const key = "plumobudget.ledger.v1";
  window.__plumoLedgerRead = fetch("/.storage/" + key, { cache: "no-store" }).then(
    async (response) => ({ key, status: response.status, text: await response.text() }),
    () => null,
  );
}
