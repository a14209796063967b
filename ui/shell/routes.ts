// The route table, its names (page headings and window titles) and the menu
// items that lead to a route.
import type { RouteRecordRaw } from "vue-router";
import Dashboard from "../screens/OverviewScreen.vue";

export const titleSuffix = " · Plumo Budget";

export const routes: RouteRecordRaw[] = [
  { path: "/", name: "Overview", component: Dashboard },
  { path: "/transactions", name: "Transactions", component: () => import("../screens/TransactionsScreen.vue") },
  { path: "/receipts", name: "Receipts", component: () => import("../receipts/ReceiptsScreen.vue") },
  { path: "/budgets", name: "Budgets", component: () => import("../screens/BudgetsScreen.vue") },
  { path: "/recurring", name: "Recurring", component: () => import("../screens/RecurringScreen.vue") },
  {
    path: "/graph",
    alias: "/insights",
    name: "Spending graph",
    component: () => import("../screens/InsightsScreen.vue"),
  },
  { path: "/connect", name: "Personal AI", component: () => import("../connect/ConnectScreen.vue") },
  { path: "/data", name: "Import & export", component: () => import("../data/DataScreen.vue") },
  { path: "/settings", name: "Settings", component: () => import("../screens/SettingsScreen.vue") },
  { path: "/help", name: "Help", component: () => import("../screens/HelpScreen.vue") },
  { path: "/:rest(.*)*", redirect: "/" },
];

/** Menu items that navigate, by item id. */
export const menuRoutes: Readonly<Record<string, string>> = {
  "menu-navigate-dashboard": "/",
  "menu-navigate-transactions": "/transactions",
  "menu-navigate-recurring": "/recurring",
  "menu-navigate-insights": "/graph",
  "menu-preferences": "/settings",
  "menu-manage-categories": "/budgets",
  "menu-export": "/data",
  "menu-import": "/data",
  "menu-about": "/help",
};

/** Paths whose title row carries the month controls. */
export const monthPaths: ReadonlySet<string> = new Set(["/", "/transactions", "/graph", "/budgets", "/insights", "/connect"]);
