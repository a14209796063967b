// Debian's Chromium driven by playwright-core, started so that it makes no
// outside connections. Playwright gives every launch a fresh profile folder
// (its own --user-data-dir) and adds --no-sandbox itself.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { startServer, type StaticServer } from "./server";

export const chromiumPath = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export const chromiumArgs = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: chromiumPath, headless: true, args: chromiumArgs });
}

export interface Harness {
  browser: Browser;
  server: StaticServer;
  close(): Promise<void>;
}

/** One browser and one server for a test file. */
export async function startHarness(): Promise<Harness> {
  const [server, browser] = await Promise.all([startServer(), launchChromium()]);
  return {
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

/** Content security policy violations and page errors, collected per page. */
export interface PageWatch {
  violations: string[];
  errors: string[];
}

export async function watchPage(page: Page): Promise<PageWatch> {
  const watch: PageWatch = { violations: [], errors: [] };
  await page.exposeFunction("__reportViolation", (text: string) => watch.violations.push(text));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      (window as unknown as { __reportViolation(t: string): void }).__reportViolation(
        `${e.violatedDirective} ${e.blockedURI}`,
      );
    });
  });
  page.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) watch.violations.push(m.text());
  });
  page.on("pageerror", (e) => watch.errors.push(String(e)));
  return watch;
}

/** A fresh context (empty storage) with one page open on the interface. */
export async function openApp(
  h: Harness,
  options: { path?: string; width?: number; height?: number; context?: BrowserContext } = {},
): Promise<{ context: BrowserContext; page: Page; watch: PageWatch }> {
  const context =
    options.context ??
    (await h.browser.newContext({ viewport: { width: options.width ?? 1330, height: options.height ?? 890 } }));
  const page = await context.newPage();
  const watch = await watchPage(page);
  await page.goto(h.server.url + (options.path ?? ""));
  await page.getByRole("heading", { level: 1 }).waitFor();
  return { context, page, watch };
}

/** Calls a store action inside the page (the stores of the mounted app). */
export function storeCall<T = unknown>(page: Page, store: string, action: string, ...args: unknown[]): Promise<T> {
  return page.evaluate(
    ([store, action, args]) => {
      const s = (window as unknown as { __plumoStores: { get(id: string): any } }).__plumoStores.get(store);
      try {
        const value = typeof s[action] === "function" ? s[action](...(args as unknown[])) : s[action];
        return { ok: true, value: JSON.parse(JSON.stringify(value ?? null)) };
      } catch (e) {
        return { ok: false, error: e instanceof Error ? e.message : String(e) };
      }
    },
    [store, action, args] as const,
  ).then((r: any) => {
    if (!r.ok) throw new Error(r.error);
    return r.value as T;
  });
}
