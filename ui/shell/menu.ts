// The native menu's choices, which reach the page as "menu-event", turned into
// navigation or dialogs. Desktop only; in a browser nothing is subscribed.
import { onBeforeUnmount, onMounted } from "vue";
import type { Router } from "vue-router";
import { isDesktopShell } from "../platform/bridge";
import { listen } from "../platform/bridge";
import { menuRoutes } from "./routes";
import type { WorkspaceStore } from "../stores/workspace";

export function handleMenuCommand(id: unknown, workspace: WorkspaceStore, router: Router): void {
  // A command that arrives while a dialog is open is dropped, not queued.
  if (workspace.modal) return;
  if (typeof id !== "string") return;
  const path = Object.prototype.hasOwnProperty.call(menuRoutes, id) ? menuRoutes[id] : undefined;
  if (path) {
    void router.push(path);
  } else if (id === "menu-add-income") {
    workspace.open({ type: "entry", kind: "income" });
  } else if (id === "menu-new-transaction" || id === "menu-add-expense") {
    workspace.open({ type: "entry" });
  }
}

/** Called during the frame's set-up; subscribes once the frame is mounted. */
export function listenForMenuCommands(workspace: WorkspaceStore, router: Router): void {
  if (!isDesktopShell()) return;
  let unlisten: (() => void) | undefined;
  let unmounted = false;
  onMounted(async () => {
    try {
      const stop = await listen("menu-event", (payload: unknown) => handleMenuCommand(payload, workspace, router));
      if (unmounted) stop();
      else unlisten = stop;
    } catch {
      // Without the event service the menu simply does nothing.
    }
  });
  onBeforeUnmount(() => {
    unmounted = true;
    unlisten?.();
  });
}
