// Build-time tool: draws the window icon, a six-armed snowflake on a rounded
// square of dark blue television noise, at 16 and 32 pixels, and writes
// them as one .ico file: 32-bit BGRA images, bottom-up, each with its AND
// mask (set where the picture is fully transparent). Edges are smoothed by
// sampling every pixel 4 x 4 times. Depends on tools/art.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "tools/art/art_files.h"
#include "tools/bytes/little_endian.h"

namespace {

constexpr int32_t ICON_SIZES[] = {16, 32};  // the small and the large system size
constexpr int32_t SUBSAMPLES = 4;
constexpr double PI = 3.14159265358979323846;
constexpr uint32_t NOISE_SEED = 0x00dec0deu;

struct Segment {
  double x0, y0, x1, y1;
};

struct Rgba {
  uint8_t r, g, b, a;
};

// The flake in units of the icon's size, centred on (0.5, 0.5): six arms,
// each with two pairs of twigs leaning outward.
std::vector<Segment> FlakeSegments() {
  std::vector<Segment> segments;
  for (int arm = 0; arm < 6; ++arm) {
    const double angle = PI / 2 + arm * PI / 3;
    const double dx = cos(angle), dy = -sin(angle);
    segments.push_back({0.5, 0.5, 0.5 + dx * 0.40, 0.5 + dy * 0.40});
    const double twig_at[2] = {0.20, 0.31};
    const double twig_length[2] = {0.12, 0.08};
    for (int twig = 0; twig < 2; ++twig) {
      const double bx = 0.5 + dx * twig_at[twig], by = 0.5 + dy * twig_at[twig];
      for (int side = -1; side <= 1; side += 2) {
        const double twig_angle = angle + side * PI / 3;
        segments.push_back({bx, by, bx + cos(twig_angle) * twig_length[twig], by - sin(twig_angle) * twig_length[twig]});
      }
    }
  }
  return segments;
}

double DistanceToSegment(double x, double y, const Segment& s) {
  const double vx = s.x1 - s.x0, vy = s.y1 - s.y0;
  double t = ((x - s.x0) * vx + (y - s.y0) * vy) / (vx * vx + vy * vy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double ex = s.x0 + vx * t - x, ey = s.y0 + vy * t - y;
  return sqrt(ex * ex + ey * ey);
}

bool InsideRoundedSquare(double x, double y) {
  const double radius = 0.2;
  const double cx = x < radius ? radius : (x > 1 - radius ? 1 - radius : x);
  const double cy = y < radius ? radius : (y > 1 - radius ? 1 - radius : y);
  return x >= 0 && x <= 1 && y >= 0 && y <= 1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

uint32_t NextXorshift(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Top row first.
std::vector<Rgba> DrawIcon(int32_t size) {
  const std::vector<Segment> flake = FlakeSegments();
  // Thin images need relatively thicker strokes to stay visible.
  const double half_stroke = (size <= 16 ? 0.75 : 1.1) / size;
  uint32_t noise = NOISE_SEED;
  std::vector<Rgba> pixels(static_cast<size_t>(size * size));
  for (int32_t py = 0; py < size; ++py) {
    for (int32_t px = 0; px < size; ++px) {
      int ground = 0, snow = 0;
      for (int sy = 0; sy < SUBSAMPLES; ++sy) {
        for (int sx = 0; sx < SUBSAMPLES; ++sx) {
          const double x = (px + (sx + 0.5) / SUBSAMPLES) / size;
          const double y = (py + (sy + 0.5) / SUBSAMPLES) / size;
          if (!InsideRoundedSquare(x, y)) continue;
          ++ground;
          for (const Segment& segment : flake) {
            if (DistanceToSegment(x, y, segment) <= half_stroke) {
              ++snow;
              break;
            }
          }
        }
      }
      const int grain = static_cast<int>(NextXorshift(&noise) >> 27);  // 0..31
      const double cover = ground > 0 ? static_cast<double>(snow) / ground : 0.0;
      const double base[3] = {18.0 + grain, 30.0 + grain, 70.0 + grain};
      const double ice[3] = {235, 246, 255};
      Rgba& out = pixels[static_cast<size_t>(py * size + px)];
      out.r = static_cast<uint8_t>(base[0] + (ice[0] - base[0]) * cover);
      out.g = static_cast<uint8_t>(base[1] + (ice[1] - base[1]) * cover);
      out.b = static_cast<uint8_t>(base[2] + (ice[2] - base[2]) * cover);
      out.a = static_cast<uint8_t>(255 * ground / (SUBSAMPLES * SUBSAMPLES));
    }
  }
  return pixels;
}

// One icon image: BITMAPINFOHEADER with the height doubled (colour rows and
// mask rows), the BGRA rows bottom-up, then the 1-bit mask rows bottom-up.
std::vector<uint8_t> EncodeIconImage(int32_t size, const std::vector<Rgba>& pixels) {
  const uint32_t mask_row_bytes = static_cast<uint32_t>(((size + 31) / 32) * 4);
  const uint32_t colour_bytes = static_cast<uint32_t>(size * size * 4);
  std::vector<uint8_t> out;
  PutU32(&out, 40);
  PutU32(&out, static_cast<uint32_t>(size));
  PutU32(&out, static_cast<uint32_t>(size * 2));
  PutU16(&out, 1);
  PutU16(&out, 32);
  PutU32(&out, 0);  // BI_RGB
  PutU32(&out, colour_bytes + mask_row_bytes * static_cast<uint32_t>(size));
  for (int i = 0; i < 4; ++i) PutU32(&out, 0);
  for (int32_t y = size - 1; y >= 0; --y) {
    for (int32_t x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<size_t>(y * size + x)];
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
      out.push_back(p.a);
    }
  }
  for (int32_t y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_row_bytes, 0);
    for (int32_t x = 0; x < size; ++x) {
      if (pixels[static_cast<size_t>(y * size + x)].a == 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: icon_gen OUT.ico\n");
    return 2;
  }
  const uint32_t count = sizeof ICON_SIZES / sizeof ICON_SIZES[0];
  std::vector<std::vector<uint8_t>> images;
  for (const int32_t size : ICON_SIZES) images.push_back(EncodeIconImage(size, DrawIcon(size)));

  std::vector<uint8_t> file;
  PutU16(&file, 0);  // reserved
  PutU16(&file, 1);  // an icon, not a cursor
  PutU16(&file, count);
  uint32_t offset = 6 + 16 * count;
  for (uint32_t i = 0; i < count; ++i) {
    file.push_back(static_cast<uint8_t>(ICON_SIZES[i]));
    file.push_back(static_cast<uint8_t>(ICON_SIZES[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    PutU16(&file, 1);  // planes
    PutU16(&file, 32);  // bits per pixel
    PutU32(&file, static_cast<uint32_t>(images[i].size()));
    PutU32(&file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::vector<uint8_t>& image : images) file.insert(file.end(), image.begin(), image.end());

  if (!WriteWholeFile(argv[1], file)) {
    fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
