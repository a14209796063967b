export declare const CONNECTOR_FILE_NAME: string;
export declare const connectorEntry: string;
export declare const connectorOutfile: string;
export declare function buildConnector(outfile?: string | null): Promise<string>;
