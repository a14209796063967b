import { describe, expect, test, vi } from "vitest";
import type { Router } from "vue-router";
import { handleMenuCommand } from "./menu";
import type { WorkspaceStore } from "../stores/workspace";

function setup(modal: unknown = null) {
  const workspace = { modal, open: vi.fn() } as unknown as WorkspaceStore;
  const router = { push: vi.fn(() => Promise.resolve()) } as unknown as Router;
  return { workspace, router };
}

describe("menu commands", () => {
  test.each([
    ["menu-navigate-dashboard", "/"],
    ["menu-navigate-transactions", "/transactions"],
    ["menu-navigate-recurring", "/recurring"],
    ["menu-navigate-insights", "/graph"],
    ["menu-preferences", "/settings"],
    ["menu-manage-categories", "/budgets"],
    ["menu-export", "/data"],
    ["menu-import", "/data"],
    ["menu-about", "/help"],
  ])("%s goes to %s", (id, path) => {
    const { workspace, router } = setup();
    handleMenuCommand(id, workspace, router);
    expect(router.push).toHaveBeenCalledWith(path);
    expect(workspace.open).not.toHaveBeenCalled();
  });

  test("the add commands open the entry dialog; others and anything during a dialog are ignored", () => {
    const { workspace, router } = setup();
    handleMenuCommand("menu-add-income", workspace, router);
    handleMenuCommand("menu-new-transaction", workspace, router);
    handleMenuCommand("menu-add-expense", workspace, router);
    handleMenuCommand("menu-quit", workspace, router);
    handleMenuCommand("toString", workspace, router);
    handleMenuCommand(42, workspace, router);
    expect((workspace.open as ReturnType<typeof vi.fn>).mock.calls).toEqual([
      [{ type: "entry", kind: "income" }],
      [{ type: "entry" }],
      [{ type: "entry" }],
    ]);
    expect(router.push).not.toHaveBeenCalled();

    const busy = setup({ type: "search" });
    handleMenuCommand("menu-add-income", busy.workspace, busy.router);
    handleMenuCommand("menu-about", busy.workspace, busy.router);
    expect(busy.workspace.open).not.toHaveBeenCalled();
    expect(busy.router.push).not.toHaveBeenCalled();
  });
});
