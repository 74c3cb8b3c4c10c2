// How the page benchmarks judge a press by what the user feels: the longest
// task on the page's thread while the press is worked on, and the press's
// interaction to next paint.
// - In the page (context.addInitScript(responsivenessObservers)), before its
//   own scripts: window.responsiveness.since(t) gives the long tasks (over
//   50 ms, PerformanceObserver 'longtask') and the interactions (Event Timing,
//   PerformanceObserver 'event': the longest entry of each interactionId, from
//   the input to the next paint, in steps of 8 ms; none is kept under 16 ms)
//   that began at or after t (performance.now()).
// - Outside it, mainThreadTasks(page, pid, run): every task that the page's
//   renderer (findRenderer(page)) ran on its main thread while `run` was
//   under way, from Chromium's trace, so that the longest one is known even
//   when it is under 50 ms.
export function responsivenessObservers() {
  const longTasks = [];
  const events = [];
  const observe = (options, into) => {
    try {
      new PerformanceObserver((list) => into.push(...list.getEntries())).observe(options);
    } catch {
      // not in this browser: the figures say none
    }
  };
  observe({ type: 'longtask', buffered: true }, longTasks);
  observe({ type: 'event', buffered: true, durationThreshold: 16 }, events);

  window.responsiveness = {
    since(startAt) {
      const interactions = new Map();
      for (const entry of events) {
        if (entry.startTime < startAt || !entry.interactionId) continue;
        const known = interactions.get(entry.interactionId);
        if (!known || entry.duration > known.duration) {
          interactions.set(entry.interactionId, { name: entry.name, duration: entry.duration });
        }
      }
      return {
        longTasks: longTasks.filter((t) => t.startTime >= startAt).map((t) => t.duration),
        interactions: [...interactions.values()],
      };
    },
    // Resolves once the browser has had the time to report the entries of
    // what is on screen now: Event Timing reports after the next paint.
    settled() {
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 50))));
    },
  };
}

// The page's renderer process, as Chromium's trace names it: the process of
// the page's main frame in the event that opens a trace.
export async function findRenderer(page) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['disabled-by-default-devtools.timeline'] },
    transferMode: 'ReportEvents',
  });
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const started = events.find((e) => e.name === 'TracingStartedInBrowser');
  return started?.args?.data?.frames?.find((f) => f.isOutermostMainFrame)?.processId;
}

const TRACE_CATEGORIES = ['toplevel', 'disabled-by-default-devtools.timeline'];
// The top-level task events, by their names in the trace's categories above.
const TASK_EVENTS = new Set(['ThreadControllerImpl::RunTask', 'RunTask']);

// Runs `run` while Chromium traces, and returns the tasks run on the main
// thread of the page's renderer process `pid` meanwhile (the page's own and
// the browser's, such as style, layout and paint), longest first: each as
// { ms, cpuMs }, its wall time and the time the thread was on a processor in
// it (on a busy machine the thread also waits for a processor within a task).
export async function mainThreadTasks(page, pid, run) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: TRACE_CATEGORIES },
    transferMode: 'ReportEvents',
  });
  let result;
  try {
    result = await run();
  } finally {
    await cdp.send('Tracing.end');
    await complete;
    await cdp.detach();
  }
  const mainThread = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.pid === pid &&
                                        e.args?.name === 'CrRendererMain')?.tid;
  // A task nested in another (the same task seen by both categories) is not
  // a task of its own: only the outermost ones count.
  const tasks = events
    .filter((e) => e.ph === 'X' && e.pid === pid && e.tid === mainThread && TASK_EVENTS.has(e.name))
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const outermost = [];
  let endOfLast = -Infinity;
  for (const task of tasks) {
    if (task.ts < endOfLast) continue;
    outermost.push({ ms: task.dur / 1e3, cpuMs: (task.tdur ?? task.dur) / 1e3 });
    endOfLast = task.ts + task.dur;
  }
  return { result, tasks: outermost.sort((a, b) => b.ms - a.ms) };
}
