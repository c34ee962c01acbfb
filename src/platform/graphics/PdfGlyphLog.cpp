#include "kiv/platform/graphics/PdfGlyphLog.h"

#include <QGlyphRun>
#include <QPointF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kiv {

namespace {

// The glyphs that characters of the BMP map to in Font: those the PDF writer can name.
// Like the writer, U+0000 and the surrogates (no characters) are left out.
QSet<quint32> BmpGlyphs(const QRawFont& Font)
{
    static const QList<QChar> Bmp = [] {
        QList<QChar> Characters;
        for (char32_t U = 1; U < 0x10000; ++U)
            if (!QChar::isSurrogate(U))
                Characters << QChar(char16_t(U));
        return Characters;
    }();
    QList<quint32> Glyphs(Bmp.size());
    int Count = int(Glyphs.size());
    if (!Font.glyphIndexesForChars(Bmp.constData(), int(Bmp.size()), Glyphs.data(), &Count))
        return {};
    return QSet<quint32>(Glyphs.begin(), Glyphs.begin() + Count);
}

quint16 BigEndian16(const QByteArray& Bytes, qsizetype At)
{
    return quint16((quint8(Bytes[At]) << 8) | quint8(Bytes[At + 1]));
}

// FreeType's test for a character of a PostScript name.
bool IsPostScriptNameCharacter(unsigned C)
{
    return C > 32 && C < 127 && std::string_view("[](){}<>/%").find(char(C)) == std::string_view::npos;
}

} // namespace

QByteArray FontPostScriptName(const QByteArray& NameTable)
{
    constexpr qsizetype HeaderSize = 6;
    constexpr qsizetype RecordSize = 12;
    constexpr quint16 PostScriptNameId = 6;
    if (NameTable.size() < HeaderSize)
        return {};
    const quint16 Count = BigEndian16(NameTable, 2);
    const qsizetype Strings = BigEndian16(NameTable, 4);
    if (HeaderSize + RecordSize * Count > NameTable.size())
        return {};
    // As FreeType picks them: the US English entry of each platform, else its first.
    qsizetype Windows = -1;
    qsizetype Macintosh = -1;
    for (qsizetype Record = HeaderSize; Record < HeaderSize + RecordSize * Count; Record += RecordSize) {
        const quint16 Platform = BigEndian16(NameTable, Record);
        const quint16 Encoding = BigEndian16(NameTable, Record + 2);
        const quint16 Language = BigEndian16(NameTable, Record + 4);
        if (BigEndian16(NameTable, Record + 6) != PostScriptNameId || BigEndian16(NameTable, Record + 8) == 0)
            continue;
        if (Platform == 3 && (Encoding == 1 || Encoding == 0) && (Language == 0x409 || Windows < 0))
            Windows = Record;
        if (Platform == 1 && Encoding == 0 && (Language == 0 || Macintosh < 0))
            Macintosh = Record;
    }
    // The name in the entry at Record, in characters of CharacterSize bytes (big-endian).
    const auto NameAt = [&](qsizetype Record, qsizetype CharacterSize) -> QByteArray {
        if (Record < 0)
            return {};
        const qsizetype Length = BigEndian16(NameTable, Record + 8);
        const qsizetype Start = Strings + BigEndian16(NameTable, Record + 10);
        if (Length % CharacterSize != 0 || Start + Length > NameTable.size())
            return {};
        QByteArray Name;
        for (qsizetype At = Start; At < Start + Length; At += CharacterSize) {
            const unsigned C = CharacterSize == 2 ? BigEndian16(NameTable, At) : quint8(NameTable[At]);
            if (!IsPostScriptNameCharacter(C))
                return {};
            Name += char(C);
        }
        return Name;
    };
    const QByteArray Name = NameAt(Windows, 2);
    return Name.isEmpty() ? NameAt(Macintosh, 1) : Name;
}

TPdfGlyphLog::TFace* TPdfGlyphLog::FaceOf(const QRawFont& Font)
{
    auto It = FFaceOfFont.constFind(Font);
    if (It == FFaceOfFont.constEnd()) {
        // The writer embeds a font file once for all its sizes; its PostScript name is
        // what the document names it by.
        const QByteArray Name = Font.isValid() ? FontPostScriptName(Font.fontTable("name")) : QByteArray();
        qsizetype Index = -1;
        if (!Name.isEmpty()) {
            const auto Same = std::find_if(FFaces.begin(), FFaces.end(),
                                           [&](const TFace& Face) { return Face.PostScriptName == Name; });
            Index = Same - FFaces.begin(); // the size, for a face added now
            if (Same == FFaces.end())
                FFaces.push_back({Font, Name, {}, {}, {}});
        }
        It = FFaceOfFont.insert(Font, Index);
    }
    return *It < 0 ? nullptr : &FFaces[std::size_t(*It)];
}

void TPdfGlyphLog::Add(const QList<QGlyphRun>& Runs, const QString& Text)
{
    for (const QGlyphRun& Run : Runs) {
        TFace* Face = FaceOf(Run.rawFont());
        if (!Face)
            continue;
        for (const quint32 Glyph : Run.glyphIndexes()) {
            const qsizetype Before = Face->Seen.size();
            Face->Seen.insert(Glyph);
            if (Face->Seen.size() != Before)
                Face->Order.push_back(Glyph);
        }
    }
    // A character outside the BMP is drawn by the glyph the font of its run maps it to.
    for (qsizetype I = 0; I + 1 < Text.size(); ++I) {
        if (!Text[I].isHighSurrogate() || !Text[I + 1].isLowSurrogate())
            continue;
        const char32_t Character = QChar::surrogateToUcs4(Text[I], Text[I + 1]);
        for (const QGlyphRun& Run : Runs) {
            quint32 Glyphs[2] = {};
            int Count = 2; // room for the pair, of which Qt makes one glyph
            TFace* Face = FaceOf(Run.rawFont());
            if (Face && Run.rawFont().glyphIndexesForChars(Text.constData() + I, 2, Glyphs, &Count) && Count == 1
                && Glyphs[0] != 0 && Run.glyphIndexes().contains(Glyphs[0])) {
                Face->Characters.insert(Glyphs[0], Character);
                break;
            }
        }
        ++I;
    }
}

TPdfUnicodeGaps TPdfGlyphLog::Gaps() const
{
    TPdfUnicodeGaps Gaps;
    for (const TFace& Face : FFaces) {
        if (Face.Characters.isEmpty())
            continue;
        const QSet<quint32> Named = BmpGlyphs(Face.Font);
        std::vector<quint32> Unmapped;
        for (const quint32 Glyph : Face.Order)
            if (Glyph != 0 && !Named.contains(Glyph))
                Unmapped.push_back(Glyph);
        // Advances in font units, as the writer's widths are made of.
        QRawFont Design = Face.Font;
        Design.setPixelSize(Design.unitsPerEm());
        std::vector<QPointF> Advances(Unmapped.size());
        if (!Design.advancesForGlyphIndexes(Unmapped.data(), Advances.data(), int(Unmapped.size()),
                                            QRawFont::UseDesignMetrics))
            continue;
        TPdfUnicodeGaps::TFont Font{Face.PostScriptName, {}};
        for (std::size_t I = 0; I < Unmapped.size(); ++I)
            Font.Unmapped.push_back({int(std::lround(Advances[I].x() * 1000 / Design.unitsPerEm())),
                                     Face.Characters.value(Unmapped[I], 0)});
        Gaps.Fonts.push_back(std::move(Font));
    }
    return Gaps;
}

} // namespace kiv
