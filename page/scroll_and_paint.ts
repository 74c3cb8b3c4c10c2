// What every screen asks of the browser's drawing: bringing an element into
// view, and waiting until what was just shown is on screen (a file load waits
// for it before the core reads the file).

// The ScrollIntoView effect of every screen: after `delayMs`, scrolls
// smoothly until the element with the id is in view (at the top of the
// window, below the sticky top bar where its style says so); nothing when it
// is absent by then.
export function scrollIntoViewAfter(delayMs: number, elementId: string): void {
  setTimeout(() => document.getElementById(elementId)?.scrollIntoView({ behavior: 'smooth', block: 'start' }), delayMs);
}

// Resolves after the browser has painted the current screen: a frame begins,
// and the task queued from it runs once that frame is on screen.
export function afterPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}
