// What the page benchmarks time for a keystroke, installed in the page before
// its own scripts (context.addInitScript(keystrokeTiming)): window.keystrokeTiming()
// resolves at the next input event of a text field with the time from the event
// to the end of its handlers (the last one is a listener on the window; the
// core's dispatch and the render it causes, a microtask, run before it), and
// from the start of the next frame to the first task after it (the frame's
// style, layout and paint). `work` is the two together: the wait for the frame
// between them is left out; `painted` counts it.
export function keystrokeTiming() {
  window.keystrokeTiming = () =>
    new Promise((resolve) => {
      let inputAt = 0;
      window.addEventListener('input', () => { inputAt = performance.now(); }, { capture: true, once: true });
      window.addEventListener('input', () => {
        const handledAt = performance.now();
        requestAnimationFrame(() => {
          const frameAt = performance.now();
          setTimeout(() => {
            const paintedAt = performance.now();
            const handled = handledAt - inputAt;
            const frame = paintedAt - frameAt;
            resolve({ handled, frame, work: handled + frame, painted: paintedAt - inputAt });
          }, 0);
        });
      }, { once: true });
    });
}
