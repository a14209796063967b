// The receipt editor on its own page for the benchmark: the real stores in example
// mode holding a ledger at the transaction limit less the receipt's lines.
import { createApp } from "vue";
import { createPinia, setActivePinia } from "pinia";
import "../../ui/shell/styles/palettes.css";
import "../../ui/shell/styles/tokens.css";
import "../../ui/shell/styles/base.css";
import { useBudget } from "../../ui/stores/budget";
import { buildLedger, FULL_LEDGER } from "../fixtures";
import EditorHost, { RECEIPT_LINES } from "./EditorHost.vue";

const pinia = createPinia();
setActivePinia(pinia);
const budget = useBudget();
budget.useSample(buildLedger({ ...FULL_LEDGER, transactions: FULL_LEDGER.transactions - RECEIPT_LINES }));
createApp(EditorHost).use(pinia).mount("#app");
