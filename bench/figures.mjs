// How the benchmarks print their figures: a label padded to the figures'
// column, a number to a fixed width, and the median of a run's rounds.
export const fixed = (value, digits, width) => value.toFixed(digits).padStart(width);
export const label = (text, width = 46) => `  ${text.padEnd(width)}`;
export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
