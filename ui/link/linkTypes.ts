/** A linked file as picked or read: its name (no folder) and whole text. */
export interface LedgerFile {
  name: string;
  text: string;
}
