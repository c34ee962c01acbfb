#pragma once

#include <QString>
#include <QtGlobal>

namespace kiv {

// The settings vocabulary of printers, in the codes that page files store. A field of
// TDeviceMode counts only when its flag is set in Fields.

/// Field flags of TDeviceMode::Fields.
constexpr quint32 DM_ORIENTATION = 0x00001;
constexpr quint32 DM_PAPERSIZE = 0x00002;
constexpr quint32 DM_PAPERLENGTH = 0x00004;
constexpr quint32 DM_PAPERWIDTH = 0x00008;
constexpr quint32 DM_SCALE = 0x00010;
constexpr quint32 DM_COPIES = 0x00100;
constexpr quint32 DM_DEFAULTSOURCE = 0x00200;
constexpr quint32 DM_PRINTQUALITY = 0x00400;
constexpr quint32 DM_COLOR = 0x00800;
constexpr quint32 DM_DUPLEX = 0x01000;
constexpr quint32 DM_YRESOLUTION = 0x02000;
constexpr quint32 DM_TTOPTION = 0x04000;
constexpr quint32 DM_COLLATE = 0x08000;
constexpr quint32 DM_FORMNAME = 0x10000;

constexpr qint16 DMORIENT_PORTRAIT = 1;
constexpr qint16 DMORIENT_LANDSCAPE = 2;

/// Paper numbers (the common ones; any number of the Windows list may occur).
constexpr qint16 DMPAPER_LETTER = 1;
constexpr qint16 DMPAPER_LETTERSMALL = 2;
constexpr qint16 DMPAPER_TABLOID = 3;
constexpr qint16 DMPAPER_LEDGER = 4;
constexpr qint16 DMPAPER_LEGAL = 5;
constexpr qint16 DMPAPER_STATEMENT = 6;
constexpr qint16 DMPAPER_EXECUTIVE = 7;
constexpr qint16 DMPAPER_A3 = 8;
constexpr qint16 DMPAPER_A4 = 9;
constexpr qint16 DMPAPER_A4SMALL = 10;
constexpr qint16 DMPAPER_A5 = 11;
constexpr qint16 DMPAPER_B4 = 12;
constexpr qint16 DMPAPER_B5 = 13;
constexpr qint16 DMPAPER_FOLIO = 14;
constexpr qint16 DMPAPER_QUARTO = 15;
constexpr qint16 DMPAPER_ENV_10 = 20;
constexpr qint16 DMPAPER_ENV_DL = 27;
constexpr qint16 DMPAPER_ENV_C5 = 28;
constexpr qint16 DMPAPER_ENV_MONARCH = 37;
constexpr qint16 DMPAPER_A6 = 70;
/// A paper of the size given by the paper length and width fields.
constexpr qint16 DMPAPER_USER = 256;

/// Paper sources (bin numbers).
constexpr qint16 DMBIN_UPPER = 1;
constexpr qint16 DMBIN_ONLYONE = 1;
constexpr qint16 DMBIN_LOWER = 2;
constexpr qint16 DMBIN_MIDDLE = 3;
constexpr qint16 DMBIN_MANUAL = 4;
constexpr qint16 DMBIN_ENVELOPE = 5;
constexpr qint16 DMBIN_ENVMANUAL = 6;
constexpr qint16 DMBIN_AUTO = 7;
constexpr qint16 DMBIN_TRACTOR = 8;
constexpr qint16 DMBIN_SMALLFMT = 9;
constexpr qint16 DMBIN_LARGEFMT = 10;
constexpr qint16 DMBIN_LARGECAPACITY = 11;
constexpr qint16 DMBIN_CASSETTE = 14;
constexpr qint16 DMBIN_FORMSOURCE = 15;
/// First number of the bins a driver defines itself.
constexpr qint16 DMBIN_USER = 256;

/// Print qualities; a positive value is dots per inch.
constexpr qint16 DMRES_DRAFT = -1;
constexpr qint16 DMRES_LOW = -2;
constexpr qint16 DMRES_MEDIUM = -3;
constexpr qint16 DMRES_HIGH = -4;

constexpr qint16 DMCOLOR_MONOCHROME = 1;
constexpr qint16 DMCOLOR_COLOR = 2;

constexpr qint16 DMDUP_SIMPLEX = 1;
constexpr qint16 DMDUP_VERTICAL = 2;   ///< long edge
constexpr qint16 DMDUP_HORIZONTAL = 3; ///< short edge

constexpr qint16 DMTT_BITMAP = 1;
constexpr qint16 DMTT_DOWNLOAD = 2;
constexpr qint16 DMTT_SUBDEV = 3;
constexpr qint16 DMTT_DOWNLOAD_OUTLINE = 4;

constexpr qint16 DMCOLLATE_FALSE = 0;
constexpr qint16 DMCOLLATE_TRUE = 1;

/// Longest form name a device mode holds, in characters.
constexpr int DeviceModeFormNameLength = 31;

/// The settings of one printer queue, standing for a Windows device mode.
struct TDeviceMode {
    quint32 Fields = 0; ///< DM_* flags of the fields that hold a value
    qint16 Orientation = 0;
    qint16 PaperSize = 0;
    qint16 PaperLength = 0; ///< tenths of a millimetre
    qint16 PaperWidth = 0;  ///< tenths of a millimetre
    qint16 Scale = 0;       ///< percent
    qint16 Copies = 0;
    qint16 DefaultSource = 0;
    qint16 PrintQuality = 0;
    qint16 Color = 0;
    qint16 Duplex = 0;
    qint16 YResolution = 0;
    qint16 TTOption = 0;
    qint16 Collate = 0;
    QString FormName; ///< at most DeviceModeFormNameLength characters

    bool Has(quint32 Flag) const { return (Fields & Flag) != 0; }
    /// The numeric field of a single DM_* flag; nullptr for DM_FORMNAME or no flag.
    qint16* Field(quint32 Flag);
    const qint16* Field(quint32 Flag) const;
    /// Stores a numeric field and sets its flag.
    void Set(quint32 Flag, qint16 Value);
    /// Stores the form name (cut to its longest length) and sets its flag.
    void SetFormName(const QString& Name);
    /// Takes over every field that Changes holds, keeping the others.
    void Merge(const TDeviceMode& Changes);

    friend bool operator==(const TDeviceMode&, const TDeviceMode&) = default;
};

} // namespace kiv
