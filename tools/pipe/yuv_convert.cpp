/*
 * Converts each bottom-up B, G, R frame into top-first Y', Cb and Cr planes, one row or pair of
 * rows at a time, using the kernels. MakeYuvConverter is called once and splits one scratch vector
 * into the nine rows of upper, lower and sums, which ConvertToYuv reuses for every frame. For
 * 4:2:0 two rows are summed before their columns are paired, so each chroma sample comes from a
 * four-pixel sum.
 */
#include "yuv_convert.h"

#include "frame_image.h"

namespace {

// Output row y (top first) is image row height - 1 - y (bottom first).
const uint8_t *ImageRow(const YuvConverter &c, const uint8_t *image, int32_t y) {
  // The byte size of one padded image row.
  const int32_t stride = FrameImageSize(c.width, 1);
  return image + int64_t(stride) * (c.height - 1 - y);
}

}  // namespace

YuvConverter MakeYuvConverter(int32_t width, int32_t height, Matrix matrix, SampleRange range,
                              Chroma chroma) {
  YuvConverter c;
  c.width = width;
  c.height = height;
  c.chroma = chroma;
  c.weights = WeightsFor(matrix, range, chroma);
  // The extra kRowSlack elements let the vector steps run past the row's end.
  const size_t row = size_t(width) + kRowSlack;
  c.scratch.assign(9 * row, 0);
  int16_t *p = c.scratch.data();
  // upper, lower and sums point into scratch, so they stay valid only while this converter's
  // scratch buffer does.
  for (ColourRow *r : {&c.upper, &c.lower, &c.sums}) {
    *r = ColourRow{p, p + row, p + 2 * row};
    p += 3 * row;
  }
  return c;
}

void ConvertToYuv(YuvConverter *c, const uint8_t *image, uint8_t *out) {
  const int32_t w = c->width, h = c->height;
  const int32_t cw = ChromaWidth(w, c->chroma);
  uint8_t *const lumaPlane = out;
  uint8_t *const cbPlane = lumaPlane + int64_t(w) * h;
  uint8_t *const crPlane = cbPlane + int64_t(cw) * ChromaHeight(h, c->chroma);
  const bool pairsOfRows = c->chroma == Chroma::k420;
  for (int32_t y = 0; y < h; y += pairsOfRows ? 2 : 1) {
    SplitPixels(ImageRow(*c, image, y), w, c->upper);
    WeighRow(c->upper, w, c->weights.y, lumaPlane + int64_t(w) * y);
    ColourRow chromaSource = c->upper;
    if (pairsOfRows) {
      // An odd last row stands in for the one below it.
      if (y + 1 < h) {
        SplitPixels(ImageRow(*c, image, y + 1), w, c->lower);
        WeighRow(c->lower, w, c->weights.y, lumaPlane + int64_t(w) * (y + 1));
        // Luma is written from each row first, because upper then becomes the two rows' sum.
        AddRows(c->upper, c->lower, w);
      } else {
        // Doubling the last row keeps the sum at four pixels for the shift of 17. For example,
        // with h = 3 the pass at y = 2 uses row 2 twice.
        AddRows(c->upper, c->upper, w);
      }
    }
    if (c->chroma != Chroma::k444) {
      // For 4:2:2 and 4:2:0, neighbouring columns are summed into sums.
      SumPairs(c->upper, w, c->sums);
      chromaSource = c->sums;
    }
    // For 4:2:0 the luma rows y and y + 1 share chroma row y / 2.
    const int64_t chromaRow = int64_t(cw) * (pairsOfRows ? y / 2 : y);
    WeighRow(chromaSource, cw, c->weights.cb, cbPlane + chromaRow);
    WeighRow(chromaSource, cw, c->weights.cr, crPlane + chromaRow);
  }
}
