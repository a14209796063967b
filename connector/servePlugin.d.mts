import type { Plugin } from "vite";
export declare const CONNECTOR_URL_PATH: string;
export declare const CONNECTOR_CONTENT_TYPE: string;
export declare function connectorAsset(): Plugin;
