// Replays a chart drawing of the core on a 2D canvas and reads it back as a
// PNG data URI. A drawing is the JSON form of the core's drawing operations:
// one array per operation, [name, text (when the operation has one),
// numbers...]. The native build replays the same list with cairo; both follow
// the canvas meaning of each operation:
// - setSize gives the surface its pixel size, clears it and resets every
//   setting (colours, line width, font, alignment, scale, path);
// - colours, line width, font and alignment stay in force until changed;
// - fill and stroke keep the current path; rectangles and text leave it alone;
// - fillText places the alphabetic baseline at y;
// - arc angles run clockwise on the image; a sweep of a full turn or more is
//   one full circle.
// Nothing is drawn before the first setSize, and a drawing without a usable
// size gives no image.

import type { Drawing, DrawOp } from '../generated/workbench_messages';

export type { Drawing, DrawOp };

// The part of a canvas (an element, or an OffscreenCanvas in a worker) that a
// replay uses.
export interface ReplaySurface {
  width: number;
  height: number;
  getContext(kind: '2d'): ReplayContext | null;
}

// A canvas element, which also reads its picture back as a data URI.
export interface ReplayCanvas extends ReplaySurface {
  toDataURL(type: 'image/png'): string;
}

// The part of CanvasRenderingContext2D that a replay uses, and the language
// its text is shaped for, where the browser has it.
export type ReplayContext = { lang?: string } & Pick<
  CanvasRenderingContext2D,
  | 'scale'
  | 'fillStyle'
  | 'strokeStyle'
  | 'lineWidth'
  | 'font'
  | 'textAlign'
  | 'fillText'
  | 'fillRect'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'arc'
  | 'closePath'
  | 'fill'
  | 'stroke'
>;

// A larger surface is refused rather than risking an allocation of gigabytes.
const MAX_SURFACE_SIDE = 16384;

// Where "Microsoft YaHei" is not installed, a CJK sans serif whose Latin
// letters and digits also match it better than the default sans serif.
const YAHEI = '"Microsoft YaHei"';
const YAHEI_STAND_IN = '"Noto Sans CJK SC"';

// Loads the faces that a chart's text is drawn in (the regular and bold
// weights), as the first text drawn would: a worker does this when it starts,
// so that its first chart does not wait for them. Measuring draws nothing.
export function loadChartFaces(ctx: Pick<CanvasRenderingContext2D, 'font' | 'measureText'>): void {
  for (const weight of ['', 'bold ']) {
    ctx.font = `${weight}13px ${YAHEI}, ${YAHEI_STAND_IN}`;
    ctx.measureText('岚枢 0123456789%');
  }
}

function withStandIn(font: string): string {
  return font.includes(YAHEI) && !font.includes(YAHEI_STAND_IN)
    ? font.replace(YAHEI, `${YAHEI}, ${YAHEI_STAND_IN}`)
    : font;
}

function textAlignOf(text: string): CanvasTextAlign | null {
  return text === 'start' || text === 'end' || text === 'left' || text === 'right' || text === 'center'
    ? text
    : null;
}

// One operation split into its text (when the second element is one) and its
// numbers; a missing number reads as 0.
function parts(op: DrawOp): { name: string; text: string; n: (i: number) => number } {
  const [name, ...args] = op;
  const text = typeof args[0] === 'string' ? args[0] : '';
  const numbers = (typeof args[0] === 'string' ? args.slice(1) : args).map((a) => (typeof a === 'number' ? a : 0));
  return { name, text, n: (i) => numbers[i] ?? 0 };
}

function apply(ctx: ReplayContext, op: DrawOp): void {
  const { name, text, n } = parts(op);
  switch (name) {
    case 'scale':
      ctx.scale(n(0), n(1));
      break;
    case 'fillStyle':
      ctx.fillStyle = text;
      break;
    case 'strokeStyle':
      ctx.strokeStyle = text;
      break;
    case 'lineWidth':
      ctx.lineWidth = n(0);
      break;
    case 'font':
      ctx.font = withStandIn(text);
      break;
    case 'textAlign': {
      const align = textAlignOf(text);
      if (align) ctx.textAlign = align;
      break;
    }
    case 'fillText':
      ctx.fillText(text, n(0), n(1));
      break;
    case 'fillRect':
      ctx.fillRect(n(0), n(1), n(2), n(3));
      break;
    case 'beginPath':
      ctx.beginPath();
      break;
    case 'moveTo':
      ctx.moveTo(n(0), n(1));
      break;
    case 'lineTo':
      ctx.lineTo(n(0), n(1));
      break;
    case 'arc':
      // A canvas throws on a negative radius; the drawing simply skips it.
      if (n(2) >= 0) ctx.arc(n(0), n(1), n(2), n(3), n(4), false);
      break;
    case 'closePath':
      ctx.closePath();
      break;
    case 'fill':
      ctx.fill();
      break;
    case 'stroke':
      ctx.stroke();
      break;
  }
}

// Replays the drawing on the canvas. False when it never got a usable size
// (then the canvas holds nothing worth reading). `lang`, when given, is the
// language the text is shaped for: a canvas element takes the document's, an
// OffscreenCanvas in a worker must be told it, or a CJK glyph may take
// another language's form there.
export function replayDrawing(canvas: ReplaySurface, drawing: Drawing, lang = ''): boolean {
  let ctx: ReplayContext | null = null;
  for (const op of drawing) {
    if (op[0] === 'setSize') {
      const { n } = parts(op);
      const [width, height] = [n(0), n(1)];
      if (!(width >= 1 && height >= 1 && width <= MAX_SURFACE_SIDE && height <= MAX_SURFACE_SIDE)) return false;
      // Setting the size clears the canvas and resets its context, even when
      // the size stays the same.
      canvas.width = Math.trunc(width);
      canvas.height = Math.trunc(height);
      ctx = canvas.getContext('2d');
      if (!ctx) return false;
      if (lang) ctx.lang = lang;
      continue;
    }
    if (ctx) apply(ctx, op);
  }
  return ctx !== null;
}

// The drawing as a PNG data URI, or "" when it gives no image.
export function drawingToDataUri(canvas: ReplayCanvas, drawing: Drawing): string {
  return replayDrawing(canvas, drawing) ? canvas.toDataURL('image/png') : '';
}
