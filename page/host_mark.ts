// Where the page runs. Inside the desktop host the page finds the host's mark,
// a frozen global `corvanaHost` holding at least the base URL of the call
// centre's server; opened in a browser from that server there is no mark, and
// the page's requests go to the server that served it.

interface HostMark {
  readonly serverBaseUrl: string;
}

// The host's mark, or null in a browser. Only a frozen object with a text base
// URL counts: a page script cannot have put it there by accident later.
export function hostMark(scope: object = globalThis): HostMark | null {
  const mark = (scope as { corvanaHost?: unknown }).corvanaHost;
  if (typeof mark !== 'object' || mark === null || !Object.isFrozen(mark)) return null;
  const base = (mark as { serverBaseUrl?: unknown }).serverBaseUrl;
  return typeof base === 'string' && base !== '' ? { serverBaseUrl: base } : null;
}

// The address of a path on the call centre's server: the host's base URL
// followed by the path, or the path as given (relative to the page's server).
export function serverUrl(path: string, scope: object = globalThis): string {
  const mark = hostMark(scope);
  return mark ? mark.serverBaseUrl.replace(/\/+$/, '') + path : path;
}
