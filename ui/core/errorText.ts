// The text a caught failure shows: an Error's own message, anything else as text.
// The rules and the native side fail with the user's message, so it is shown unchanged.

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
