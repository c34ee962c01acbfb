#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace kiv {

namespace {

// Rows of the shade patterns, top to bottom, most significant bit leftmost.
constexpr std::uint8_t ShadeRows[6][8] = {
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, // spVeryDark
    {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD}, // spDark
    {0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD}, // spMedDark
    {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF}, // spMedium
    {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF}, // spMedLight
    {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF}, // spLight
};

bool IsSpace(QChar C)
{
    return C == QLatin1Char(' ');
}

// A line of text as ZelSetTextJustify draws it: character by character (a surrogate
// pair counts as one), each at its own width on the device.
struct TJustifiedLine {
    TJustifiedLine(TDeviceContext& DC, const QString& Text)
    {
        for (qsizetype I = 0; I < Text.size(); ++I) {
            const bool Pair = Text[I].isHighSurrogate() && I + 1 < Text.size() && Text[I + 1].isLowSurrogate();
            Chars.push_back(Text.mid(I, Pair ? 2 : 1));
            I += Pair;
            TSize Size;
            DC.GetTextExtentPoint32(Chars.back(), Size);
            Widths.push_back(Size.cx);
            Width += Size.cx;
        }
        const int Count = int(Chars.size());
        while (First < Count && IsSpace(Chars[First]))
            ++First;
        End = Count;
        while (End > First && IsSpace(Chars[End - 1]))
            --End;
        for (int I = First; I < End; ++I)
            InnerSpaces += IsInnerSpace(I);
    }

    static bool IsSpace(const QString& C) { return C == QLatin1String(" "); }
    /// A space that is neither in the leading nor in the trailing run of spaces.
    bool IsInnerSpace(int I) const { return I >= First && I < End && IsSpace(Chars[I]); }

    std::vector<QString> Chars;
    std::vector<int> Widths;
    int Width = 0;
    int First = 0;   // first character that is not a space
    int End = 0;     // one past the last one
    int InnerSpaces = 0;
};

struct TPaperSize {
    std::int16_t Code;
    double Width;
    double Length;
    bool Metric;   // millimetres, else inches
};

// The portrait sheet sizes documented for the Windows paper codes, each in its own unit.
constexpr TPaperSize PaperSizes[] = {
    {1, 8.5, 11, false},        // letter
    {2, 8.5, 11, false},        // letter small
    {3, 11, 17, false},         // tabloid
    {4, 17, 11, false},         // ledger
    {5, 8.5, 14, false},        // legal
    {6, 5.5, 8.5, false},       // statement
    {7, 7.25, 10.5, false},     // executive
    {8, 297, 420, true},        // A3
    {9, 210, 297, true},        // A4
    {10, 210, 297, true},       // A4 small
    {11, 148, 210, true},       // A5
    {12, 250, 354, true},       // B4 (JIS)
    {13, 182, 257, true},       // B5 (JIS)
    {14, 8.5, 13, false},       // folio
    {15, 215, 275, true},       // quarto
    {16, 10, 14, false},        // 10 x 14
    {17, 11, 17, false},        // 11 x 17
    {18, 8.5, 11, false},       // note
    {19, 3.875, 8.875, false},  // envelope #9
    {20, 4.125, 9.5, false},    // envelope #10
    {21, 4.5, 10.375, false},   // envelope #11
    {22, 4.75, 11, false},      // envelope #12
    {23, 5, 11.5, false},       // envelope #14
    {24, 17, 22, false},        // C size sheet
    {25, 22, 34, false},        // D size sheet
    {26, 34, 44, false},        // E size sheet
    {27, 110, 220, true},       // envelope DL
    {28, 162, 229, true},       // envelope C5
    {29, 324, 458, true},       // envelope C3
    {30, 229, 324, true},       // envelope C4
    {31, 114, 162, true},       // envelope C6
    {32, 114, 229, true},       // envelope C65
    {33, 250, 353, true},       // envelope B4
    {34, 176, 250, true},       // envelope B5
    {35, 176, 125, true},       // envelope B6
    {36, 110, 230, true},       // envelope Italy
    {37, 3.875, 7.5, false},    // envelope monarch
    {38, 3.625, 6.5, false},    // 6 3/4 envelope
    {39, 14.875, 11, false},    // US standard fanfold
    {40, 8.5, 12, false},       // German standard fanfold
    {41, 8.5, 13, false},       // German legal fanfold
    {42, 250, 353, true},       // B4 (ISO)
    {43, 100, 148, true},       // Japanese postcard
    {44, 9, 11, false},         // 9 x 11
    {45, 10, 11, false},        // 10 x 11
    {46, 15, 11, false},        // 15 x 11
    {47, 220, 220, true},       // envelope invite
    {50, 9.5, 12, false},       // letter extra
    {51, 9.5, 15, false},       // legal extra
    {52, 11.69, 18, false},     // tabloid extra
    {53, 9.27, 12.69, false},   // A4 extra
    {54, 8.5, 11, false},       // letter transverse
    {55, 210, 297, true},       // A4 transverse
    {56, 9.5, 12, false},       // letter extra transverse
    {57, 227, 356, true},       // super A
    {58, 305, 487, true},       // super B
    {59, 8.5, 12.69, false},    // letter plus
    {60, 210, 330, true},       // A4 plus
    {61, 148, 210, true},       // A5 transverse
    {62, 182, 257, true},       // B5 (JIS) transverse
    {63, 322, 445, true},       // A3 extra
    {64, 174, 235, true},       // A5 extra
    {65, 201, 276, true},       // B5 (ISO) extra
    {66, 420, 594, true},       // A2
    {67, 297, 420, true},       // A3 transverse
    {68, 322, 445, true},       // A3 extra transverse
    {69, 200, 148, true},       // Japanese double postcard
    {70, 105, 148, true},       // A6
    {75, 11, 8.5, false},       // letter rotated
    {76, 420, 297, true},       // A3 rotated
    {77, 297, 210, true},       // A4 rotated
    {78, 210, 148, true},       // A5 rotated
    {79, 364, 257, true},       // B4 (JIS) rotated
    {80, 257, 182, true},       // B5 (JIS) rotated
    {81, 148, 100, true},       // Japanese postcard rotated
    {82, 148, 200, true},       // double Japanese postcard rotated
    {83, 148, 105, true},       // A6 rotated
    {88, 128, 182, true},       // B6 (JIS)
    {89, 182, 128, true},       // B6 (JIS) rotated
    {90, 12, 11, false},        // 12 x 11
    {93, 146, 215, true},       // PRC 16K
    {94, 97, 151, true},        // PRC 32K
    {95, 97, 151, true},        // PRC 32K big
    {96, 102, 165, true},       // PRC envelope #1
    {97, 102, 176, true},       // PRC envelope #2
    {98, 125, 176, true},       // PRC envelope #3
    {99, 110, 208, true},       // PRC envelope #4
    {100, 110, 220, true},      // PRC envelope #5
    {101, 120, 230, true},      // PRC envelope #6
    {102, 160, 230, true},      // PRC envelope #7
    {103, 120, 309, true},      // PRC envelope #8
    {104, 229, 324, true},      // PRC envelope #9
    {105, 324, 458, true},      // PRC envelope #10
    {109, 165, 102, true},      // PRC envelope #1 rotated
    {110, 176, 102, true},      // PRC envelope #2 rotated
    {111, 176, 125, true},      // PRC envelope #3 rotated
    {112, 208, 110, true},      // PRC envelope #4 rotated
    {113, 220, 110, true},      // PRC envelope #5 rotated
    {114, 230, 120, true},      // PRC envelope #6 rotated
    {115, 230, 160, true},      // PRC envelope #7 rotated
    {116, 309, 120, true},      // PRC envelope #8 rotated
    {117, 324, 229, true},      // PRC envelope #9 rotated
    {118, 458, 324, true},      // PRC envelope #10 rotated
    {256, 0, 0, false},         // a size of the user's
};

constexpr double MillimetresPerInch = 25.4;

} // namespace

// --- TZelList -----------------------------------------------------------------------------

int TZelList::Add(void* Item)
{
    ++FCount;
    if (std::int64_t(FLists.size()) * BlockSize < FCount) {
        FLists.emplace_back();
        FLists.back().reserve(BlockSize);
    }
    FLists.back().push_back(Item);
    return FCount - 1;
}

void* TZelList::Items(int Spot) const
{
    if (Spot < 0 || Spot >= FCount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Spot));
    return FLists[Spot / BlockSize][Spot % BlockSize];
}

void TZelList::Clear()
{
    FLists.clear();
    FCount = 0;
}

// --- drawing ------------------------------------------------------------------------------

void ZelShadeRect(TDeviceContext& DC, const TRect& Rect, TZelShadePercent Shade)
{
    if (Shade == spNone)
        return;
    const auto& Rows = ShadeRows[(Shade > spLight ? spMedium : Shade) - 1];
    // One byte a row, each row padded to a 16-bit word.
    std::uint8_t Bits[16] = {};
    for (int Row = 0; Row < 8; ++Row)
        Bits[Row * 2] = Rows[Row];
    const HBITMAP Bitmap = CreateBitmap(8, 8, 1, 1, Bits);
    const HBRUSH Brush = CreatePatternBrush(Bitmap);
    DC.SetBkMode(TRANSPARENT);
    DC.FillRect(Rect, Brush);
    DeleteObject(Brush);
    DeleteObject(Bitmap);
}

void ZelDrawCheckBox(TDeviceContext& DC, const TRect& Rect, TZelCheckStyle CheckStyle, TColor Color,
                     int Thickness)
{
    const int W = Rect.Right - Rect.Left + 1;
    const int H = Rect.Bottom - Rect.Top + 1;
    const int MX = std::max(2, W * 10 / 100);
    const int MY = std::max(2, H * 10 / 100);
    const int G = std::max(2, W * 20 / 100);
    const HPEN Pen = CreatePen(PS_SOLID, Thickness, ColorToRGB(Color));
    const HGDIOBJ Previous = DC.SelectObject(Pen);
    DC.SetROP2(R2_COPYPEN);
    const int L = Rect.Left;
    const int T = Rect.Top;
    if (CheckStyle == zcsCross) {
        DC.MoveToEx(L + MX, T + MY);
        DC.LineTo(L + W - MX, T + H - MY);
        DC.MoveToEx(L + W - MX, T + MY);
        DC.LineTo(L + MX, T + H - MY);
    } else {
        DC.MoveToEx(L + W - G, T + MY);
        DC.LineTo(L + MX + 2 * G, T + H - MY);
        DC.LineTo(L + MX + G, T + H / 2);
    }
    if (Previous)
        DC.SelectObject(Previous);
    DeleteObject(Pen);
}

void ZelDrawShapeType(TDeviceContext& DC, TZelDrawType DrawType, int X1, int Y1, int X2, int Y2, int X3,
                      int Y3, int X4, int Y4)
{
    switch (DrawType) {
    case dtArc: DC.Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4); break;
    case dtChord: DC.Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4); break;
    case dtPie: DC.Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4); break;
    }
}

void ZelDrawBitMap(TDeviceContext& DC, int X, int Y, const TGraphic& Graphic)
{
    ZelStretchDrawBitMap(DC, TRect{X, Y, X + Graphic.Width(), Y + Graphic.Height()}, Graphic);
}

void ZelStretchDrawBitMap(TDeviceContext& DC, const TRect& Rect, const TGraphic& Graphic)
{
    Graphic.Draw(DC, Rect);
}

void ZelPolyDrawType(TDeviceContext& DC, TZelPolyType PolyType, const TPoint* Points, int Count)
{
    if (PolyType == ptPolygon)
        DC.Polygon(Points, Count);
    else if (PolyType == ptPolyLine)
        DC.Polyline(Points, Count);
}

void ZelTextJustify(TDeviceContext& DC, const TRect& Rect, int X, int Y, const QString& Text,
                    bool EndParagraph, const TRect& FullRect)
{
    const QString S = ZelRightTrim(Text);
    const TJustifiedLine Line(DC, S);
    // The width the line takes when drawn character by character.
    const int W = Line.Width;
    const bool HasInnerSpaces = Line.InnerSpaces > 0;

    int Left;
    int Right;
    if (HasInnerSpaces && !EndParagraph) {
        Left = X;
        Right = Rect.Right;
    } else {
        switch (DC.GetTextAlign() & TA_HORZ_MASK) {
        case TA_RIGHT:
            Right = X;
            Left = std::max(X - W, FullRect.Left);
            break;
        case TA_CENTER:
            Right = std::min(X + W / 2 + W % 2, FullRect.Right);
            Left = std::max(X - W / 2, FullRect.Left);
            // Drawn from its left edge; ZelSetTextJustify draws centred text that way
            // and gives the device its alignment back.
            X = Left;
            break;
        default:
            Right = std::min(X + W, FullRect.Right);
            Left = X;
            break;
        }
    }
    ZelSetTextJustify(DC, X, Y, S, Right - Left + 1);
}

void ZelSetTextJustify(TDeviceContext& DC, int X, int Y, const QString& Text, int Width)
{
    const TJustifiedLine Line(DC, Text);
    const int L = int(Line.Chars.size());
    const int Inner = Line.InnerSpaces;

    const unsigned Saved = DC.GetTextAlign();
    const bool RightToLeft = (Saved & TA_HORZ_MASK) == TA_RIGHT;
    // Characters are drawn one after the other at the current position; centred text
    // is drawn from its left edge.
    DC.SetTextAlign((Saved & TA_VERT_MASK) | TA_UPDATECP | (RightToLeft ? TA_RIGHT : TA_LEFT));
    DC.MoveToEx(X, Y);
    int Cur = X;
    int Used = 0;
    // Leftwards from X when right aligned: widths and gaps are then subtracted.
    const int Step = RightToLeft ? -1 : 1;
    int Rest = Line.Width;
    for (int K = 0; K < L; ++K) {
        const int I = RightToLeft ? L - 1 - K : K;
        Cur += Step * Line.Widths[I];
        Rest -= Line.Widths[I];
        DC.TextOut(0, 0, Line.Chars[I]);
        if (Line.IsInnerSpace(I) && Used < Inner) {
            // What is left of Width after the part drawn and the characters still to
            // come, shared among the inner spaces not yet widened.
            const int Room = Width - std::abs(Cur - X) - Rest - 1;
            Cur += Step * (Room / (Inner - Used));
            DC.MoveToEx(Cur, Y);
            ++Used;
        }
    }
    DC.SetTextAlign(Saved);
}

// --- mapping ------------------------------------------------------------------------------

void ZelScale(TDeviceContext& DC, int WindowExtX, int WindowExtY, int ViewportExtX, int ViewportExtY,
              int HorzScale, int VertScale)
{
    DC.SetMapMode(MM_ANISOTROPIC);
    if (WindowExtX == ViewportExtX && WindowExtY == ViewportExtY && HorzScale == 100 && VertScale == 100)
        return;
    DC.SetWindowExtEx(WindowExtX, WindowExtY);
    DC.SetViewportExtEx(int(Round(double(ViewportExtX) * HorzScale / 100)),
                        int(Round(double(ViewportExtY) * VertScale / 100)));
}

void ZelSetOrigin(TDeviceContext& DC, int ResolutionX, int ResolutionY, int X, int Y)
{
    DC.SetViewportOrgEx(MulDiv(X, DC.GetDeviceCaps(LOGPIXELSX), ResolutionX),
                        MulDiv(Y, DC.GetDeviceCaps(LOGPIXELSY), ResolutionY));
}

TRect ZelScaleRect(TDeviceContext& DC, int ResolutionX, int ResolutionY, const TRect& Rect, int HorzScale,
                   int VertScale)
{
    const int RX = MulDiv(DC.GetDeviceCaps(LOGPIXELSX), HorzScale, 100);
    const int RY = MulDiv(DC.GetDeviceCaps(LOGPIXELSY), VertScale, 100);
    TRect R;
    R.Left = MulDiv(Rect.Left, RX, ResolutionX);
    R.Right = R.Left + MulDiv(Rect.Right - Rect.Left + 1, RX, ResolutionX) - 1;
    R.Top = MulDiv(Rect.Top, RY, ResolutionY);
    R.Bottom = R.Top + MulDiv(Rect.Bottom - Rect.Top + 1, RY, ResolutionY) - 1;
    return R;
}

// --- device information -------------------------------------------------------------------

bool ZelIsScreen(const TDeviceContext& DC)
{
    return (DC.GetDeviceCaps(TECHNOLOGY) & 1) != 0;
}

TPoint ZelGetResolution(const TDeviceContext& DC)
{
    return {DC.GetDeviceCaps(LOGPIXELSX), DC.GetDeviceCaps(LOGPIXELSY)};
}

TPoint ZelGetPhysicalSize(const TDeviceContext& DC)
{
    return {DC.GetDeviceCaps(PHYSICALWIDTH), DC.GetDeviceCaps(PHYSICALHEIGHT)};
}

TPoint ZelGetPhysicalOffset(const TDeviceContext& DC)
{
    return {DC.GetDeviceCaps(PHYSICALOFFSETX), DC.GetDeviceCaps(PHYSICALOFFSETY)};
}

TPoint ZelGetPrintableSize(const TDeviceContext& DC)
{
    return {DC.GetDeviceCaps(HORZRES), DC.GetDeviceCaps(VERTRES)};
}

TRect ZelGetPrintableArea(const TDeviceContext& DC)
{
    const TPoint Offset = ZelGetPhysicalOffset(DC);
    const TPoint Size = ZelGetPrintableSize(DC);
    return Bounds(Offset.X, Offset.Y, Size.X, Size.Y);
}

bool ZelGetObject(HGDIOBJ Handle, LOGFONTW& Font) { return GetObject(Handle, Font); }
bool ZelGetObject(HGDIOBJ Handle, LOGPEN& Pen) { return GetObject(Handle, Pen); }
bool ZelGetObject(HGDIOBJ Handle, LOGBRUSH& Brush) { return GetObject(Handle, Brush); }

// --- strings, files and numbers -----------------------------------------------------------

QString ZelGetTempFile(const QString& Prefix)
{
    // Like the system call it stands for, only three characters of the prefix count;
    // path separators are dropped so the file stays in the temporary folder.
    QString Stem = Prefix.left(3);
    Stem.remove(QLatin1Char('/'));
    Stem.remove(QChar(0));
    const QString Folder = QDir::tempPath();
    QTemporaryFile File(Folder + QLatin1Char('/') + Stem + QLatin1String("XXXXXX.tmp"));
    File.setAutoRemove(false);
    if (!File.open())
        throw EFCreateError(QStringLiteral("Cannot create a temporary file in \"%1\": %2").arg(Folder, File.errorString()));
    return File.fileName();
}

bool ZelEmpty(const QString& S)
{
    return std::all_of(S.begin(), S.end(), IsSpace);
}

QString ZelRightTrim(const QString& S)
{
    qsizetype End = S.size();
    while (End > 0 && IsSpace(S[End - 1]))
        --End;
    return S.left(End);
}

QChar* ZelStrToPChar(QString& S)
{
    return S.data();
}

bool ZelIsPCharEqual(const void* A, const void* B, int Len)
{
    return Len <= 0 || std::memcmp(A, B, std::size_t(Len)) == 0;
}

QString ZelIntToStr(int N)
{
    return QString::number(N);
}

double ZelInchToMM(double X)
{
    return X * MillimetresPerInch;
}

double ZelMMtoInch(double X)
{
    return X / MillimetresPerInch;
}

bool ZelIsPlaceableMetaFile(TStream& Stream)
{
    constexpr int HeaderSize = 22;
    std::uint8_t Header[HeaderSize];
    Stream.SetPosition(0);
    if (Stream.Read(Header, HeaderSize) != HeaderSize)
        return false;
    const std::uint32_t Key = std::uint32_t(Header[0]) | std::uint32_t(Header[1]) << 8
                              | std::uint32_t(Header[2]) << 16 | std::uint32_t(Header[3]) << 24;
    return Key == ZelPlaceHeadKey;
}

const char* const ZelFormNames[26] = {
    "LETTER", "LETTERSMALL", "TABLOID", "LEDGER", "LEGAL", "STATEMENT", "EXECUTIVE", "A3", "A4",
    "A4SMALL", "A5", "B4", "B5", "FOLIO", "QUARTO", "10X14", "11X17", "NOTE", "ENV_9", "ENV_10",
    "ENV_11", "ENV_12", "ENV_14", "CSHEET", "DSHEET", "ESHEET",
};

int ZelGetForm(const QString& Name)
{
    const QString Upper = Name.toUpper();
    for (int I = 0; I < 26; ++I)
        if (Upper == QLatin1String(ZelFormNames[I]))
            return I;
    return -1;
}

bool ZelPaperSizeUnit(int Orientation, int PaperSize, double& Width, double& Length, int Units)
{
    const auto* Found = std::find_if(std::begin(PaperSizes), std::end(PaperSizes),
                                     [&](const TPaperSize& P) { return P.Code == PaperSize; });
    if (Found == std::end(PaperSizes))
        return false;
    double W = Found->Width;
    double L = Found->Length;
    const bool WantMetric = Units == 1;
    if (WantMetric && !Found->Metric) {
        W = ZelInchToMM(W);
        L = ZelInchToMM(L);
    } else if (!WantMetric && Found->Metric) {
        W = ZelMMtoInch(W);
        L = ZelMMtoInch(L);
    }
    if (Orientation == 2)
        std::swap(W, L);
    Width = W;
    Length = L;
    return true;
}

bool ZelPaperSizeInch(int Orientation, int PaperSize, double& Width, double& Length)
{
    return ZelPaperSizeUnit(Orientation, PaperSize, Width, Length, 0);
}

bool ZelPaperSizeMM(int Orientation, int PaperSize, double& Width, double& Length)
{
    return ZelPaperSizeUnit(Orientation, PaperSize, Width, Length, 1);
}

int ZelAskAbort()
{
    const QString Text = QStringLiteral("Yes      - Discard Report\n"
                                        "No       - Retain partial report\n"
                                        "Cancel - Continue generating report");
    return Application().MessageBox(Text, QStringLiteral("Abort Report?"), MB_YESNOCANCEL);
}

} // namespace kiv
