// Which reader turns a receipt photo into text: the native one where the shell has
// it, else the offline engine inside the page. The desktop program has its vision
// module on every system it is built for, so it always reads natively.

export interface ShellKind {
  /** The page runs inside the desktop program. */
  desktopShell: boolean;
  /** The page is served by the mobile shell under its own scheme (not the Android shell's test). */
  mobileShell: boolean;
}

export function hasNativeRecognition(shell: ShellKind): boolean {
  return shell.mobileShell || shell.desktopShell;
}
