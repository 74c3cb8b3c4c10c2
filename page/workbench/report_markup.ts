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

// The lower-case name of the tag that begins at `at` ("<name" or "</name").
function tagName(markup: string, at: number): string {
  const match = /^<\/?([A-Za-z][^\s/>]*)/.exec(markup.slice(at, at + 64));
  return match ? match[1].toLowerCase() : '';
}

// The parts of markup that is exactly one element with children, or null
// when it is anything else (or cannot be told apart safely).
export function markupParts(markup: string): MarkupParts | null {
  if (!markup.startsWith('<') || markup.startsWith('</') || markup.startsWith('<!')) return null;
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
    } else {
      const tag = tagName(markup, at);
      const end = tagEnd(markup, at);
      if (!tag || end < 0 || end > contentEnd || RAW_TEXT_ELEMENTS.has(tag)) return null;
      if (markup[at + 1] === '/') --depth;
      else if (!VOID_ELEMENTS.has(tag)) ++depth;
      if (depth < 0) return null;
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

// Shows `markup` in `holder`, which shows `shown` now (as this function or
// innerHTML put it there).
export function showMarkup(holder: HTMLElement, shown: string, markup: string): void {
  const before = markupParts(shown);
  const after = markupParts(markup);
  const element = holder.firstElementChild;
  if (
    !before ||
    !after ||
    before.start !== after.start ||
    holder.childNodes.length !== 1 ||
    !element ||
    element.childNodes.length !== before.children.length
  ) {
    holder.innerHTML = markup;
    return;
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
}
