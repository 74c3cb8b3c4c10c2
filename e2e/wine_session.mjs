// What the Windows tests share under wine: the display of the session's X
// server (cmake/windows/wine_session.sh writes it), which every window of the
// session must use.
import { readFileSync } from 'node:fs';

export function wineDisplay() {
  const file = process.env.CORVANA_WINE_DISPLAY_FILE;
  if (!file) throw new Error('CORVANA_WINE_DISPLAY_FILE is not set: run the test through ctest in build/windows');
  return readFileSync(file, 'utf8').trim();
}
