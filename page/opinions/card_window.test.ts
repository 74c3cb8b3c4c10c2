import { describe, expect, test } from 'vitest';
import { CardHeights, REACH_PX, WHOLE_LIST_UP_TO, cardWindow } from './card_window';

const keys = (count: number) => Array.from({ length: count }, (_, i) => `row-${i + 2}`);

// Heights of 100 px for every card.
function even(count: number) {
  const heights = new CardHeights();
  for (const key of keys(count)) heights.set(key, 100);
  return heights;
}

describe('the cards drawn', () => {
  test('a short list is drawn whole, wherever it stands', () => {
    expect(cardWindow(keys(WHOLE_LIST_UP_TO), new CardHeights(), -50000, 900)).toEqual({
      first: 0, end: WHOLE_LIST_UP_TO, above: 0, below: 0,
    });
  });

  // A list of 1,000 cards of 100 px in a window 900 px high.
  const cases = [
    { name: 'the list far below the window: its first card', listTop: 5000, first: 0, end: 1 },
    { name: 'the list at the top of the window', listTop: 0, first: 0, end: (900 + REACH_PX) / 100 },
    { name: 'scrolled into the middle', listTop: -50000, first: (50000 - REACH_PX) / 100, end: (50000 + 900 + REACH_PX) / 100 },
    { name: 'scrolled past the end: the last card', listTop: -200000, first: 999, end: 1000 },
  ];
  test.each(cases)('$name', ({ listTop, first, end }) => {
    const window = cardWindow(keys(1000), even(1000), listTop, 900);
    expect([window.first, window.end]).toEqual([first, end]);
    expect(window.above).toBe(window.first * 100);
    expect(window.below).toBe((1000 - window.end) * 100);
  });

  test('cards not measured yet count as the average of those measured', () => {
    const heights = new CardHeights();
    heights.set('row-2', 200);
    heights.set('row-3', 400);
    heights.set('row-3', 100); // measured again: the new height replaces the old
    const window = cardWindow(keys(100), heights, -100000, 900);
    expect(window.first).toBe(99);
    expect(window.above).toBe(200 + 100 + 97 * 150);
  });

  test('a height measured again says whether it changed', () => {
    const heights = new CardHeights();
    expect(heights.set('row-2', 120)).toBe(true);
    expect(heights.set('row-2', 120)).toBe(false);
    expect(heights.of('row-9')).toBe(120);
  });
});
