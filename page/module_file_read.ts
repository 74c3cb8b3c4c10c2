// Reads a picked file's bytes straight into a buffer that the core's module
// lends, chunk by chunk as the browser reads them, so that no copy of the whole
// file is made on the page's side.
import type { WorkbenchSession } from './workbench_session';

// A picked or dropped file: its name, its size when it was picked and its
// bytes as a stream (a browser File is one).
export interface PickedFile {
  readonly name: string;
  readonly size: number;
  stream(): ReadableStream<Uint8Array>;
}

export interface ModuleFileRead {
  // The lent buffer's handle; 0 when none could be lent.
  buffer: number;
  // Every byte arrived: the stream ended without an error after exactly the
  // file's size in bytes.
  complete: boolean;
}

export async function readFileIntoModule(session: WorkbenchSession, file: PickedFile): Promise<ModuleFileRead> {
  let buffer = 0;
  try {
    buffer = session.lendBuffer(file.size);
    const reader = file.stream().getReader();
    let filled = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return { buffer, complete: filled === file.size };
      if (value.byteLength > file.size - filled) {
        // The file grew since it was picked.
        void reader.cancel().catch(() => {});
        return { buffer, complete: false };
      }
      // A fresh view for every chunk: the await above may have let other
      // calls into the module move its memory.
      session.lentBytes(buffer).set(value, filled);
      filled += value.byteLength;
    }
  } catch {
    return { buffer, complete: false };
  }
}
