import type { Plugin } from "vite";
export const ENGINE_FOLDER: string;
export const ENGINE_FILES: readonly (readonly [name: string, file: string, unpack?: boolean])[];
export function engineSource(file: string): string;
export function engineAssets(): Plugin;
