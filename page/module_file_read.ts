// Reads a picked file's bytes straight into a buffer that the core's module
// lends, chunk by chunk as the browser reads them, so that no copy of the whole
// file is made on the page's side.

// A picked or dropped file: its name, its size when it was picked and its
// bytes as a stream (a browser File is one).
export interface PickedFile {
  readonly name: string;
  readonly size: number;
  stream(): ReadableStream<Uint8Array>;
}

// What a session of the core offers for a file's bytes: a buffer it lends
// inside the module's memory, and a view of it.
export interface LendingSession {
  lendBuffer(byteLength: number): number;
  lentBytes(handle: number): Uint8Array;
}

export interface ModuleFileRead {
  // The lent buffer's handle; 0 when none could be lent.
  buffer: number;
  // Every byte arrived: the stream ended without an error after exactly the
  // file's size in bytes.
  complete: boolean;
}

// Where the browser lets the page choose the memory a stream reads into (a
// byte stream, as a File's is), each chunk lands in one of two pieces of this
// much memory, used again and again: fresh memory is slow to touch the first
// time, and the whole file need not pass through fresh chunks on its way into
// the module. While the page copies one chunk into the module, the browser
// reads the next into the other piece.
const CHUNK_BYTES = 1 << 20;

// The stream's chunks one by one (null at its end), and a way to stop. A
// chunk is valid until the next call of `next`.
interface ChunkReader {
  next(): Promise<Uint8Array | null>;
  cancel(): void;
}

function chunkReader(stream: ReadableStream<Uint8Array>, size: number): ChunkReader {
  let own: ReadableStreamBYOBReader;
  try {
    own = stream.getReader({ mode: 'byob' });
  } catch {
    const reader = stream.getReader();
    return {
      next: async () => {
        const { done, value } = await reader.read();
        return done ? null : value;
      },
      cancel: () => void reader.cancel().catch(() => {}),
    };
  }
  const bytes = Math.max(1, Math.min(size, CHUNK_BYTES));
  // Starts a read into `memory`. A read that fails is reported by the next
  // call of `next`, or nowhere once the caller has stopped.
  const readInto = (memory: ArrayBuffer) => {
    const read = own.read(new Uint8Array(memory));
    read.catch(() => {});
    return read;
  };
  // The piece the caller holds (free again at the next call), and the read
  // under way into the other one.
  let held = new ArrayBuffer(bytes);
  let reading: Promise<ReadableStreamReadResult<Uint8Array>> | null = readInto(new ArrayBuffer(bytes));
  return {
    next: async () => {
      if (!reading) return null;
      // At the end the memory comes back empty, or not at all.
      const { done, value } = await reading;
      if (done || !value) {
        reading = null;
        return null;
      }
      reading = readInto(held);
      held = value.buffer as ArrayBuffer; // the same memory, handed back
      return value;
    },
    cancel: () => void own.cancel().catch(() => {}),
  };
}

export async function readFileIntoModule(session: LendingSession, file: PickedFile): Promise<ModuleFileRead> {
  let buffer = 0;
  try {
    buffer = session.lendBuffer(file.size);
    const chunks = chunkReader(file.stream(), file.size);
    let filled = 0;
    for (let chunk = await chunks.next(); chunk; chunk = await chunks.next()) {
      if (chunk.byteLength > file.size - filled) {
        // The file grew since it was picked.
        chunks.cancel();
        return { buffer, complete: false };
      }
      // A fresh view for every chunk: the await above may have let other
      // calls into the module move its memory.
      session.lentBytes(buffer).set(chunk, filled);
      filled += chunk.byteLength;
    }
    return { buffer, complete: filled === file.size };
  } catch {
    return { buffer, complete: false };
  }
}
