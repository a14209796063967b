// The application's own version, shown by Settings, and the mobile-shell test.
// The version is the build-time configuration's; this build has no mobile
// shell, so the test is always false.
import { version } from "../../config/plumo.json";

export const appVersion: string = version;

export function isMobileShell(): boolean {
  return false;
}
