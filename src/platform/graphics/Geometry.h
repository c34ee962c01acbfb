#pragma once

namespace kiv {

/// The coordinates a page holds: page files store them in 16 bits. Positions and sizes
/// read from form files are kept within this range, so that the layout's sums, and its
/// products of two of them, stay far within int.
constexpr int MinCoordinate = -32768;
constexpr int MaxCoordinate = 32767;

/// A point in integer pixel or logical coordinates.
struct TPoint {
    int X = 0;
    int Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

/// A width and height, as text extents and mapping extents are given.
struct TSize {
    int cx = 0;
    int cy = 0;

    friend bool operator==(const TSize&, const TSize&) = default;
};

/// A rectangle whose right and bottom edges are excluded: it covers the columns
/// Left .. Right - 1 and the rows Top .. Bottom - 1.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    /// True when the rectangle covers no pixel.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }

    friend bool operator==(const TRect&, const TRect&) = default;
};

/// The rectangle at (Left, Top) with the given width and height.
inline TRect Bounds(int Left, int Top, int Width, int Height)
{
    return {Left, Top, Left + Width, Top + Height};
}

/// The overlap of two rectangles; an empty rectangle when they do not meet.
inline TRect Intersect(const TRect& A, const TRect& B)
{
    TRect R{A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
            A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
    if (R.IsEmpty())
        return {};
    return R;
}

} // namespace kiv
