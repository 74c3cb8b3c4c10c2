// Saves a text as a file through the browser's download: the text is written
// as UTF-8 exactly as given (no byte-order mark added or removed) under the
// suggested file name.

// How long the file's object URL is kept after the click. The download reads
// the object in the background, and some browsers start reading only after
// the click's task and its next one are over: released sooner, a large file
// could be cut short or not saved at all. A minute is ample; the page's end
// releases it too.
const SAVED_OBJECT_LIFETIME_MS = 60_000;

export function saveFile(fileName: string, mimeType: string, content: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: mimeType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), SAVED_OBJECT_LIFETIME_MS);
}
