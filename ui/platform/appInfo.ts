// The application's own version, shown by Settings, and the mobile-shell test.
// This build has no mobile shell, so the test is always false.
export const appVersion = "1.0.4";

export function isMobileShell(): boolean {
  return false;
}
