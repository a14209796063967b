import { createApp } from "vue";
import { createPinia } from "pinia";
import "./shell/styles/palettes.css";
import "./shell/styles/tokens.css";
import "./shell/styles/base.css";
import App from "./shell/App.vue";
import { createAppRouter } from "./shell/router";
import { isDesktopShell } from "./platform/bridge";
import { exposeStores } from "./stores/storeHook";
import { useNativeLedgerStorage } from "./platform/nativeStorage";

// Before any store reads the saved budget.
useNativeLedgerStorage();
const pinia = createPinia();
exposeStores(pinia);
createApp(App).use(pinia).use(createAppRouter()).mount("#app");

// The plain browser build keeps working offline through its service worker.
if (import.meta.env.PROD && !isDesktopShell() && "serviceWorker" in navigator) {
  navigator.serviceWorker.register("./sw.js", { scope: "./" }).catch(() => {
    window.dispatchEvent(new Event("offline-unavailable"));
  });
}
