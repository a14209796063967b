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

const pinia = createPinia();
exposeStores(pinia);
const app = createApp(App).use(pinia).use(createAppRouter());
// Mounted once the saved budget can be read: the stores read it on creation.
void useNativeLedgerStorage().then(() => app.mount("#app"));

// The plain browser build keeps working offline through its service worker.
if (import.meta.env.PROD && !isDesktopShell() && "serviceWorker" in navigator) {
  navigator.serviceWorker.register("./sw.js", { scope: "./" }).catch(() => {
    window.dispatchEvent(new Event("offline-unavailable"));
  });
}
