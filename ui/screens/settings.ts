// Settings: the currencies offered, their labels, and the update check.
import { checkForUpdate, relaunch } from "../platform/bridge";
import type { ConfirmRequest } from "../stores/dialogs";

export const commonCurrencies = [
  "USD", "AUD", "BRL", "CAD", "CHF", "CNY", "CZK", "DKK", "EUR", "GBP",
  "HKD", "INR", "MXN", "NOK", "NZD", "PHP", "PLN", "SEK", "SGD", "ZAR",
] as const;

/** The twenty common codes, then the budget's own when it is not one of them. */
export function currencyOptions(current: string): string[] {
  return [...new Set<string>([...commonCurrencies, current])];
}

let names: Intl.DisplayNames | null | undefined;

export function currencyLabel(code: string): string {
  if (names === undefined) {
    try {
      names = new Intl.DisplayNames(["en"], { type: "currency" });
    } catch {
      names = null;
    }
  }
  let name: string | undefined;
  try {
    name = names?.of(code);
  } catch {
    name = undefined;
  }
  return `${code} · ${name ?? code}`;
}

export const updateTexts = {
  checking: "Checking for a signed update…",
  latest: "You have the latest version.",
  failed: "Unable to check for updates. Try again when you’re online.",
  // The native updater's answer in a build without the key that verifies
  // releases: shown as it is, since trying again online would not help.
  notInThisBuild: "Updates are not installed by this build. Get new versions from the Plumo Budget website.",
} as const;

export const updateTimeout = 20_000;

/**
 * Asks the updater for a release. Reports progress through `status`; an offered
 * release opens the install confirmation without waiting for the answer.
 */
export async function checkForUpdates(
  status: (text: string) => void,
  open: (request: ConfirmRequest) => void,
): Promise<void> {
  status(updateTexts.checking);
  try {
    const update = await checkForUpdate(updateTimeout);
    if (!update) {
      status(updateTexts.latest);
      return;
    }
    const version = update.version;
    status(`Version ${version} is available.`);
    open({
      type: "confirm",
      title: `Install Plumo Budget ${version}?`,
      text: "Save a backup before installing. The app will restart when the update is ready.",
      button: "Install and restart",
      run: async () => {
        await update.downloadAndInstall(() => {});
        await relaunch();
      },
    });
  } catch (e) {
    status(e instanceof Error && e.message === updateTexts.notInThisBuild ? updateTexts.notInThisBuild : updateTexts.failed);
  }
}
