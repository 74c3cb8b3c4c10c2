// Puts the core's report markup into the page. A report's markup is one
// element (the report) whose children are its blocks: titles, lines, tables,
// pictures. When new markup arrives for a report already shown (its chart
// pictures have come, or a new report of the same kind differs in some
// blocks), only the blocks that changed are parsed and put in; the others stay
// the elements they are, so the browser neither builds nor lays out again a
// table of thousands of rows because a picture was added below it. The page
// ends up with the same elements that setting the whole markup would give.
//
// The markup is the core's, serialised as a browser serialises (every "<" in
// a text is escaped, attribute values are in double quotes), which is what
// lets its top-level blocks be told apart without parsing them.

// Elements without an end tag.
const VOID_ELEMENTS = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr',
]);
// Elements whose content is not markup: a report has none, and markup with
// one is put in whole.
const RAW_TEXT_ELEMENTS = new Set(['script', 'style', 'textarea', 'title', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'plaintext']);

// One element's markup split into its start tag, its children (each element,
// text or comment of the top level, as written) and its end tag.
export interface MarkupParts {
  start: string;
  children: string[];
  end: string;
}

// The end of the tag that begins at `at` (just after its ">"), or -1. An
// attribute value (a picture's data, say) is skipped whole.
function tagEnd(markup: string, at: number): number {
  let from = at + 1;
  for (;;) {
    const close = markup.indexOf('>', from);
    const quote = markup.indexOf('"', from);
    if (close < 0 || quote < 0 || close < quote) return close < 0 ? -1 : close + 1;
    const unquote = markup.indexOf('"', quote + 1);
    if (unquote < 0) return -1;
    from = unquote + 1;
  }
}

// Whether the character code is white space in a tag, "/" or ">": the end
// of a tag's name.
const endsName = (c: number) => c === 0x20 || (c >= 0x09 && c <= 0x0d) || c === 0x2f || c === 0x3e;

// The lower-case name of the start tag that begins at `at` ("<name"), or ""
// when no name follows the "<".
function tagName(markup: string, at: number): string {
  const first = markup.charCodeAt(at + 1) | 0x20;
  if (first < 0x61 || first > 0x7a) return '';
  let end = at + 2;
  while (end < markup.length && !endsName(markup.charCodeAt(end))) ++end;
  return markup.slice(at + 1, end).toLowerCase();
}

// The parts of markup that is exactly one element with children, or null
// when it is anything else (or cannot be told apart safely).
export function markupParts(markup: string): MarkupParts | null {
  if (!markup.startsWith('<')) return null;
  const name = tagName(markup, 0);
  const startEnd = tagEnd(markup, 0);
  if (!name || startEnd < 0 || VOID_ELEMENTS.has(name) || RAW_TEXT_ELEMENTS.has(name)) return null;
  const endTag = `</${name}>`;
  if (!markup.endsWith(endTag)) return null;
  const contentEnd = markup.length - endTag.length;
  const children: string[] = [];
  let depth = 0;
  let childStart = startEnd;
  let at = startEnd;
  while (at < contentEnd) {
    if (markup[at] !== '<') {
      const next = markup.indexOf('<', at);
      at = next < 0 || next > contentEnd ? contentEnd : next;
    } else if (markup.startsWith('<!--', at)) {
      const close = markup.indexOf('-->', at + 4);
      if (close < 0) return null;
      at = close + 3;
    } else if (markup[at + 1] === '/') {
      const end = markup.indexOf('>', at);
      if (end < 0 || end >= contentEnd || --depth < 0) return null;
      at = end + 1;
    } else {
      const tag = tagName(markup, at);
      const end = tagEnd(markup, at);
      if (!tag || end < 0 || end > contentEnd || RAW_TEXT_ELEMENTS.has(tag)) return null;
      if (!VOID_ELEMENTS.has(tag)) ++depth;
      at = end;
    }
    if (depth === 0) {
      children.push(markup.slice(childStart, at));
      childStart = at;
    }
  }
  if (depth !== 0) return null;
  return { start: markup.slice(0, startEnd), children, end: endTag };
}

// The nodes that a piece of markup parses to.
function parsed(markup: string): Node[] {
  const template = document.createElement('template');
  template.innerHTML = markup;
  return [...template.content.childNodes];
}

// What a holder shows: the markup, and its parts once they have been worked
// out (undefined: not yet).
export interface ShownMarkup {
  readonly markup: string;
  readonly parts?: MarkupParts | null;
}

// Shows `markup` in `holder`, which shows `shown` now (as this function or
// innerHTML put it there), and gives what it shows then. A markup's parts
// are worked out only when a later markup is compared with it, and once.
export function showMarkup(holder: HTMLElement, shown: ShownMarkup, markup: string): ShownMarkup {
  const before = shown.parts !== undefined ? shown.parts : shown.markup ? markupParts(shown.markup) : null;
  const element = holder.firstElementChild;
  if (!before || holder.childNodes.length !== 1 || !element || element.childNodes.length !== before.children.length) {
    holder.innerHTML = markup;
    return { markup };
  }
  const after = markupParts(markup);
  if (!after || after.start !== before.start) {
    holder.innerHTML = markup;
    return { markup, parts: after };
  }
  // The children in their new order: a block that is still there (the next
  // of its markup after the last one kept) stays the node it is; any other
  // is parsed anew.
  const nodes = [...element.childNodes];
  const kept = new Set<Node>();
  let next = 0;
  const wanted = after.children.map((child) => {
    const at = before.children.indexOf(child, next);
    if (at < 0) return null;
    next = at + 1;
    kept.add(nodes[at]);
    return nodes[at];
  });
  for (const node of nodes) if (!kept.has(node)) node.remove();
  let place: ChildNode | null = element.firstChild;
  wanted.forEach((node, i) => {
    if (node) {
      place = node.nextSibling;
      return;
    }
    for (const made of parsed(after.children[i])) element.insertBefore(made, place);
  });
  return { markup, parts: after };
}
