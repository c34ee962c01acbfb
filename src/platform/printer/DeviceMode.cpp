/*
 * Pairs each numeric DM_* flag with its field in a single switch, which reading, storing and
 * merging all go through. Set and SetFormName raise the flag together with the value, and Merge
 * relies on them to keep Fields in step.
 */
#include "kiv/platform/printer/DeviceMode.h"

#include "kiv/platform/rtl/Conversions.h"

namespace kiv {

namespace {

// Mode is deduced as const or not, so one switch serves both overloads of Field.
template <typename Mode>
auto FieldOf(Mode& M, quint32 Flag) -> decltype(&M.Orientation)
{
    switch (Flag) {
    case DM_ORIENTATION: return &M.Orientation;
    case DM_PAPERSIZE: return &M.PaperSize;
    case DM_PAPERLENGTH: return &M.PaperLength;
    case DM_PAPERWIDTH: return &M.PaperWidth;
    case DM_SCALE: return &M.Scale;
    case DM_COPIES: return &M.Copies;
    case DM_DEFAULTSOURCE: return &M.DefaultSource;
    case DM_PRINTQUALITY: return &M.PrintQuality;
    case DM_COLOR: return &M.Color;
    case DM_DUPLEX: return &M.Duplex;
    case DM_YRESOLUTION: return &M.YResolution;
    case DM_TTOPTION: return &M.TTOption;
    case DM_COLLATE: return &M.Collate;
    default: return nullptr;
    }
}

} // namespace

qint16* TDeviceMode::Field(quint32 Flag)
{
    return FieldOf(*this, Flag);
}

const qint16* TDeviceMode::Field(quint32 Flag) const
{
    return FieldOf(*this, Flag);
}

void TDeviceMode::Set(quint32 Flag, qint16 Value)
{
    if (qint16* Target = Field(Flag)) {
        *Target = Value;
        Fields |= Flag;
    }
}

void TDeviceMode::SetFormName(const QString& Name)
{
    FormName = CutText(Name, DeviceModeFormNameLength);
    Fields |= DM_FORMNAME;
}

void TDeviceMode::Merge(const TDeviceMode& Changes)
{
    // Walks the bits from 0x1 to 0x10000. A set bit that has no field, such as 0x20, gets nullptr
    // from Field and is not taken over.
    for (quint32 Flag = 1; Flag <= DM_FORMNAME; Flag <<= 1) {
        if (!Changes.Has(Flag))
            continue;
        if (Flag == DM_FORMNAME)
            SetFormName(Changes.FormName);
        else if (const qint16* Value = Changes.Field(Flag))
            Set(Flag, *Value);
    }
}

} // namespace kiv
