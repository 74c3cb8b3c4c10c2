// Copies the shown report to the clipboard as one entry in two formats: the
// stand-alone document as HTML and the report element's visible text as plain
// text. Where the clipboard cannot take such an entry, or refuses it, the
// report element is selected on screen and copied with the browser's copy
// command instead, and the selection is cleared again.
//
// The page keeps a report's off-screen parts out of layout (report_preview.css), and
// the browser leaves the text of such parts out of innerText and out of a
// copied selection: both are read while the preview region is marked as
// being copied, which lays out all of it.
import type { CopyState } from '../generated/workbench_messages';
import { withTablesWhole } from './report_rows';

// The report element: the element matching `selector` inside the region
// with the given id.
function reportElement(regionId: string, selector: string): HTMLElement | null {
  return document.getElementById(regionId)?.querySelector<HTMLElement>(selector) ?? null;
}

// The preview region's mark while it is copied (report_preview.css).
const COPYING_CLASS = 'is-copying';

function whileCopying<T>(regionId: string, read: () => T): T {
  const region = document.getElementById(regionId);
  region?.classList.add(COPYING_CLASS);
  try {
    return read();
  } finally {
    region?.classList.remove(COPYING_CLASS);
  }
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
// the copy command and clears the selection. A long table shown in parts
// (report_rows.ts) is copied as the one table it is.
function copySelection(element: HTMLElement | null): boolean {
  const selection = window.getSelection();
  if (!element || !selection) return false;
  return withTablesWhole(element, () => copyWholeContent(element, selection));
}

function copyWholeContent(element: HTMLElement, selection: Selection): boolean {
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
  const text = whileCopying(regionId, () => reportElement(regionId, selector)?.innerText ?? '');
  if (await writeBothFormats(html, text)) return 'done';
  // The element may have been replaced while the clipboard was busy.
  return whileCopying(regionId, () => copySelection(reportElement(regionId, selector))) ? 'done' : 'fallback';
}
