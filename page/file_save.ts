// Saves a text as a file through the browser's download: the text is written
// as UTF-8 exactly as given (no byte-order mark added or removed) under the
// suggested file name.
export function saveFile(fileName: string, mimeType: string, content: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: mimeType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken the object by the next task; release it then.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
