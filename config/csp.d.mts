export function cspText(scriptHashes?: string[]): string;
export function scriptHashes(distDir: string): string[];
