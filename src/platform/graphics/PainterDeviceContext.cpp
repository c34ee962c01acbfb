/*
 * Carries out GDI drawing calls on a QPainter while keeping the device context's state itself, so
 * selection, mapping, measuring and the call log work without a painter too. A drawing call is
 * logged, its coordinates become device pixels, PreparePainter brings the painter's clip and
 * composition mode up to date, and the selected pen, brush or font is realised for the current
 * mapping. FPixelExact chooses between pixel rules without antialiasing and smooth paths. Realised
 * fonts are kept per context and per thread, and measuring and drawing take their glyphs from the
 * same ones.
 */
#include "kiv/platform/graphics/PainterDeviceContext.h"
#include "kiv/platform/graphics/DeviceContextGlyphs.h"
#include "kiv/platform/graphics/GdiObjectTable.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>
#include <numbers>

namespace kiv {

TDeviceContext::~TDeviceContext() = default;

// Everything that SaveDC saves and RestoreDC brings back, as one copyable value. The shared
// pointers keep a selected object alive after its handle is deleted, also while it sits only in a
// saved state. The handles beside them are what SelectObject and GetCurrentObject answer.
struct TPainterDeviceContext::TState {
    std::shared_ptr<const TGdiObject> Font;
    std::shared_ptr<const TGdiObject> Pen;
    std::shared_ptr<const TGdiObject> Brush;
    HGDIOBJ FontHandle = 0;
    HGDIOBJ PenHandle = 0;
    HGDIOBJ BrushHandle = 0;
    unsigned TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int BkMode = OPAQUE;
    COLORREF BkColor = RGB(255, 255, 255);
    COLORREF TextColor = RGB(0, 0, 0);
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    TPoint Position;
    int MapMode = MM_TEXT;
    TPoint WindowOrg;
    TPoint ViewportOrg;
    // No extent may be 0, because the mapping divides by both of them; SetExtent refuses zeros.
    TSize WindowExt{1, 1};
    TSize ViewportExt{1, 1};
    // Kept apart from Clip because an empty Clip hides everything, while false here means no limit
    // at all.
    bool Clipped = false;
    TRect Clip;   // device pixels
};

/// The selected pen as it lands on the device.
struct TPainterDeviceContext::TDevicePen {
    // Also set under R2_NOP, whatever the pen's style, so one test is enough to skip the outline.
    bool Null = true;
    QColor Color;
    int Width = 1;        // device pixels
    bool OnePixel = true; // widths 0 and 1: one pixel whatever the mapping
    unsigned Style = PS_SOLID;
};

/// What a realised font depends on.
struct TPainterDeviceContext::TFontKey {
    // The whole record is compared, so fonts that differ in any field are realised apart.
    LOGFONTW Log;
    double ScaleX;
    double ScaleY;
    // Pixel-exact fonts are made without antialiasing, so the two kinds must not share an entry.
    bool PixelExact;
    int LogPixelsY;   // the default height is 12 points on the device

    friend bool operator==(const TFontKey&, const TFontKey&) = default;
};

/// The selected font realised for the current mapping, with its metrics in device pixels.
struct TPainterDeviceContext::TRealFont {
    TRealFont(const TFontKey& Key, const QFont& Font) : Key(Key), Font(Font), Metrics(Font)
    {
        // Height is rounded from the sum and Descent is what remains, so Ascent + Descent equals
        // Height. An ascent of 10.4 and a descent of 3.4 give a height of 14 with parts 10 and 4;
        // rounding both parts on their own would add up to 13.
        Ascent = int(std::lround(Metrics.ascent()));
        Height = int(std::lround(Metrics.ascent() + Metrics.descent()));
        Descent = Height - Ascent;
        InternalLeading = Height - Font.pixelSize();
        ExternalLeading = std::max(0, int(std::lround(Metrics.leading())));
        AveCharWidth = int(std::lround(Metrics.averageCharWidth()));
        MaxCharWidth = int(std::lround(Metrics.maxWidth()));
    }

    /// Text shaped once: its width and the glyphs that draw it, placed with their
    /// baseline at y = 0. Measuring and drawing use the same glyphs, so they agree.
    struct TShaped {
        int Width = 0;
        bool FromLayout = false; // shaped by QTextLayout, with font fallback
        QList<QGlyphRun> Runs;
        QString Missing; // characters that no installed font has, each once
    };

    // Answers from the cache, else tries the fast way and then the layout. The result is returned
    // by value, so clearing the cache later does not pull it from under the caller.
    TShaped Shape(const QString& Text) const
    {
        // Reports draw the same labels and characters over and over; shaping them is
        // the dear part.
        constexpr qsizetype MaxCached = 4096;
        if (const auto It = Shaped.constFind(Text); It != Shaped.constEnd())
            return *It;
        // The whole cache is dropped at the limit, which needs no record of when an entry was last
        // used.
        if (Shaped.size() >= MaxCached)
            Shaped.clear();
        TShaped Result = ShapeSimple(Text);
        // No runs is the sign that ShapeSimple declined. Empty text needs no glyphs, so it does
        // not go to the layout.
        if (Result.Runs.isEmpty() && !Text.isEmpty())
            Result = ShapeWithLayout(Text);
        Shaped.insert(Text, Result);
        return Result;
    }

    /// Western text whose characters the font has: one glyph per character at its
    /// advance, as GDI places them (no ligatures), without the cost of shaping. Answers
    /// no runs for any other text.
    TShaped ShapeSimple(const QString& Text) const
    {
        // Ranges drawn one glyph per character from left to right. Combining marks from U+0300,
        // line separators and direction controls fall outside them and go to the layout, as do the
        // scripts not listed.
        auto IsSimple = [](QChar C) {
            const char16_t U = C.unicode();
            return (U >= 0x20 && U < 0x7F) || (U >= 0xA0 && U < 0x300) || (U >= 0x2010 && U < 0x2028)
                   || (U >= 0x2030 && U < 0x205F) || (U >= 0x20A0 && U < 0x20D0) || (U >= 0x2100 && U < 0x2150);
        };
        if (!std::all_of(Text.begin(), Text.end(), IsSimple))
            return {};
        if (!RawFont().isValid())
            return {};
        const QList<quint32> Glyphs = Raw.glyphIndexesForString(Text);
        // Glyph 0 is the missing glyph, so a single character the font lacks sends the whole text
        // to the layout, where a fallback font may have it.
        if (Glyphs.size() != Text.size() || Glyphs.contains(0u))
            return {};
        // Each glyph starts where the unrounded advances before it end, and only the total is
        // rounded, so rounding errors do not add up along the text. Three advances of 5.4 put the
        // glyphs at 0, 5.4 and 10.8 and give a width of 16.
        const QList<QPointF> Advances = Raw.advancesForGlyphIndexes(Glyphs, QRawFont::SeparateAdvances);
        QList<QPointF> Positions;
        Positions.reserve(Glyphs.size());
        double X = 0;
        for (const QPointF& Advance : Advances) {
            Positions << QPointF(X, 0);
            X += Advance.x();
        }
        QGlyphRun Run;
        Run.setRawFont(Raw);
        Run.setGlyphIndexes(Glyphs);
        Run.setPositions(Positions);
        return {int(std::lround(X)), false, {Run}, {}};
    }

    const QRawFont& RawFont() const
    {
        // The flag tells that the raw font was asked for, even if the answer was invalid, so a
        // font without one is not looked up again for every text.
        if (!RawMade) {
            Raw = QRawFont::fromFont(Font);
            RawMade = true;
        }
        return Raw;
    }

    /// The glyphs of the font as a raster device without antialiasing draws them.
    TGlyphMasks& GlyphMasks() const
    {
        // Built at the first direct drawing and kept with the font, so contexts that share the
        // font share its masks too.
        if (!Masks)
            Masks = std::make_unique<TGlyphMasks>(RawFont());
        return *Masks;
    }

    /// Any text, shaped by Qt's text layout with font fallback.
    TShaped ShapeWithLayout(const QString& Text) const
    {
        QTextLayout Layout(Text, Font);
        QTextOption Option;
        // Wrapping is off and a single line is created, so the text stays on one line however long
        // it is.
        Option.setWrapMode(QTextOption::NoWrap);
        Layout.setTextOption(Option);
        Layout.beginLayout();
        QTextLine Line = Layout.createLine();
        Layout.endLayout();
        TShaped Result;
        Result.FromLayout = true;
        if (Line.isValid()) {
            Result.Width = int(std::lround(Line.horizontalAdvance()));
            // The layout places glyphs from its own top left corner. Shifting by the line's
            // position and ascent puts the baseline at y = 0 and the start at x = 0, as
            // ShapeSimple does.
            const QPointF ToBaseline(-Line.x(), -Line.y() - Line.ascent());
            for (QGlyphRun Run : Line.glyphRuns()) {
                QList<QPointF> Positions = Run.positions();
                for (QPointF& P : Positions)
                    P += ToBaseline;
                Run.setPositions(Positions);
                // DrawText draws the decoration lines itself; left on the runs they would be drawn
                // a second time.
                Run.setUnderline(false);
                Run.setStrikeOut(false);
                Run.setOverline(false);
                Result.Runs << Run;
            }
        }
        Result.Missing = MissingCharacters(Text, Result.Runs);
        return Result;
    }

    /// The characters of Text that Runs draw with the missing glyph (index 0) because
    /// neither the font nor any fallback font has them; spaces and format characters
    /// draw nothing anyway.
    static QString MissingCharacters(const QString& Text, const QList<QGlyphRun>& Runs)
    {
        // The glyph lists are searched first, because testing the characters against the fonts is
        // needed only when some glyph is missing.
        const bool AnyMissing = std::any_of(Runs.begin(), Runs.end(), [](const QGlyphRun& Run) {
            return Run.glyphIndexes().contains(0);
        });
        if (!AnyMissing)
            return {};
        QString Missing;
        // Taken as UCS-4, so that a character outside the basic plane is tested whole and not as
        // two surrogates.
        for (const char32_t C : Text.toUcs4()) {
            if (!QChar::isPrint(C) || QChar::isSpace(C))
                continue;
            const bool Drawn = std::any_of(Runs.begin(), Runs.end(), [C](const QGlyphRun& Run) {
                return Run.rawFont().supportsCharacter(C);
            });
            if (!Drawn)
                AddOnce(Missing, QString::fromUcs4(&C, 1));
        }
        return Missing;
    }

    /// Appends those of Characters that Into does not hold yet.
    static void AddOnce(QString& Into, const QString& Characters)
    {
        for (const char32_t C : Characters.toUcs4()) {
            const QString Character = QString::fromUcs4(&C, 1);
            if (!Into.contains(Character))
                Into += Character;
        }
    }

    TFontKey Key;
    QFont Font;
    QFontMetricsF Metrics;
    int Ascent;
    int Descent;
    int Height;
    int InternalLeading;
    int ExternalLeading;
    int AveCharWidth;
    int MaxCharWidth;
    // Mutable because const measuring calls fill it. There is no lock, so a font must stay on the
    // thread that made it.
    mutable QHash<QString, TShaped> Shaped;
    mutable QRawFont Raw;
    mutable bool RawMade = false;
    mutable std::unique_ptr<TGlyphMasks> Masks;
};

/// Realised fonts shared by the device contexts of a thread, so that a page played on
/// a new device (an image per page) finds its fonts realised, its texts shaped and its
/// glyphs rendered. Fonts belong to the thread that made them, as Qt's own do.
class TPainterDeviceContext::TThreadFonts {
public:
    static TThreadFonts& Instance()
    {
        thread_local TThreadFonts Fonts;
        return Fonts;
    }

    std::shared_ptr<TRealFont> Find(const TFontKey& Key) const
    {
        const auto It = std::find_if(FFonts.begin(), FFonts.end(), [&](const auto& F) { return F->Key == Key; });
        return It == FFonts.end() ? nullptr : *It;
    }

    // Does not look for an equal key, so call Find first. At 64 fonts the oldest added goes,
    // however recently it was used; a context that still holds it keeps it alive.
    void Add(std::shared_ptr<TRealFont> Font)
    {
        constexpr std::size_t MaxFonts = 64;
        if (FFonts.size() == MaxFonts)
            FFonts.erase(FFonts.begin());
        FFonts.push_back(std::move(Font));
    }

private:
    TThreadFonts()
    {
        // The main thread's fonts go with the application, while Qt's font engines
        // still exist, and are made again when fonts are added or removed, since a
        // face name may now find another font.
        const QGuiApplication* App = qGuiApp;
        // The handlers reach the list through Instance(), so they must run on the thread whose
        // list they clear; only the application's own thread registers them. Without an
        // application nothing is registered.
        if (App && App->thread() == QThread::currentThread()) {
            qAddPostRoutine([] { Instance().FFonts.clear(); });
            QObject::connect(App, &QGuiApplication::fontDatabaseChanged, App, [] { Instance().FFonts.clear(); });
        }
    }

    std::vector<std::shared_ptr<TRealFont>> FFonts;
};

namespace {

// Device coordinates stay well inside the range QPainter handles exactly.
constexpr std::int64_t DeviceLimit = 1 << 28;

// The clamp comes before the narrowing to int, so a value beyond the limit of 2^28 sticks to it
// instead of wrapping round.
int ClampToDevice(std::int64_t Value)
{
    return int(std::clamp<std::int64_t>(Value, -DeviceLimit, DeviceLimit));
}

// (Value * Numerator) / Denominator rounded half away from zero, in 64 bits.
std::int64_t ScaleRounded(std::int64_t Value, std::int64_t Numerator, std::int64_t Denominator)
{
    // Mirrored mappings bring a negative denominator. Flipping both signs keeps the quotient and
    // lets the rounding below count on a positive one.
    if (Denominator < 0) {
        Numerator = -Numerator;
        Denominator = -Denominator;
    }
    const std::int64_t Product = Value * Numerator;
    const std::int64_t Half = Denominator / 2;
    // Integer division cuts towards zero, so half the denominator is added to the magnitude and
    // the sign is put back afterwards. 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives -3.
    return Product >= 0 ? (Product + Half) / Denominator : -((-Product + Half) / Denominator);
}

QColor ToQColor(COLORREF Color)
{
    return QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

QPointF PixelCentre(TPoint P)
{
    // Pixel (3, 4) has its centre at (3.5, 4.5) in the painter's coordinates.
    return QPointF(P.X + 0.5, P.Y + 0.5);
}

// A mirrored mapping swaps left with right or top with bottom, and IsEmpty would take such a
// rectangle for an empty one.
TRect Normalized(TRect R)
{
    if (R.Right < R.Left)
        std::swap(R.Left, R.Right);
    if (R.Bottom < R.Top)
        std::swap(R.Top, R.Bottom);
    return R;
}

QRect ToQRect(const TRect& R)
{
    // Built from width and height because QRect's right() and bottom() name the last pixel inside,
    // while TRect excludes its edges.
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

// Rows of the 8 x 8 hatch patterns, most significant bit leftmost; 1 = line.
constexpr std::uint8_t HatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

// Dash patterns of one-pixel styled pens, in pixels: on, off, on, off ...
QList<qreal> DashPattern(unsigned Style)
{
    // PS_DASHDOT runs 9 on, 6 off, 3 on, 6 off and starts over. An empty list means a solid line,
    // which is also the answer for PS_NULL and PS_INSIDEFRAME.
    switch (Style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

QString LogArg(int Value) { return QString::number(Value); }
QString LogArg(unsigned Value) { return QString::number(Value); }
QString LogArg(const QString& Text)
{
    QString Quoted = Text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled too.
    Quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + Quoted + QLatin1Char('"');
}
QString LogArg(const TRect& R)
{
    return QStringLiteral("[%1, %2, %3, %4]").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
}
QString LogArg(const TRect* R) { return R ? LogArg(*R) : QStringLiteral("null"); }
QString LogArg(const TPoint& P) { return QStringLiteral("(%1, %2)").arg(P.X).arg(P.Y); }

// Gives colours an overload of their own; as plain unsigned integers they would be logged in
// decimal.
struct TColorArg {
    COLORREF Color;
};
// Six hex digits of the stored value, blue first, so pure red 0x0000FF reads #0000FF.
QString LogArg(TColorArg C) { return QStringLiteral("#%1").arg(C.Color, 6, 16, QLatin1Char('0')).toUpper(); }

struct TPointsArg {
    const TPoint* Points;
    int Count;
};
QString LogArg(TPointsArg P)
{
    QStringList Items;
    for (int I = 0; I < P.Count; ++I)
        Items << LogArg(P.Points[I]);
    return QLatin1Char('{') + Items.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString LogArg(const TGdiObject& Object)
{
    switch (Object.Kind) {
    case OBJ_FONT: {
        // Orientation, precision, quality and pitch are not written, so fonts that differ only in
        // those log alike.
        const LOGFONTW& F = Object.Font;
        return QStringLiteral("Font(%1, %2, %3, %4, %5, %6, %7, %8, %9)")
            .arg(F.lfHeight).arg(F.lfWidth).arg(F.lfEscapement).arg(F.lfWeight)
            .arg(F.lfItalic).arg(F.lfUnderline).arg(F.lfStrikeOut).arg(F.lfCharSet)
            .arg(LogArg(FaceName(F)));
    }
    case OBJ_PEN:
        return QStringLiteral("Pen(%1, %2, %3)")
            .arg(Object.Pen.lopnStyle).arg(Object.Pen.lopnWidth.X).arg(LogArg(TColorArg{Object.Pen.lopnColor}));
    case OBJ_BRUSH: {
        QString Pattern;
        if (Object.Brush.lbStyle == BS_PATTERN) {
            // The pixels stand for the brush instead of the bitmap handle, which would make equal
            // brushes log differently. Scan lines are padded, so a row gives only its used bytes:
            // 8 pixels make (8 + 7) / 8 = 1 byte.
            for (int Y = 0; Y < Object.Bits.height(); ++Y)
                Pattern += QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Object.Bits.constScanLine(Y)), (Object.Bits.width() + 7) / 8).toHex().toUpper());
            return QStringLiteral("Brush(%1, %2)").arg(Object.Brush.lbStyle).arg(Pattern);
        }
        return QStringLiteral("Brush(%1, %2, %3)")
            .arg(Object.Brush.lbStyle).arg(LogArg(TColorArg{Object.Brush.lbColor})).arg(Object.Brush.lbHatch);
    }
    default:
        return QStringLiteral("Object(%1)").arg(Object.Kind);
    }
}

} // namespace

template <typename... Args>
void TPainterDeviceContext::Log(const char* Call, const Args&... Arguments)
{
    // The arguments become text only after this test, so a context without a log does not pay for
    // formatting.
    if (!FLog)
        return;
    // A braced list is evaluated from left to right, which keeps the arguments in call order. Each
    // argument type needs a LogArg overload.
    QStringList Parts{LogArg(Arguments)...};
    FLog->append(QLatin1String(Call) + QLatin1Char('(') + Parts.join(QLatin1String(", ")) + QLatin1Char(')'));
}

TDeviceCaps TDeviceCaps::Display(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY)
{
    TDeviceCaps Caps;
    Caps.Technology = DT_RASDISPLAY;
    Caps.LogPixelsX = PixelsPerInchX;
    Caps.LogPixelsY = PixelsPerInchY;
    Caps.HorzRes = Width;
    Caps.VertRes = Height;
    return Caps;
}

TDeviceCaps TDeviceCaps::Printer(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY)
{
    // The sheet gets the same size as the printable area; a device with margins has to set the
    // physical values itself.
    TDeviceCaps Caps = Display(Width, Height, PixelsPerInchX, PixelsPerInchY);
    Caps.Technology = DT_RASPRINTER;
    Caps.PhysicalWidth = Width;
    Caps.PhysicalHeight = Height;
    return Caps;
}

TPainterDeviceContext::TPainterDeviceContext(const TDeviceCaps& Caps, bool PixelExact)
    : FCaps(Caps), FPixelExact(PixelExact), FState(std::make_unique<TState>())
{
    // The font, pen and brush slots get a stock object at once, so the drawing code reads them
    // without testing for null.
    FState->FontHandle = GetStockObject(SYSTEM_FONT);
    FState->PenHandle = GetStockObject(BLACK_PEN);
    FState->BrushHandle = GetStockObject(WHITE_BRUSH);
    FState->Font = FindGdiObject(FState->FontHandle);
    FState->Pen = FindGdiObject(FState->PenHandle);
    FState->Brush = FindGdiObject(FState->BrushHandle);
}

TPainterDeviceContext::~TPainterDeviceContext() = default;

void TPainterDeviceContext::BeginPaint(QPaintDevice* Device)
{
    // A painter still open must end before another starts. When Device is null or begin fails, no
    // painter is left, and drawing calls then only log and update the state.
    EndPaint();
    if (!Device)
        return;
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(Device)) {
        FPainter.reset();
        return;
    }
    // Set only for a pixel-exact QImage. DrawText then puts glyphs straight into the image, which
    // must stay alive until EndPaint.
    FImage = FPixelExact && Device->devType() == QInternal::Image ? static_cast<QImage*>(Device) : nullptr;
    FPainter->setRenderHint(QPainter::Antialiasing, !FPixelExact);
    FPainter->setRenderHint(QPainter::TextAntialiasing, !FPixelExact);
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Bitmaps keep their exact colours in PDF files, which would otherwise store them as JPEG.
    FPainter->setRenderHint(QPainter::LosslessImageRendering, true);
    // Pattern and hatch brushes are anchored at the device origin.
    FPainter->setBrushOrigin(0, 0);
    FPainter->setTransform(QTransform::fromTranslate(FDeviceOrigin.X, FDeviceOrigin.Y));
    // A new painter has no clip, so the one remembered from the last painter says nothing about it
    // and PreparePainter must send it again.
    FPainterClipKnown = false;
}

void TPainterDeviceContext::SetDeviceOrigin(int X, int Y)
{
    FDeviceOrigin = {X, Y};
    if (FPainter)
        FPainter->setTransform(QTransform::fromTranslate(X, Y));
}

void TPainterDeviceContext::EndPaint()
{
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
    // Points to the caller's device and is of no use once the painter has ended.
    FImage = nullptr;
}

// --- capabilities ---------------------------------------------------------------------

int TPainterDeviceContext::GetDeviceCaps(int Index) const
{
    switch (Index) {
    case TECHNOLOGY: return FCaps.Technology;
    case LOGPIXELSX: return FCaps.LogPixelsX;
    case LOGPIXELSY: return FCaps.LogPixelsY;
    case HORZRES: return FCaps.HorzRes;
    case VERTRES: return FCaps.VertRes;
    // Pixels to millimetres: 25.4 mm to the inch, written as 254 / 10 to stay in whole numbers.
    // 816 pixels at 96 per inch give 816 * 254 / 960 = 215.9, rounded to 216.
    case HORZSIZE: return int(ScaleRounded(FCaps.HorzRes, 254, std::int64_t(FCaps.LogPixelsX) * 10));
    case VERTSIZE: return int(ScaleRounded(FCaps.VertRes, 254, std::int64_t(FCaps.LogPixelsY) * 10));
    case PHYSICALWIDTH: return FCaps.PhysicalWidth;
    case PHYSICALHEIGHT: return FCaps.PhysicalHeight;
    case PHYSICALOFFSETX: return FCaps.PhysicalOffsetX;
    case PHYSICALOFFSETY: return FCaps.PhysicalOffsetY;
    case BITSPIXEL: return FCaps.BitsPixel;
    case PLANES: return 1;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

// --- objects --------------------------------------------------------------------------

HGDIOBJ TPainterDeviceContext::SelectObject(HGDIOBJ Object)
{
    // The kind of the object found picks the slot it replaces. The answer is the handle selected
    // before, which the caller can select again to undo the change.
    auto Found = FindGdiObject(Object);
    if (!Found)
        return 0;
    std::shared_ptr<const TGdiObject>* Slot = nullptr;
    HGDIOBJ* HandleSlot = nullptr;
    switch (Found->Kind) {
    case OBJ_FONT: Slot = &FState->Font; HandleSlot = &FState->FontHandle; break;
    case OBJ_PEN: Slot = &FState->Pen; HandleSlot = &FState->PenHandle; break;
    case OBJ_BRUSH: Slot = &FState->Brush; HandleSlot = &FState->BrushHandle; break;
    // A bitmap has no slot here and is refused before anything is logged or changed.
    default: return 0;
    }
    // Logged before the object is moved into its slot, which leaves Found empty.
    Log("SelectObject", *Found);
    const HGDIOBJ Previous = *HandleSlot;
    *Slot = std::move(Found);
    *HandleSlot = Object;
    return Previous;
}

HGDIOBJ TPainterDeviceContext::GetCurrentObject(unsigned Kind) const
{
    switch (Kind) {
    case OBJ_FONT: return FState->FontHandle;
    case OBJ_PEN: return FState->PenHandle;
    case OBJ_BRUSH: return FState->BrushHandle;
    default: return 0;
    }
}

// --- attributes -----------------------------------------------------------------------

unsigned TPainterDeviceContext::SetTextAlign(unsigned Flags)
{
    Log("SetTextAlign", Flags);
    // Other bits are dropped from the stored value, although the log shows the flags as given.
    return std::exchange(FState->TextAlign, Flags & (TA_UPDATECP | TA_HORZ_MASK | TA_VERT_MASK));
}

unsigned TPainterDeviceContext::GetTextAlign() const { return FState->TextAlign; }

int TPainterDeviceContext::SetBkMode(int Mode)
{
    // An unknown mode leaves the state alone, is not logged and answers 0, which is no valid mode.
    if (Mode != TRANSPARENT && Mode != OPAQUE)
        return 0;
    Log("SetBkMode", Mode);
    return std::exchange(FState->BkMode, Mode);
}

int TPainterDeviceContext::GetBkMode() const { return FState->BkMode; }

COLORREF TPainterDeviceContext::SetBkColor(COLORREF Color)
{
    Log("SetBkColor", TColorArg{Color});
    return std::exchange(FState->BkColor, Color);
}

COLORREF TPainterDeviceContext::GetBkColor() const { return FState->BkColor; }

COLORREF TPainterDeviceContext::SetTextColor(COLORREF Color)
{
    Log("SetTextColor", TColorArg{Color});
    return std::exchange(FState->TextColor, Color);
}

COLORREF TPainterDeviceContext::GetTextColor() const { return FState->TextColor; }

int TPainterDeviceContext::SetROP2(int Mode)
{
    switch (Mode) {
    // An operation outside these leaves the mode as it was, unlogged, and answers 0.
    case R2_BLACK: case R2_NOT: case R2_XORPEN: case R2_NOP: case R2_COPYPEN: case R2_WHITE:
        Log("SetROP2", Mode);
        return std::exchange(FState->Rop2, Mode);
    default:
        return 0;
    }
}

int TPainterDeviceContext::GetROP2() const { return FState->Rop2; }

int TPainterDeviceContext::SetStretchBltMode(int Mode)
{
    if (Mode < BLACKONWHITE || Mode > HALFTONE)
        return 0;
    Log("SetStretchBltMode", Mode);
    return std::exchange(FState->StretchMode, Mode);
}

int TPainterDeviceContext::GetStretchBltMode() const { return FState->StretchMode; }

// --- current position -------------------------------------------------------------------

bool TPainterDeviceContext::MoveToEx(int X, int Y, TPoint* Old)
{
    Log("MoveToEx", X, Y);
    // The old position is copied out before it is overwritten. It is kept in logical units, so a
    // later change of mapping moves the point on the device.
    if (Old)
        *Old = FState->Position;
    FState->Position = {X, Y};
    return true;
}

TPoint TPainterDeviceContext::GetCurrentPosition() const { return FState->Position; }

// --- mapping ----------------------------------------------------------------------------

int TPainterDeviceContext::SetMapMode(int Mode)
{
    if (Mode != MM_TEXT && Mode != MM_ANISOTROPIC)
        return 0;
    Log("SetMapMode", Mode);
    const int Previous = std::exchange(FState->MapMode, Mode);
    // MM_TEXT is one unit per pixel, so the extents go back to 1:1. The origins are left alone and
    // still shift the drawing.
    if (Mode == MM_TEXT) {
        FState->WindowExt = {1, 1};
        FState->ViewportExt = {1, 1};
    }
    return Previous;
}

int TPainterDeviceContext::GetMapMode() const { return FState->MapMode; }

bool TPainterDeviceContext::SetOrigin(const char* Call, TPoint& Origin, int X, int Y, TPoint* Old)
{
    Log(Call, X, Y);
    if (Old)
        *Old = Origin;
    Origin = {X, Y};
    return true;
}

bool TPainterDeviceContext::SetExtent(const char* Call, TSize& Extent, int X, int Y, TSize* Old)
{
    if (Old)
        *Old = Extent;
    // Outside MM_ANISOTROPIC the extents are fixed: the call succeeds without effect and unlogged,
    // so the map mode must be set first. Old is filled all the same.
    if (FState->MapMode != MM_ANISOTROPIC)
        return true;
    // A zero extent would become a divisor in XToDevice, ScaleX or DPtoLP.
    if (X == 0 || Y == 0)
        return false;
    Log(Call, X, Y);
    Extent = {X, Y};
    return true;
}

bool TPainterDeviceContext::SetWindowOrgEx(int X, int Y, TPoint* Old)
{
    return SetOrigin("SetWindowOrgEx", FState->WindowOrg, X, Y, Old);
}

bool TPainterDeviceContext::SetViewportOrgEx(int X, int Y, TPoint* Old)
{
    return SetOrigin("SetViewportOrgEx", FState->ViewportOrg, X, Y, Old);
}

bool TPainterDeviceContext::SetWindowExtEx(int X, int Y, TSize* Old)
{
    return SetExtent("SetWindowExtEx", FState->WindowExt, X, Y, Old);
}

bool TPainterDeviceContext::SetViewportExtEx(int X, int Y, TSize* Old)
{
    return SetExtent("SetViewportExtEx", FState->ViewportExt, X, Y, Old);
}

TPoint TPainterDeviceContext::GetWindowOrg() const { return FState->WindowOrg; }
TPoint TPainterDeviceContext::GetViewportOrg() const { return FState->ViewportOrg; }
TSize TPainterDeviceContext::GetWindowExt() const { return FState->WindowExt; }
TSize TPainterDeviceContext::GetViewportExt() const { return FState->ViewportExt; }

int TPainterDeviceContext::XToDevice(int X) const
{
    // Takes off the window origin, scales by viewport over window extent and adds the viewport
    // origin. With window extent 1440, viewport extent 96 and viewport origin 10, X = 720 gives
    // 720 * 96 / 1440 + 10 = 58. The subtraction is done in 64 bits, as two ints far apart would
    // overflow.
    const TState& S = *FState;
    return ClampToDevice(ScaleRounded(std::int64_t(X) - S.WindowOrg.X, S.ViewportExt.cx, S.WindowExt.cx)
                         + S.ViewportOrg.X);
}

int TPainterDeviceContext::YToDevice(int Y) const
{
    const TState& S = *FState;
    return ClampToDevice(ScaleRounded(std::int64_t(Y) - S.WindowOrg.Y, S.ViewportExt.cy, S.WindowExt.cy)
                         + S.ViewportOrg.Y);
}

TPoint TPainterDeviceContext::ToDevice(int X, int Y) const
{
    return {XToDevice(X), YToDevice(Y)};
}

TRect TPainterDeviceContext::ToDevice(const TRect& Rect) const
{
    // The edges come out swapped under a mirrored mapping; callers that need them in order use
    // Normalized.
    return {XToDevice(Rect.Left), YToDevice(Rect.Top), XToDevice(Rect.Right), YToDevice(Rect.Bottom)};
}

double TPainterDeviceContext::ScaleX() const
{
    // The sign is dropped because widths and font sizes have no direction; mirroring shows only in
    // positions.
    return std::abs(double(FState->ViewportExt.cx) / FState->WindowExt.cx);
}

double TPainterDeviceContext::ScaleY() const
{
    return std::abs(double(FState->ViewportExt.cy) / FState->WindowExt.cy);
}

int TPainterDeviceContext::LengthXToLogical(double Length) const
{
    // At a scale of 0.5, a width of 10 pixels is 20 logical units.
    return int(std::lround(Length / ScaleX()));
}

int TPainterDeviceContext::LengthYToLogical(double Length) const
{
    return int(std::lround(Length / ScaleY()));
}

void TPainterDeviceContext::LPtoDP(TPoint* Points, int Count) const
{
    for (int I = 0; I < Count; ++I)
        Points[I] = ToDevice(Points[I].X, Points[I].Y);
}

void TPainterDeviceContext::DPtoLP(TPoint* Points, int Count) const
{
    const TState& S = *FState;
    for (int I = 0; I < Count; ++I) {
        // Undoes XToDevice step by step with the extents swapped. Both ways round, so a point sent
        // there and back can return slightly moved when several units share a pixel.
        Points[I].X = ClampToDevice(ScaleRounded(std::int64_t(Points[I].X) - S.ViewportOrg.X, S.WindowExt.cx, S.ViewportExt.cx) + S.WindowOrg.X);
        Points[I].Y = ClampToDevice(ScaleRounded(std::int64_t(Points[I].Y) - S.ViewportOrg.Y, S.WindowExt.cy, S.ViewportExt.cy) + S.WindowOrg.Y);
    }
}

// --- clipping ---------------------------------------------------------------------------

int TPainterDeviceContext::IntersectClipRect(int Left, int Top, int Right, int Bottom)
{
    Log("IntersectClipRect", Left, Top, Right, Bottom);
    // The clip is kept in device pixels, so a later change of mapping does not move it.
    const TRect Device = Normalized(ToDevice(TRect{Left, Top, Right, Bottom}));
    TState& S = *FState;
    // The first clip limits the whole area, and later ones can only shrink it. An empty result
    // remains a clip with Clipped set, which is not the same as no clip.
    S.Clip = S.Clipped ? Intersect(S.Clip, Device) : (Device.IsEmpty() ? TRect{} : Device);
    S.Clipped = true;
    return S.Clip.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

void TPainterDeviceContext::RemoveClip()
{
    Log("RemoveClip");
    FState->Clipped = false;
}

int TPainterDeviceContext::GetClipBox(TRect& Box) const
{
    // Without a clip the box is the device's whole area. It is answered in logical units, so the
    // same clip gives another box under another mapping.
    const TRect Device = FState->Clipped ? FState->Clip : TRect{0, 0, FCaps.HorzRes, FCaps.VertRes};
    TPoint Corners[2] = {Device.TopLeft(), Device.BottomRight()};
    DPtoLP(Corners, 2);
    Box = Normalized(TRect{Corners[0].X, Corners[0].Y, Corners[1].X, Corners[1].Y});
    return Box.IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// --- saved states -----------------------------------------------------------------------

int TPainterDeviceContext::SaveDC()
{
    Log("SaveDC");
    // Copies the whole state, selected objects included. The level answered is the new count, so
    // the first save answers 1.
    FSaved.push_back(*FState);
    return int(FSaved.size());
}

bool TPainterDeviceContext::RestoreDC(int Level)
{
    const int Count = int(FSaved.size());
    // A positive level counts from the first save, a negative one back from the last. With three
    // states saved, 2 gives index 1 and -1 gives index 2.
    const int Index = Level > 0 ? Level - 1 : Count + Level;
    if (Level == 0 || Index < 0 || Index >= Count)
        return false;
    Log("RestoreDC", Level);
    *FState = FSaved[Index];
    // Drops the restored state and those saved after it, so a saved state can be restored only
    // once. The copy above must come first.
    FSaved.resize(Index);
    return true;
}

// --- drawing preparation ----------------------------------------------------------------

const TPainterDeviceContext::TRealFont& TPainterDeviceContext::Font() const
{
    // Looks in this context's short list, then in the thread's list, and only then makes a font,
    // which goes into both. The reference depends on those lists, so do not keep it over a call
    // that may realise another font.
    const double SX = ScaleX();
    const double SY = ScaleY();
    // Scale and resolution belong to the key, so a change of mapping finds or makes another font
    // and leaves this one as it is.
    const TFontKey Key{FState->Font->Font, SX, SY, FPixelExact, FCaps.LogPixelsY};
    // Pages switch between a handful of fonts; each is realised once.
    for (const auto& Real : FRealFonts)
        if (Real->Key == Key)
            return *Real;
    constexpr std::size_t MaxRealFonts = 16;
    // The oldest added is dropped. It may still be in the thread's list and then comes back from
    // there with its shaped texts.
    if (FRealFonts.size() == MaxRealFonts)
        FRealFonts.erase(FRealFonts.begin());
    if (auto Known = TThreadFonts::Instance().Find(Key)) {
        FRealFonts.push_back(std::move(Known));
        return *FRealFonts.back();
    }

    const LOGFONTW& Log = Key.Log;
    QFont Font(FaceName(Log));
    // Without kerning a text's width is the sum of its advances, which is what ShapeSimple adds
    // up; without hinting the advances follow the size evenly.
    Font.setHintingPreference(QFont::PreferNoHinting);
    Font.setKerning(false);
    if (FPixelExact)
        Font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // FW_DONTCARE stands for normal, and the clamp keeps odd values inside the 1 to 1000 that
    // QFont::Weight accepts.
    Font.setWeight(QFont::Weight(std::clamp(Log.lfWeight == FW_DONTCARE ? FW_NORMAL : Log.lfWeight, 1, 1000)));
    Font.setItalic(Log.lfItalic != 0);
    Font.setUnderline(Log.lfUnderline != 0);
    Font.setStrikeOut(Log.lfStrikeOut != 0);

    constexpr double MaxPixelSize = 16384;
    // QFont takes no pixel size of 0 or less, so tiny fonts end at 1 pixel.
    auto PixelSize = [&](double Size) { return int(std::clamp(std::round(Size), 1.0, MaxPixelSize)); };
    // A negative height is the character height, which is what setPixelSize takes: -12 at a scale
    // of 2 gives 24 pixels.
    if (Log.lfHeight < 0) {
        Font.setPixelSize(PixelSize(-double(Log.lfHeight) * SY));
    } else if (Log.lfHeight == 0) {
        // No height asks for the default size: 12 points on this device.
        Font.setPixelSize(PixelSize(FCaps.LogPixelsY * 12.0 / 72));
    } else {
        // A positive height is the cell height (ascent + descent).
        const double Cell = Log.lfHeight * SY;
        // The font is first set to the cell height to measure how tall its cell is per pixel of
        // size, then corrected by that ratio. For a cell of 20 whose probe measures 24 the ratio
        // is 1.2, and the size becomes 20 / 1.2, rounded to 17.
        Font.setPixelSize(PixelSize(Cell));
        const QFontMetricsF Probe(Font);
        const double CellPerEm = (Probe.ascent() + Probe.descent()) / Font.pixelSize();
        if (CellPerEm > 0)
            Font.setPixelSize(PixelSize(Cell / CellPerEm));
    }
    if (Log.lfWidth != 0) {
        // Measured once the height is settled. The wanted width becomes a percentage of the
        // natural one: 6 pixels against 8 give a stretch of 75, kept within the 1 to 4000 that Qt
        // allows.
        const double Natural = QFontMetricsF(Font).averageCharWidth();
        if (Natural > 0)
            Font.setStretch(std::clamp(int(std::lround(100 * std::abs(Log.lfWidth) * SX / Natural)), 1, 4000));
    }
    // Both lists share this one object, so texts shaped through one context are found by the
    // thread's others.
    auto Real = std::make_shared<TRealFont>(Key, Font);
    TThreadFonts::Instance().Add(Real);
    FRealFonts.push_back(std::move(Real));
    return *FRealFonts.back();
}

QFont TPainterDeviceContext::RealizedFont() const
{
    return Font().Font;
}

TPainterDeviceContext::TDevicePen TPainterDeviceContext::DevicePen() const
{
    TDevicePen Pen;
    const LOGPEN& Log = FState->Pen->Pen;
    Pen.Style = Log.lopnStyle;
    // R2_NOP changes no pixel, so it counts as having no pen.
    Pen.Null = Log.lopnStyle == PS_NULL || FState->Rop2 == R2_NOP;
    // R2_BLACK and R2_WHITE replace the pen's own colour. R2_NOT and R2_XORPEN are left to the
    // composition mode that PreparePainter sets.
    Pen.Color = FState->Rop2 == R2_BLACK ? Qt::black : FState->Rop2 == R2_WHITE ? Qt::white : ToQColor(Log.lopnColor);
    // Width 0 is one pixel whatever the mapping; other widths are logical units.
    Pen.Width = Log.lopnWidth.X == 0 ? 1 : std::max(1, int(std::lround(std::abs(Log.lopnWidth.X) * ScaleX())));
    // Tested after scaling: a pen of width 1 at a scale of 3 is 3 pixels wide and does not count
    // as one pixel. Dash styles show only on one-pixel pens.
    Pen.OnePixel = Pen.Width == 1;
    return Pen;
}

QBrush TPainterDeviceContext::DeviceBrush(const TGdiObject* Brush) const
{
    // Built anew for each use, because hatches and patterns take colours from the state at the
    // time of drawing.
    const LOGBRUSH& Log = Brush->Brush;
    const int Rop = FState->Rop2;
    auto Colored = [&](COLORREF Color) {
        return Rop == R2_BLACK ? QColor(Qt::black) : Rop == R2_WHITE ? QColor(Qt::white) : ToQColor(Color);
    };
    switch (Log.lbStyle) {
    case BS_SOLID:
        return QBrush(Colored(Log.lbColor));
    case BS_HATCHED: {
        // The hatch style indexes HatchRows below, so it must lie in HS_HORIZONTAL ..
        // HS_DIAGCROSS.
        QImage Tile(8, 8, QImage::Format_ARGB32_Premultiplied);
        const QRgb Line = Colored(Log.lbColor).rgba();
        // In transparent mode the gaps stay clear and what lies below shows through.
        const QRgb Gap = FState->BkMode == OPAQUE ? Colored(FState->BkColor).rgba() : qRgba(0, 0, 0, 0);
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Tile.setPixel(X, Y, (HatchRows[Log.lbHatch][Y] >> (7 - X)) & 1 ? Line : Gap);
        return QBrush(Tile);
    }
    case BS_PATTERN: {
        const QImage& Bits = Brush->Bits;
        QImage Tile(Bits.width(), Bits.height(), QImage::Format_ARGB32_Premultiplied);
        // A monochrome pattern has no colours of its own: 0 bits take the text colour and 1 bits
        // the background colour, in either background mode.
        const QRgb Foreground = Colored(FState->TextColor).rgba();
        const QRgb Background = Colored(FState->BkColor).rgba();
        for (int Y = 0; Y < Bits.height(); ++Y) {
            // Eight pixels to a byte, the leftmost in the highest bit: pixel 10 is bit 5 of byte
            // 1.
            const uchar* Row = Bits.constScanLine(Y);
            for (int X = 0; X < Bits.width(); ++X)
                Tile.setPixel(X, Y, (Row[X / 8] >> (7 - X % 8)) & 1 ? Background : Foreground);
        }
        return QBrush(Tile);
    }
    default:
        return Qt::NoBrush;
    }
}

void TPainterDeviceContext::PreparePainter()
{
    // Only changes reach the painter: a PDF engine writes every state change it is given.
    const TState& S = *FState;
    // While no clip is set an empty rectangle is compared, so that a leftover Clip does not look
    // like a change.
    const TRect Clip = S.Clipped ? S.Clip : TRect{};
    if (!FPainterClipKnown || S.Clipped != FPainterClipped || Clip != FPainterClip) {
        if (S.Clipped)
            FPainter->setClipRect(ToQRect(S.Clip));
        else
            FPainter->setClipping(false);
        // These copies must match the painter, which is why code that changes its clip for a
        // moment does so between save and restore.
        FPainterClipKnown = true;
        FPainterClipped = S.Clipped;
        FPainterClip = Clip;
    }
    QPainter::CompositionMode Mode = QPainter::CompositionMode_SourceOver;
    // The two inverting operations are used only on pixel-exact devices; elsewhere the pen is
    // drawn in its own colour over what is there.
    if (FPixelExact && S.Rop2 == R2_NOT)
        Mode = QPainter::RasterOp_NotDestination;
    else if (FPixelExact && S.Rop2 == R2_XORPEN)
        Mode = QPainter::RasterOp_SourceXorDestination;
    if (FPainter->compositionMode() != Mode)
        FPainter->setCompositionMode(Mode);
}

bool TPainterDeviceContext::FillPath(const QPainterPath& Path, const TGdiObject* Brush)
{
    if (Brush->Brush.lbStyle == BS_NULL)
        return false;
    FPainter->fillPath(Path, DeviceBrush(Brush));
    return true;
}

void TPainterDeviceContext::StrokePath(const QPainterPath& Path, const TDevicePen& Pen)
{
    if (Pen.Null)
        return;
    QPen Q;
    if (Pen.OnePixel) {
        // Raster devices use Qt's cosmetic pen, exactly one pixel on the grid; vector
        // devices get a pen one device pixel wide.
        Q = QPen(Pen.Color, FPixelExact ? 0.0 : 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // Qt counts dash lengths in pen widths. The pen is one pixel wide here, so the pixel
        // values of DashPattern fit as they are.
        const QList<qreal> Dashes = DashPattern(Pen.Style);
        if (!Dashes.isEmpty()) {
            // In opaque mode the gaps show the background colour: a solid line in that colour goes
            // down first and the dashes over it.
            if (FState->BkMode == OPAQUE) {
                QPen Gap = Q;
                Gap.setColor(ToQColor(FState->BkColor));
                FPainter->strokePath(Path, Gap);
            }
            Q.setDashPattern(Dashes);
        }
    } else {
        // Wider pens are solid whatever their style, with round ends and corners.
        Q = QPen(Pen.Color, Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
    FPainter->strokePath(Path, Q);
}

// --- shapes -------------------------------------------------------------------------------

// The pixel span of each row of a filled ellipse in a box, symmetric about both axes
// of the box. A pixel is inside when its centre lies in the ellipse through the centres
// of the outermost pixels, widened by half a pixel so that those pixels belong to it.
class TEllipseRows {
public:
    explicit TEllipseRows(const TRect& Box)
        : FBox(Box),
          FCX((double(Box.Left) + Box.Right - 1) / 2),
          FCY((double(Box.Top) + Box.Bottom - 1) / 2),
          FRX(double(Box.Width()) / 2),
          FRY(double(Box.Height()) / 2)
    {
    }

    /// First and last pixel of row Y; First > Last outside the box.
    std::pair<std::int64_t, std::int64_t> Span(int Y) const
    {
        // {1, 0} is an empty span, so a caller can ask for the rows just above and below the box
        // like any other.
        if (Y < FBox.Top || Y >= FBox.Bottom)
            return {1, 0};
        // V is the row's distance from the centre in radii. In a 4 x 4 box at 0 the centre is 1.5
        // and the radius 2: row 0 has V = -0.75 and Half = 1.32, which gives pixels 1 to 2, and
        // row 1 has Half = 1.94, which gives 0 to 3.
        const double V = (Y - FCY) / FRY;
        const double Half = FRX * std::sqrt(std::max(0.0, 1 - V * V));
        // The pixels X with |X - CX| <= Half; the two ends mirror each other exactly.
        const auto First = std::int64_t(std::ceil(FCX - Half - 1e-9));
        // Last is First mirrored about the centre and not a second rounding, so both sides stay
        // equal.
        return {First, std::llround(2 * FCX) - First};
    }

private:
    TRect FBox;
    double FCX;
    double FCY;
    double FRX;
    double FRY;
};

void TPainterDeviceContext::FillEllipse(const TRect& Box, const TDevicePen& Pen)
{
    const TEllipseRows Rows(Box);
    const QBrush Brush = DeviceBrush(FState->Brush.get());
    const bool Filled = FState->Brush->Brush.lbStyle != BS_NULL;
    auto Fill = [&](std::int64_t First, std::int64_t Last, int Y, const QBrush& With) {
        // Spans far beyond the device are cut to what QRect can hold.
        First = std::max<std::int64_t>(First, -DeviceLimit);
        Last = std::min<std::int64_t>(Last, DeviceLimit);
        if (First <= Last)
            FPainter->fillRect(QRect(int(First), Y, int(Last - First + 1), 1), With);
    };
    // Only the rows that can show are computed.
    const TRect Visible = Intersect(Box, FState->Clipped ? FState->Clip : TRect{0, 0, FCaps.HorzRes, FCaps.VertRes});
    const QBrush PenBrush(Pen.Color);
    for (int Y = Visible.Top; Y < Visible.Bottom; ++Y) {
        const auto [First, Last] = Rows.Span(Y);
        if (Last < First)
            continue;
        if (Pen.Null) {
            if (Filled)
                Fill(First, Last, Y, Brush);
            continue;
        }
        // The outline is every pixel of the shape that has a neighbour outside it.
        const auto Above = Rows.Span(Y - 1);
        const auto Below = Rows.Span(Y + 1);
        // A pixel is interior when its neighbours left, right, above and below are all in the
        // shape. In a 4 x 4 box row 1 spans 0 to 3 and row 0 spans 1 to 2, so the interior runs
        // from max(1, 1, 0) = 1 to min(2, 2, 3) = 2, and pixels 0 and 3 go to the pen.
        const std::int64_t InnerFirst = std::max({First + 1, Above.first, Below.first});
        const std::int64_t InnerLast = std::min({Last - 1, Above.second, Below.second});
        // The row is all outline. The first and last rows of the box end here, because the {1, 0}
        // of the row outside forces InnerFirst to at least 1 and InnerLast to at most 0.
        if (InnerFirst > InnerLast) {
            Fill(First, Last, Y, PenBrush);
            continue;
        }
        if (Filled)
            Fill(InnerFirst, InnerLast, Y, Brush);
        // The three pieces of a row do not overlap, so under an inverting operation no pixel is
        // flipped twice.
        Fill(First, InnerFirst - 1, Y, PenBrush);
        Fill(InnerLast + 1, Last, Y, PenBrush);
    }
}

bool TPainterDeviceContext::DrawShape(TShape Shape, TRect Box, TSize Corner, TPoint Start, TPoint End)
{
    // Box, Start and End are device pixels already, and Corner holds device lengths. With no
    // painter or an empty box there is nothing to draw, and the call still succeeds.
    Box = Normalized(Box);
    if (!FPainter)
        return true;
    if (Box.IsEmpty())
        return true;
    PreparePainter();
    const TDevicePen Pen = DevicePen();
    // Filling by rows keeps an ellipse symmetric to the pixel. It knows only a solid one-pixel
    // outline or none, so dashed and wider pens take the path below.
    if (Shape == TShape::Ellipse && FPixelExact
        && (Pen.Null || (Pen.OnePixel && (Pen.Style == PS_SOLID || Pen.Style == PS_INSIDEFRAME)))) {
        FillEllipse(Pen.Null ? TRect{Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1} : Box, Pen);
        return true;
    }

    // The outline runs through the centres of the outermost pixels of the box, so a
    // one-pixel pen stays inside the box and a wider pen is centred on that line.
    // PS_INSIDEFRAME pulls the line in until the pen fits the box. Without a pen the
    // filled shape is one pixel smaller on the right and at the bottom.
    QRectF Outline;
    if (Pen.Null) {
        // A 10 x 10 box at 0 gives a shape from 0 to 9, which covers pixels 0 to 8.
        Outline = QRectF(Box.Left, Box.Top, Box.Width() - 1, Box.Height() - 1);
    } else {
        // For a pen of width 5 in a 10 x 10 box the inset is 2 and the line runs from 2.5 to 7.5,
        // so half the pen on either side reaches exactly 0 and 10.
        const double Inset = Pen.Style == PS_INSIDEFRAME ? (Pen.Width - 1) / 2.0 : 0.0;
        Outline = QRectF(Box.Left + 0.5 + Inset, Box.Top + 0.5 + Inset,
                         std::max(0.0, Box.Width() - 1 - 2 * Inset), std::max(0.0, Box.Height() - 1 - 2 * Inset));
    }

    QPainterPath Path;
    switch (Shape) {
    case TShape::Rectangle:
        Path.addRect(Outline);
        break;
    case TShape::RoundRect:
        // Corner is the full size of the corner ellipse, while Qt wants its radii.
        Path.addRoundedRect(Outline, std::abs(Corner.cx) / 2.0, std::abs(Corner.cy) / 2.0);
        break;
    case TShape::Ellipse:
        Path.addEllipse(Outline);
        break;
    case TShape::Arc:
    case TShape::Chord:
    case TShape::Pie: {
        // Angles of the radials through the two points, measured on the ellipse as Qt's
        // arcs are, counterclockwise on the screen.
        const QPointF Centre = Outline.center();
        // At least half a pixel, since a box one pixel wide or high gives an outline of size 0 and
        // Angle divides by these.
        const double RX = std::max(Outline.width() / 2, 0.5);
        const double RY = std::max(Outline.height() / 2, 0.5);
        auto Angle = [&](TPoint P) {
            const QPointF Q = PixelCentre(P) - Centre;
            // Y is negated because it grows downwards on the screen, and dividing by the radii
            // turns the direction into the angle that arcTo counts in. A point straight above the
            // centre gives 90.
            return std::atan2(-Q.y() / RY, Q.x() / RX) * 180 / std::numbers::pi;
        };
        const double From = Angle(Start);
        double Sweep = Angle(End) - From;
        // The arc runs counterclockwise from Start, so the sweep must be positive: from 90 to 0 is
        // -90 and becomes 270. Equal angles give 360, the full ellipse.
        while (Sweep <= 0)
            Sweep += 360;
        if (Shape == TShape::Pie) {
            // Starting at the centre makes arcTo add the first radial, and closing the path adds
            // the second.
            Path.moveTo(Centre);
            Path.arcTo(Outline, From, Sweep);
            Path.closeSubpath();
        } else {
            Path.arcMoveTo(Outline, From);
            Path.arcTo(Outline, From, Sweep);
            if (Shape == TShape::Chord)
                Path.closeSubpath();
        }
        break;
    }
    }
    // An arc is an open line and is not filled. The others are filled first, so that the outline
    // lies on top of the fill's edge.
    if (Shape != TShape::Arc)
        FillPath(Path, FState->Brush.get());
    StrokePath(Path, Pen);
    return true;
}

bool TPainterDeviceContext::Rectangle(int Left, int Top, int Right, int Bottom)
{
    Log("Rectangle", Left, Top, Right, Bottom);
    return DrawShape(TShape::Rectangle, ToDevice(TRect{Left, Top, Right, Bottom}), {}, {}, {});
}

bool TPainterDeviceContext::RoundRect(int Left, int Top, int Right, int Bottom, int CornerWidth,
                                      int CornerHeight)
{
    Log("RoundRect", Left, Top, Right, Bottom, CornerWidth, CornerHeight);
    // Corner sizes are lengths, so they are scaled without the origins.
    const TSize Corner{int(std::lround(CornerWidth * ScaleX())), int(std::lround(CornerHeight * ScaleY()))};
    return DrawShape(TShape::RoundRect, ToDevice(TRect{Left, Top, Right, Bottom}), Corner, {}, {});
}

bool TPainterDeviceContext::Ellipse(int Left, int Top, int Right, int Bottom)
{
    Log("Ellipse", Left, Top, Right, Bottom);
    return DrawShape(TShape::Ellipse, ToDevice(TRect{Left, Top, Right, Bottom}), {}, {}, {});
}

bool TPainterDeviceContext::Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                                int XEnd, int YEnd)
{
    Log("Arc", Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
    // The two points need not lie on the ellipse; only their direction from its centre counts.
    return DrawShape(TShape::Arc, ToDevice(TRect{Left, Top, Right, Bottom}), {},
                     ToDevice(XStart, YStart), ToDevice(XEnd, YEnd));
}

bool TPainterDeviceContext::Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                                  int XEnd, int YEnd)
{
    Log("Chord", Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
    return DrawShape(TShape::Chord, ToDevice(TRect{Left, Top, Right, Bottom}), {},
                     ToDevice(XStart, YStart), ToDevice(XEnd, YEnd));
}

bool TPainterDeviceContext::Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                                int XEnd, int YEnd)
{
    Log("Pie", Left, Top, Right, Bottom, XStart, YStart, XEnd, YEnd);
    return DrawShape(TShape::Pie, ToDevice(TRect{Left, Top, Right, Bottom}), {},
                     ToDevice(XStart, YStart), ToDevice(XEnd, YEnd));
}

bool TPainterDeviceContext::FillRect(const TRect& Rect, HBRUSH Brush)
{
    // The brush comes by handle and the selected one stays as it is. An unknown handle or one of
    // another kind fails before anything is logged.
    auto Found = FindGdiObject(Brush);
    if (!Found || Found->Kind != OBJ_BRUSH)
        return false;
    Log("FillRect", Rect, *Found);
    const TRect Device = ToDevice(Rect);
    if (!FPainter || Device.IsEmpty())
        return true;
    PreparePainter();
    if (Found->Brush.lbStyle != BS_NULL)
        FPainter->fillRect(ToQRect(Device), DeviceBrush(Found.get()));
    return true;
}

// --- lines --------------------------------------------------------------------------------

void TPainterDeviceContext::DrawPixelLine(const TPoint* Points, int Count, const TDevicePen& Pen)
{
    // Bresenham's line from each point to the next. Each segment leaves out its end
    // point, where the next one starts, so the last point of all stays undrawn as in GDI.
    // A dash pattern runs on across the corners.
    constexpr int MaxRun = 1 << 16;
    const QList<qreal> Dashes = DashPattern(Pen.Style);
    int Dash = 0;
    int DashLeft = Dashes.isEmpty() ? 0 : int(Dashes[0]);
    // Pixels are gathered first and drawn in two calls, one for the gaps and one for the line,
    // instead of one call per pixel.
    QPolygon On;
    QPolygon Off;
    for (int I = 0; I + 1 < Count; ++I) {
        int X = Points[I].X;
        int Y = Points[I].Y;
        const int X1 = Points[I + 1].X;
        const int Y1 = Points[I + 1].Y;
        const int DX = std::abs(X1 - X);
        const int DY = -std::abs(Y1 - Y);
        // Such a segment is drawn solid and the dash count does not move on over it. The limit
        // also bounds how many points one segment can add to the lists.
        if (DX > MaxRun || -DY > MaxRun) {
            // Far outside any page: no pixel rule to keep, let Qt clip the line.
            QPainterPath Path;
            Path.moveTo(X, Y);
            Path.lineTo(X1, Y1);
            FPainter->strokePath(Path, QPen(Pen.Color, 0));
            continue;
        }
        const int SX = X < X1 ? 1 : -1;
        const int SY = Y < Y1 ? 1 : -1;
        // Error weighs the two directions, and a step may go in x, in y or in both. From (0, 0) to
        // (4, 2) DX is 4, DY is -2 and Error starts at 2, which gives the pixels (0, 0), (1, 1),
        // (2, 1) and (3, 2).
        int Error = DX + DY;
        while (X != X1 || Y != Y1) {
            (Dash % 2 == 0 ? On : Off) << QPoint(X, Y);
            // Even entries of the pattern are drawn and odd ones are gaps. The modulo starts it
            // over: after the 18 pixels and 6 gaps of PS_DASH comes a dash again.
            if (!Dashes.isEmpty() && --DashLeft == 0) {
                Dash = (Dash + 1) % int(Dashes.size());
                DashLeft = int(Dashes[Dash]);
            }
            const int Twice = 2 * Error;
            if (Twice >= DY) {
                Error += DY;
                X += SX;
            }
            if (Twice <= DX) {
                Error += DX;
                Y += SY;
            }
        }
    }
    // Gap pixels are painted only in opaque mode. The drawn ones come last, so where a line
    // crosses itself the pen is on top.
    if (!Off.isEmpty() && FState->BkMode == OPAQUE) {
        FPainter->setPen(QPen(ToQColor(FState->BkColor), 0));
        FPainter->drawPoints(Off);
    }
    FPainter->setPen(QPen(Pen.Color, 0));
    FPainter->drawPoints(On);
}

bool TPainterDeviceContext::LineTo(int X, int Y)
{
    Log("LineTo", X, Y);
    const TPoint From = ToDevice(FState->Position.X, FState->Position.Y);
    const TPoint To = ToDevice(X, Y);
    // The position moves before the early returns, so it is right also without a painter, with a
    // null pen or when both ends fall on one pixel. From has to be read before this.
    FState->Position = {X, Y};
    if (!FPainter || From == To)
        return true;
    PreparePainter();
    const TDevicePen Pen = DevicePen();
    if (Pen.Null)
        return true;
    if (FPixelExact && Pen.OnePixel) {
        const TPoint Ends[] = {From, To};
        DrawPixelLine(Ends, 2, Pen);
        return true;
    }
    QPainterPath Path;
    Path.moveTo(PixelCentre(From));
    Path.lineTo(PixelCentre(To));
    StrokePath(Path, Pen);
    return true;
}

bool TPainterDeviceContext::Polyline(const TPoint* Points, int Count)
{
    // Fewer than two points make no line, and the call fails unlogged. The current position is
    // neither used nor moved.
    if (!Points || Count < 2)
        return false;
    Log("Polyline", TPointsArg{Points, Count});
    if (!FPainter)
        return true;
    PreparePainter();
    const TDevicePen Pen = DevicePen();
    if (Pen.Null)
        return true;
    // LPtoDP works in place, so the points are mapped in a copy and the caller's stay as they are.
    std::vector<TPoint> Device(Points, Points + Count);
    LPtoDP(Device.data(), Count);
    if (FPixelExact && Pen.OnePixel) {
        DrawPixelLine(Device.data(), Count, Pen);
        return true;
    }
    QPainterPath Path;
    Path.moveTo(PixelCentre(Device[0]));
    for (int I = 1; I < Count; ++I)
        Path.lineTo(PixelCentre(Device[I]));
    StrokePath(Path, Pen);
    return true;
}

bool TPainterDeviceContext::Polygon(const TPoint* Points, int Count)
{
    if (!Points || Count < 2)
        return false;
    Log("Polygon", TPointsArg{Points, Count});
    if (!FPainter)
        return true;
    PreparePainter();
    const TDevicePen Pen = DevicePen();
    QPolygonF Corners;
    for (int I = 0; I < Count; ++I) {
        // With a pen the corners lie at pixel centres, where the outline runs. Without one they
        // lie on the pixel grid, so corners at 0 and 10 fill pixels 0 to 9.
        const TPoint P = ToDevice(Points[I].X, Points[I].Y);
        Corners << (Pen.Null ? QPointF(P.X, P.Y) : PixelCentre(P));
    }
    QPainterPath Path;
    // Areas that the outline encloses an even number of times stay empty, as in GDI's default fill
    // mode.
    Path.setFillRule(Qt::OddEvenFill);
    Path.addPolygon(Corners);
    Path.closeSubpath();
    FillPath(Path, FState->Brush.get());
    StrokePath(Path, Pen);
    return true;
}

// --- text ---------------------------------------------------------------------------------

bool TPainterDeviceContext::TextOut(int X, int Y, const QString& Text)
{
    Log("TextOut", X, Y, Text);
    return DrawText(X, Y, 0, nullptr, Text);
}

bool TPainterDeviceContext::ExtTextOut(int X, int Y, unsigned Options, const TRect* Rect,
                                       const QString& Text)
{
    Log("ExtTextOut", X, Y, Options, Rect, Text);
    return DrawText(X, Y, Options, Rect, Text);
}

bool TPainterDeviceContext::DrawText(int X, int Y, unsigned Options, const TRect* Rect,
                                     const QString& Text)
{
    // Shaping, collecting missing characters and moving the current position happen without a
    // painter too, so a recording device behaves like a drawing one.
    const TRealFont& F = Font();
    const unsigned Align = FState->TextAlign;
    const bool UpdateCP = Align & TA_UPDATECP;
    // With TA_UPDATECP the text is placed at the current position, and X and Y are ignored.
    const TPoint Reference = UpdateCP ? ToDevice(FState->Position.X, FState->Position.Y) : ToDevice(X, Y);
    const TRealFont::TShaped Shaped = F.Shape(Text);
    TRealFont::AddOnce(FMissingCharacters, Shaped.Missing);
    const int Width = Shaped.Width;
    const double Angle = FState->Font->Font.lfEscapement / 10.0;

    // Left and Baseline lead from the reference point to the start of the baseline. The masked
    // flags are compared as whole values, because TA_CENTER contains the TA_RIGHT bit and
    // TA_BASELINE the TA_BOTTOM bit.
    int Left = 0;
    switch (Align & TA_HORZ_MASK) {
    case TA_RIGHT: Left = -Width; break;
    case TA_CENTER: Left = -(Width / 2); break;
    default: break;
    }
    int Baseline = 0;
    switch (Align & TA_VERT_MASK) {
    case TA_BASELINE: break;
    case TA_BOTTOM: Baseline = -F.Descent; break;
    // By default the reference point is at the top of the cell, one ascent above the baseline.
    default: Baseline = F.Ascent; break;
    }

    if (FPainter) {
        PreparePainter();
        const bool HasRect = Rect != nullptr;
        const TRect DeviceRect = HasRect ? Normalized(ToDevice(*Rect)) : TRect{};
        // Done for empty text and in either background mode, so ETO_OPAQUE with an empty text
        // simply fills the rectangle.
        if (HasRect && (Options & ETO_OPAQUE) && !DeviceRect.IsEmpty())
            FPainter->fillRect(ToQRect(DeviceRect), ToQColor(FState->BkColor));
        if (!Text.isEmpty()) {
            // The painter's state is touched only for rotated or clipped text.
            const bool Rotated = Angle != 0;
            const bool Clipped = HasRect && (Options & ETO_CLIPPED);
            // PreparePainter counts on finding the clip it last set, so the changes below must be
            // undone by the matching restore.
            if (Rotated || Clipped)
                FPainter->save();
            // Intersecting keeps the context's own clip in force; when there is none, the
            // rectangle alone limits the text.
            if (Clipped)
                FPainter->setClipRect(ToQRect(DeviceRect), FState->Clipped ? Qt::IntersectClip : Qt::ReplaceClip);
            int X0 = Left;
            int Y0 = Baseline;
            // The escapement counts counterclockwise and QPainter::rotate clockwise, hence the
            // minus. The offsets stay relative to the moved origin, so the text turns about the
            // reference point.
            if (Rotated) {
                FPainter->translate(Reference.X, Reference.Y);
                FPainter->rotate(-Angle);
            } else {
                X0 += Reference.X;
                Y0 += Reference.Y;
            }
            const QColor TextColor = ToQColor(FState->TextColor);
            // Covers the whole cell, from ascent to descent, over the text's width, whatever the
            // glyphs themselves fill.
            if (FState->BkMode == OPAQUE)
                FPainter->fillRect(QRect(X0, Y0 - F.Ascent, Width, F.Height), ToQColor(FState->BkColor));
            FPainter->setPen(TextColor);
            // Straight into the image where the glyphs allow it, with the same pixels.
            const bool Direct = FImage && !Rotated && FPainter->compositionMode() == QPainter::CompositionMode_SourceOver;
            QRect TextClip;
            if (Direct) {
                // Direct drawing goes past the painter and its clip, so the clip in force is
                // worked out again here.
                const TRect Region = Clipped ? (FState->Clipped ? Intersect(FState->Clip, DeviceRect) : DeviceRect)
                                             : FState->Clip;
                TextClip = Clipped || FState->Clipped ? ToQRect(Region) : FImage->rect();
            }
            // A run that Draw declines by answering false goes through the painter instead.
            for (const QGlyphRun& Run : Shaped.Runs)
                if (!Direct || !F.GlyphMasks().Draw(*FImage, TextClip, QPoint(X0, Y0), Run, TextColor.rgb()))
                    FPainter->drawGlyphRun(QPointF(X0, Y0), Run);
            if (Shaped.FromLayout)
                ShapedTextDrawn(Shaped.Runs, Text);
            // Qt misplaces the decorations of glyph runs under a translation, so the
            // lines are drawn here, from the font's own positions.
            const int Thickness = std::max(1, int(std::lround(F.Metrics.lineWidth())));
            // The underline position counts down from the baseline and the strike-out position up
            // from it, hence the different signs.
            if (F.Font.underline())
                FPainter->fillRect(QRect(X0, Y0 + int(std::lround(F.Metrics.underlinePos())), Width, Thickness), TextColor);
            if (F.Font.strikeOut())
                FPainter->fillRect(QRect(X0, Y0 - int(std::lround(F.Metrics.strikeOutPos())), Width, Thickness), TextColor);
            if (Rotated || Clipped)
                FPainter->restore();
        }
    }

    // Left-aligned text moves the position to its end, right-aligned text back to its start, and
    // centred text not at all.
    if (UpdateCP) {
        int Advance = 0;
        switch (Align & TA_HORZ_MASK) {
        case TA_RIGHT: Advance = -Width; break;
        case TA_CENTER: break;
        default: Advance = Width; break;
        }
        const double Radians = Angle * std::numbers::pi / 180;
        // The advance follows the baseline: at 90 degrees the cosine is 0 and the sine 1, so only
        // Y changes, and it falls because Y grows downwards.
        FState->Position.X += LengthXToLogical(Advance * std::cos(Radians));
        FState->Position.Y -= LengthYToLogical(Advance * std::sin(Radians));
    }
    return true;
}

bool TPainterDeviceContext::GetTextExtentPoint32(const QString& Text, TSize& Size) const
{
    const TRealFont& F = Font();
    // The height is that of the font and does not depend on the text, so an empty text is 0 wide
    // but still one line high.
    Size = {LengthXToLogical(F.Shape(Text).Width), LengthYToLogical(F.Height)};
    return true;
}

void TPainterDeviceContext::ShapedTextDrawn(const QList<QGlyphRun>&, const QString&)
{
}

QString TPainterDeviceContext::TakeMissingCharacters()
{
    // Answers what was gathered since the last call and starts afresh, so nothing is reported
    // twice from one drawing.
    return std::exchange(FMissingCharacters, QString());
}

bool TPainterDeviceContext::GetTextMetrics(TEXTMETRICW& Metrics) const
{
    const TRealFont& F = Font();
    const LOGFONTW& Log = FState->Font->Font;
    Metrics = {};
    Metrics.tmHeight = LengthYToLogical(F.Height);
    Metrics.tmAscent = LengthYToLogical(F.Ascent);
    // Taken as the difference, so that height = ascent + descent still holds after rounding to
    // logical units.
    Metrics.tmDescent = Metrics.tmHeight - Metrics.tmAscent;
    Metrics.tmInternalLeading = LengthYToLogical(F.InternalLeading);
    Metrics.tmExternalLeading = LengthYToLogical(F.ExternalLeading);
    Metrics.tmAveCharWidth = LengthXToLogical(F.AveCharWidth);
    Metrics.tmMaxCharWidth = LengthXToLogical(F.MaxCharWidth);
    // FW_DONTCARE is reported as the normal weight that Font() gives it.
    Metrics.tmWeight = Log.lfWeight == FW_DONTCARE ? FW_NORMAL : Log.lfWeight;
    Metrics.tmDigitizedAspectX = FCaps.LogPixelsX;
    Metrics.tmDigitizedAspectY = FCaps.LogPixelsY;
    Metrics.tmItalic = Log.lfItalic;
    Metrics.tmUnderlined = Log.lfUnderline;
    Metrics.tmStruckOut = Log.lfStrikeOut;
    Metrics.tmPitchAndFamily = Log.lfPitchAndFamily;
    Metrics.tmCharSet = Log.lfCharSet;
    return true;
}

// --- bitmaps ------------------------------------------------------------------------------

int TPainterDeviceContext::StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight,
                                         int XSrc, int YSrc, int SrcWidth, int SrcHeight,
                                         const QImage& Source, std::uint32_t Rop)
{
    // Only plain copying is supported. The answer is the number of source rows used, so 0 means
    // that the call was refused.
    if (Rop != SRCCOPY || Source.isNull() || SrcWidth == 0 || SrcHeight == 0 || DestWidth == 0
        || DestHeight == 0)
        return 0;
    // A negative source or destination size mirrors along that axis.
    const QRect SourceRect = QRect(XSrc, YSrc, SrcWidth, SrcHeight).normalized();
    // The part must lie wholly inside the image; QImage::copy would fill whatever sticks out with
    // blank pixels.
    if (!Source.rect().contains(SourceRect))
        return 0;
    Log("StretchDIBits", XDest, YDest, DestWidth, DestHeight, XSrc, YSrc, SrcWidth, SrcHeight,
        Source.width(), Source.height());
    if (!FPainter)
        return SourceRect.height();
    const TRect Dest = ToDevice(TRect{XDest, YDest, XDest + DestWidth, YDest + DestHeight});
    // Two reversals cancel out: a reversed destination together with a negative source width shows
    // the picture the right way round. A negative destination size or a mirrored mapping shows up
    // as swapped edges of Dest.
    const bool MirrorX = (Dest.Right < Dest.Left) != (SrcWidth < 0);
    const bool MirrorY = (Dest.Bottom < Dest.Top) != (SrcHeight < 0);
    QImage Part = Source.copy(SourceRect);
    if (MirrorX || MirrorY)
        Part = Part.mirrored(MirrorX, MirrorY);
    PreparePainter();
    FPainter->drawImage(ToQRect(Normalized(Dest)), Part);
    return SourceRect.height();
}

// --- drawing without a GDI equivalent -----------------------------------------------------

void TPainterDeviceContext::PaintWith(const std::function<void(QPainter& Painter)>& Paint)
{
    Log("PaintWith");
    if (!FPainter)
        return;
    PreparePainter();
    const TState& S = *FState;
    FPainter->save();
    // Gives the painter the mapping of XToDevice without its rounding, so the callback draws in
    // logical units. Transforms reach a point in the reverse order of the calls: the window origin
    // is taken off, the result scaled, then the viewport origin added.
    FPainter->translate(S.ViewportOrg.X, S.ViewportOrg.Y);
    FPainter->scale(double(S.ViewportExt.cx) / S.WindowExt.cx, double(S.ViewportExt.cy) / S.WindowExt.cy);
    FPainter->translate(-S.WindowOrg.X, -S.WindowOrg.Y);
    // The callback may change pen, transform or clip, which the restore undoes, but it must keep
    // its own save and restore calls in balance.
    Paint(*FPainter);
    FPainter->restore();
}

// --- document and pages -------------------------------------------------------------------

bool TPainterDeviceContext::StartDoc(const QString& Title)
{
    // Logged before the device is asked, so a refused call is in the log too. The other document
    // and page calls work the same way.
    Log("StartDoc", Title);
    return DoStartDoc(Title);
}

bool TPainterDeviceContext::StartPage()
{
    Log("StartPage");
    return DoStartPage();
}

bool TPainterDeviceContext::EndPage()
{
    Log("EndPage");
    return DoEndPage();
}

bool TPainterDeviceContext::EndDoc()
{
    Log("EndDoc");
    return DoEndDoc();
}

bool TPainterDeviceContext::AbortDoc()
{
    Log("AbortDoc");
    return DoAbortDoc();
}

// Without an override a context has no documents or pages, and these answers refuse them.
bool TPainterDeviceContext::DoStartDoc(const QString&) { return false; }
bool TPainterDeviceContext::DoStartPage() { return false; }
bool TPainterDeviceContext::DoEndPage() { return false; }
bool TPainterDeviceContext::DoEndDoc() { return false; }
bool TPainterDeviceContext::DoAbortDoc() { return false; }

} // namespace kiv
