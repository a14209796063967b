// Builds the bundle the connector's tests run, from the sources as they are now.
import { buildConnector } from "../build.mjs";

export default async function setup(): Promise<void> {
  await buildConnector();
}
