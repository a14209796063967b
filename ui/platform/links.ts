// Outside addresses the interface may open. The desktop opener scope allows
// the same hosts.
export const siteUrl = "https://plumobudget.com";
export const secondSiteUrl = "https://plumoplumo.com";
export const supportUrl = secondSiteUrl + "/support";
export const nodeDownloadUrl = "https://nodejs.org/en/download";

export function isAllowedExternal(address: string): boolean {
  if (address === nodeDownloadUrl) return true;
  let origin: string;
  try {
    origin = new URL(address).origin;
  } catch {
    return false;
  }
  return origin === new URL(siteUrl).origin || origin === new URL(secondSiteUrl).origin;
}
