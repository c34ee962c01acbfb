/*
 * Keeps fonts, pens, brushes and monochrome bitmaps in one process-wide table and gives callers
 * plain numbers as handles. The create functions check their arguments, fill a new object and add
 * it to the table; they answer 0 when they refuse. Lookups hand out shared references, so an
 * object outlives the deletion of its handle for as long as someone holds it. Stock objects sit in
 * a fixed array beside the made ones and cannot be deleted. A mutex guards the made objects and
 * the handle counter.
 */
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/GdiObjectTable.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace kiv {

namespace {

// The array is indexed by the stock constants; an index that the constructor does not fill stays
// null.
constexpr int StockCount = DEFAULT_GUI_FONT + 1;
// Stock objects take the handles 1 .. StockCount; made objects count on from here.
constexpr HGDIOBJ FirstMadeHandle = 0x100;

std::shared_ptr<TGdiObject> MakeStockBrush(unsigned Style, COLORREF Color)
{
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_BRUSH;
    Object->Brush = {Style, Color, 0};
    return Object;
}

std::shared_ptr<TGdiObject> MakeStockPen(unsigned Style, COLORREF Color)
{
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_PEN;
    Object->Pen = {Style, {0, 0}, Color};
    return Object;
}

std::shared_ptr<TGdiObject> MakeStockFont(int Height, int Weight, const char* Face)
{
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_FONT;
    Object->Font.lfHeight = Height;
    Object->Font.lfWeight = Weight;
    SetFaceName(Object->Font, QString::fromLatin1(Face));
    return Object;
}

class TGdiObjectTable {
public:
    TGdiObjectTable()
    {
        // The fonts are the Liberation faces so that stock text measures the same on
        // every installation.
        FStock[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
        FStock[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
        FStock[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
        FStock[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
        FStock[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
        FStock[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        FStock[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
        FStock[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
        FStock[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        FStock[OEM_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, "Liberation Mono");
        FStock[ANSI_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, "Liberation Mono");
        FStock[ANSI_VAR_FONT] = MakeStockFont(12, FW_NORMAL, "Liberation Sans");
        FStock[SYSTEM_FONT] = MakeStockFont(16, FW_BOLD, "Liberation Sans");
        FStock[DEVICE_DEFAULT_FONT] = MakeStockFont(16, FW_BOLD, "Liberation Sans");
        FStock[SYSTEM_FIXED_FONT] = MakeStockFont(16, FW_NORMAL, "Liberation Mono");
        FStock[DEFAULT_GUI_FONT] = MakeStockFont(-11, FW_NORMAL, "Liberation Sans");
        // Marked here in one pass, before the table is reachable by anyone; the lookups only hand
        // the objects out as const.
        for (auto& Object : FStock)
            if (Object)
                Object->Stock = true;
    }

    // Pages may be played on several threads at once (PDF parts), each realising its
    // own objects; the objects themselves are immutable.
    HGDIOBJ Add(std::shared_ptr<TGdiObject> Object)
    {
        // The lock covers the counter and the map together, so two threads cannot get the same
        // handle. The counter only moves up, so a new object does not take over the number of one
        // just deleted.
        const std::lock_guard Lock(FMutex);
        HGDIOBJ Handle = FNext++;
        FObjects.emplace(Handle, std::move(Object));
        return Handle;
    }

    std::shared_ptr<const TGdiObject> Find(HGDIOBJ Handle) const
    {
        // No lock is needed here, because the stock array is not written after construction.
        // Handle 1 is index 0. Handle 0 falls through to the map, which does not hold it, and
        // gives null.
        if (Handle >= 1 && Handle <= HGDIOBJ(StockCount))
            return FStock[Handle - 1];
        const std::lock_guard Lock(FMutex);
        auto It = FObjects.find(Handle);
        // The reference is copied while the lock is held, so a Remove on another thread cannot
        // destroy the object in between.
        return It == FObjects.end() ? nullptr : It->second;
    }

    HGDIOBJ Stock(int Index) const
    {
        if (Index < 0 || Index >= StockCount || !FStock[Index])
            return 0;
        // Shifted by one so that 0 stays free to mean "no object", even for stock index 0.
        return HGDIOBJ(Index + 1);
    }

    bool Remove(HGDIOBJ Handle)
    {
        const std::lock_guard Lock(FMutex);
        // Stock handles are not in this map, so removing one answers false and changes nothing.
        // For a made object only the table's own reference goes.
        return FObjects.erase(Handle) > 0;
    }

private:
    std::array<std::shared_ptr<TGdiObject>, StockCount> FStock;
    std::unordered_map<HGDIOBJ, std::shared_ptr<const TGdiObject>> FObjects;
    HGDIOBJ FNext = FirstMadeHandle;
    mutable std::mutex FMutex;
};

TGdiObjectTable& Table()
{
    // Built on the first call, which C++ makes safe across threads, so code running during static
    // initialisation can already ask for objects.
    static TGdiObjectTable Instance;
    return Instance;
}

} // namespace

std::shared_ptr<const TGdiObject> FindGdiObject(HGDIOBJ Handle)
{
    return Table().Find(Handle);
}

QString FaceName(const LOGFONTW& Font)
{
    int Length = 0;
    // The bound lets a name that fills all 32 units without a terminator be read without running
    // past the array.
    while (Length < 32 && Font.lfFaceName[Length] != 0)
        ++Length;
    return QString(reinterpret_cast<const QChar*>(Font.lfFaceName), Length);
}

void SetFaceName(LOGFONTW& Font, const QString& Name)
{
    const int Length = std::min<int>(Name.size(), 31);
    // Clearing the whole array first removes the tail of a longer earlier name and leaves the
    // terminator in place: a name of 40 units keeps its first 31.
    std::fill(std::begin(Font.lfFaceName), std::end(Font.lfFaceName), u'\0');
    for (int I = 0; I < Length; ++I)
        Font.lfFaceName[I] = Name[I].unicode();
}

HFONT CreateFontIndirect(const LOGFONTW& Font)
{
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_FONT;
    Object->Font = Font;
    // The caller's record may lack a terminator, so the last unit is forced to zero in the copy.
    Object->Font.lfFaceName[31] = 0;
    return Table().Add(std::move(Object));
}

HPEN CreatePenIndirect(const LOGPEN& Pen)
{
    // Only the bits under the mask decide whether the style is valid; other bits are ignored here
    // and dropped from the stored pen below.
    if ((Pen.lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return 0;
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_PEN;
    Object->Pen = Pen;
    Object->Pen.lopnStyle &= PS_STYLE_MASK;
    Object->Pen.lopnWidth.Y = 0;
    return Table().Add(std::move(Object));
}

HPEN CreatePen(unsigned Style, int Width, COLORREF Color)
{
    return CreatePenIndirect({Style, {Width, 0}, Color});
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush)
{
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_BRUSH;
    Object->Brush = Brush;
    switch (Brush.lbStyle) {
    case BS_SOLID:
    case BS_NULL:
        break;
    case BS_HATCHED:
        if (Brush.lbHatch > HS_DIAGCROSS)
            return 0;
        break;
    case BS_PATTERN: {
        auto Bitmap = FindGdiObject(HGDIOBJ(Brush.lbHatch));
        // The handle travels in the wider hatch field, so a value beyond 32 bits is refused even
        // if its cast happens to match a bitmap.
        if (Brush.lbHatch > 0xFFFFFFFFu || !Bitmap || Bitmap->Kind != OBJ_BITMAP)
            return 0;
        // QImage shares its pixels by reference count, so the brush keeps its pattern after the
        // bitmap's handle is deleted.
        Object->Bits = Bitmap->Bits;
        break;
    }
    default:
        return 0;
    }
    return Table().Add(std::move(Object));
}

HBRUSH CreateSolidBrush(COLORREF Color)
{
    return CreateBrushIndirect({BS_SOLID, Color, 0});
}

HBRUSH CreateHatchBrush(int Hatch, COLORREF Color)
{
    // Tested while still signed, before the cast turns it into a huge unsigned number.
    if (Hatch < 0)
        return 0;
    return CreateBrushIndirect({BS_HATCHED, Color, std::uint64_t(Hatch)});
}

HBRUSH CreatePatternBrush(HBITMAP Bitmap)
{
    return CreateBrushIndirect({BS_PATTERN, 0, Bitmap});
}

HBITMAP CreateBitmap(int Width, int Height, unsigned Planes, unsigned BitsPerPixel,
                     const void* Bits)
{
    constexpr int MaxSide = 4096;
    if (Planes != 1 || BitsPerPixel != 1 || !Bits || Width < 1 || Height < 1
        || Width > MaxSide || Height > MaxSide)
        return 0;
    auto Object = std::make_shared<TGdiObject>();
    Object->Kind = OBJ_BITMAP;
    Object->Bits = QImage(Width, Height, QImage::Format_Mono);
    // Source rows are padded to 16 bits, while QImage pads its own to 32, so rows are copied one
    // by one. A width of 17 steps 4 bytes through the source and copies 3. Bits must hold Height
    // rows of RowBytes each.
    const int RowBytes = (Width + 15) / 16 * 2;
    const auto* Source = static_cast<const std::uint8_t*>(Bits);
    const int CopyBytes = (Width + 7) / 8;
    for (int Y = 0; Y < Height; ++Y)
        std::copy_n(Source + Y * RowBytes, CopyBytes, Object->Bits.scanLine(Y));
    return Table().Add(std::move(Object));
}

HGDIOBJ GetStockObject(int Index)
{
    return Table().Stock(Index);
}

bool DeleteObject(HGDIOBJ Object)
{
    return Table().Remove(Object);
}

unsigned GetObjectType(HGDIOBJ Object)
{
    auto Found = FindGdiObject(Object);
    return Found ? Found->Kind : 0;
}

namespace {

// The member pointer picks the record that belongs to Kind. On a missing object or another kind,
// Out is left as it was.
template <typename T>
bool CopyRecord(HGDIOBJ Object, unsigned Kind, T TGdiObject::*Record, T& Out)
{
    auto Found = FindGdiObject(Object);
    if (!Found || Found->Kind != Kind)
        return false;
    Out = (*Found).*Record;
    return true;
}

} // namespace

bool GetObject(HGDIOBJ Object, LOGFONTW& Font)
{
    return CopyRecord(Object, OBJ_FONT, &TGdiObject::Font, Font);
}

// Gives the pen as stored, with the style masked and the width's Y at 0, which may differ from the
// record it was made from.
bool GetObject(HGDIOBJ Object, LOGPEN& Pen)
{
    return CopyRecord(Object, OBJ_PEN, &TGdiObject::Pen, Pen);
}

// For a pattern brush the hatch field still holds the bitmap's handle, which may have been deleted
// since.
bool GetObject(HGDIOBJ Object, LOGBRUSH& Brush)
{
    return CopyRecord(Object, OBJ_BRUSH, &TGdiObject::Brush, Brush);
}

} // namespace kiv
