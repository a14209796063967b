// The desktop JSON backup mirror in its least form: no backup file is chosen
// yet, so nothing is mirrored and nothing fails.
import { reactive } from "vue";

export const backupMirror = reactive({
  failure: "",
  mirror(): void {},
});
