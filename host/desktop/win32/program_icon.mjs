// Draws the program's icon, program_icon.mjs <out.ico>: the page's orange on
// a rounded square with a white peak over a line of mist, at 16, 32, 48 and
// 256 pixels, as 32-bit images in one .ico file.
import { writeFileSync } from 'node:fs';

const ORANGE = [0xee, 0x7c, 0x36];
const WHITE = [0xff, 0xff, 0xff];

// The colour and cover (0..1) of the point (x, y) of a unit square.
function paint(x, y) {
  const r = 0.2;
  const cx = Math.min(Math.max(x, r), 1 - r);
  const cy = Math.min(Math.max(y, r), 1 - r);
  if (Math.hypot(x - cx, y - cy) > r) return null;
  const peak = y > 0.24 && y < 0.66 && Math.abs(x - 0.5) < (y - 0.24) * 0.9;
  const mist = y > 0.72 && y < 0.8 && x > 0.22 && x < 0.78;
  return peak || mist ? WHITE : ORANGE;
}

// One image as a BMP without its file header (height doubled, the AND mask after the pixels).
function image(size) {
  const samples = 4;
  const pixels = Buffer.alloc(size * size * 4);
  for (let row = 0; row < size; row++) {
    for (let col = 0; col < size; col++) {
      let red = 0, green = 0, blue = 0, cover = 0;
      for (let i = 0; i < samples; i++) {
        for (let j = 0; j < samples; j++) {
          const colour = paint((col + (i + 0.5) / samples) / size, (row + (j + 0.5) / samples) / size);
          if (!colour) continue;
          red += colour[0]; green += colour[1]; blue += colour[2]; cover += 1;
        }
      }
      const at = ((size - 1 - row) * size + col) * 4;  // bottom-up rows
      if (cover > 0) {
        pixels[at] = Math.round(blue / cover);
        pixels[at + 1] = Math.round(green / cover);
        pixels[at + 2] = Math.round(red / cover);
        pixels[at + 3] = Math.round((255 * cover) / (samples * samples));
      }
    }
  }
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8);
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  header.writeUInt32LE(pixels.length, 20);
  const maskRow = Math.ceil(size / 32) * 4;
  return Buffer.concat([header, pixels, Buffer.alloc(maskRow * size)]);
}

const sizes = [16, 32, 48, 256];
const images = sizes.map(image);
const directory = Buffer.alloc(6 + 16 * sizes.length);
directory.writeUInt16LE(1, 2);
directory.writeUInt16LE(sizes.length, 4);
let offset = directory.length;
sizes.forEach((size, i) => {
  const at = 6 + 16 * i;
  directory.writeUInt8(size === 256 ? 0 : size, at);
  directory.writeUInt8(size === 256 ? 0 : size, at + 1);
  directory.writeUInt16LE(1, at + 4);
  directory.writeUInt16LE(32, at + 6);
  directory.writeUInt32LE(images[i].length, at + 8);
  directory.writeUInt32LE(offset, at + 12);
  offset += images[i].length;
});
writeFileSync(process.argv[2], Buffer.concat([directory, ...images]));
