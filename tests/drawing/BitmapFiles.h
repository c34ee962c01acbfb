#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace kiv {

/// How a test bitmap file is laid out.
struct TBitmapLayout {
    const char* Name;
    bool Core = false;        ///< 12-byte OS/2 header instead of the 40-byte Windows one
    int BitCount = 24;
    std::uint32_t Compression = 0; ///< 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    bool TopDown = false;
    int Colors = 0;           ///< colour count written in the header (0: all of the depth)
    std::uint32_t Masks[3] = {0, 0, 0};
    int Width = 7;
    int Height = 5;
    int PixelsPerMeter = 3780;
};

/// A bitmap file of the given layout holding a pattern that every pixel of differs
/// from its neighbours in some channel, so that a decoding fault shows in the pixels.
QByteArray MakeBitmapFile(const TBitmapLayout& Layout);

/// One file of every layout the bitmap reader takes: each depth, both header layouts,
/// run-length encoding, bit-field masks, top-down rows, a short palette.
const std::vector<TBitmapLayout>& EveryBitmapLayout();

} // namespace kiv
