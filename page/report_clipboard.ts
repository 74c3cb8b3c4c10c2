// Copies the shown report to the clipboard as one entry in two formats: the
// stand-alone document as HTML and the report element's visible text as plain
// text. Where the clipboard cannot take such an entry, or refuses it, the
// report element is selected on screen and copied with the browser's copy
// command instead, and the selection is cleared again.
import type { CopyState } from './workbench_protocol';

// The report element: the element matching `selector` inside the region
// with the given id.
function reportElement(regionId: string, selector: string): HTMLElement | null {
  return document.getElementById(regionId)?.querySelector<HTMLElement>(selector) ?? null;
}

async function writeBothFormats(html: string, text: string): Promise<boolean> {
  if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) return false;
  try {
    await navigator.clipboard.write([
      new ClipboardItem({
        'text/html': new Blob([html], { type: 'text/html' }),
        'text/plain': new Blob([text], { type: 'text/plain' }),
      }),
    ]);
    return true;
  } catch {
    return false;
  }
}

// Selects the element's whole content (replacing the user's selection), runs
// the copy command and clears the selection.
function copySelection(element: HTMLElement | null): boolean {
  const selection = window.getSelection();
  if (!element || !selection) return false;
  const range = document.createRange();
  range.selectNodeContents(element);
  selection.removeAllRanges();
  selection.addRange(range);
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch {
    copied = false;
  }
  selection.removeAllRanges();
  return copied;
}

export async function copyReport(html: string, regionId: string, selector: string): Promise<CopyState> {
  const element = reportElement(regionId, selector);
  const text = element?.innerText ?? '';
  if (await writeBothFormats(html, text)) return 'done';
  // The element may have been replaced while the clipboard was busy.
  return copySelection(reportElement(regionId, selector)) ? 'done' : 'fallback';
}
