// A long detail table of a report laid out only where it is seen. The
// browser lays out a table whole, so a table of hundreds of rows that comes
// into view costs one long task however little of it is on screen. Its rows
// after the first few are moved, a part at a time, into tables of their own,
// each in a block that the browser lays out only near the screen
// (`.detail-rows`, content-visibility in report_preview.css). The parts carry
// the table's class and columns, so they line up with it and look as one
// table; the text, the copied text (the parts are blocks between rows, one
// line break as between rows) and finding in the page stay whole. A copy
// and printing lay every part out; a copy of the selection takes the tables
// whole (withTablesWhole), as the report is pasted elsewhere.

// Rows in the table itself and in each part.
export const ROWS_PER_PART = 20;

export const PART_CLASS = 'detail-rows';

// Splits every long detail table under `report`; a table split already, or
// short, stays as it is.
export function splitLongTables(report: ParentNode): void {
  for (const table of report.querySelectorAll<HTMLTableElement>('.table-scroll > table.detail-table')) {
    const body = table.tBodies[0];
    if (table.tBodies.length !== 1 || body.rows.length <= ROWS_PER_PART) continue;
    const columns = table.querySelector(':scope > colgroup');
    const moved = [...body.rows].slice(ROWS_PER_PART);
    const parts: HTMLElement[] = [];
    for (let at = 0; at < moved.length; at += ROWS_PER_PART) {
      const partTable = document.createElement('table');
      partTable.className = table.className;
      if (columns) partTable.append(columns.cloneNode(true));
      const partBody = document.createElement('tbody');
      partBody.append(...moved.slice(at, at + ROWS_PER_PART));
      partTable.append(partBody);
      const part = document.createElement('div');
      part.className = PART_CLASS;
      part.append(partTable);
      parts.push(part);
    }
    table.after(...parts);
  }
}

// Puts the rows of every split table under `report` back into the table, runs
// `read` (a copy of the selection: one table as the report has it, never its
// parts) and splits the tables again.
export function withTablesWhole<T>(report: ParentNode, read: () => T): T {
  const split = [...report.querySelectorAll<HTMLTableElement>('.table-scroll > table.detail-table')].filter((table) =>
    table.nextElementSibling?.classList.contains(PART_CLASS),
  );
  for (const table of split) {
    let part = table.nextElementSibling;
    while (part?.classList.contains(PART_CLASS)) {
      const next = part.nextElementSibling;
      table.tBodies[0].append(...(part.querySelector('tbody')?.rows ?? []));
      part.remove();
      part = next;
    }
  }
  try {
    return read();
  } finally {
    if (split.length > 0) splitLongTables(report);
  }
}
