// The core's workbench session as the WebAssembly module exports it (and as the
// tests fake it): JSON text in, JSON text out, and buffers inside the module's
// memory that the page fills with a picked file's bytes.
export interface WorkbenchSession {
  // {"snapshot":…,"effects":[…]} and, when the report's markup changed since
  // the last answer, "reportHtml".
  dispatch(actionJson: string): string;
  // The same with no effects and always with "reportHtml".
  snapshot(): string;
  // Sets aside `byteLength` bytes in the module; the handle names them in
  // lentBytes and in the finishSlotLoad that hands them over.
  lendBuffer(byteLength: number): number;
  // A view of a lent buffer. Any other call into the module may move its
  // memory, which leaves older views empty: take a fresh one each time.
  lentBytes(handle: number): Uint8Array;
}
