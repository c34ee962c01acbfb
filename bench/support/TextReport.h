#pragma once

// The text-heavy page files the playback benchmarks draw.

#include "kiv/output/ZelFile.h"

#include <map>
#include <memory>

namespace kiv::bench {

/// The page file Record(File, Pages) records, made once per page count and kept for the
/// process.
template <typename TRecord>
TZelZelFile& CachedPageFile(int Pages, const TRecord& Record)
{
    static std::map<int, std::unique_ptr<TZelZelFile>> Files;
    std::unique_ptr<TZelZelFile>& File = Files[Pages];
    if (!File) {
        File = std::make_unique<TZelZelFile>();
        Record(*File, Pages);
    }
    return *File;
}

/// Records letter pages at 96 pixels per inch: 60 lines of text in two alternating
/// fonts, a rule under the heading and a box around the body. Every line carries its
/// page number, so no two pages hold the same texts.
inline void RecordTextPages(TZelZelFile& File, int Pages)
{
    constexpr int LinesPerPage = 60;
    const auto Font = [](const QString& Face, quint16 Size, quint16 Weight) {
        TZelLogFont F;
        F.Size = Size;
        F.Weight = Weight;
        F.SetFaceName(Face);
        return F;
    };
    const TZelLogFont Body = Font(QStringLiteral("Liberation Sans"), 9, 400);
    const TZelLogFont Heading = Font(QStringLiteral("Liberation Serif"), 10, 700);
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    for (int Page = 1; Page <= Pages; ++Page) {
        if (Page > 1)
            File.NewPage();
        File.SetPen(TZelLogPen{0, 0, 1, 4});
        File.MoveTo(48, 60);
        File.LineTo(768, 60);
        File.Rectangle(48, 70, 768, 70 + LinesPerPage * 15 + 10);
        for (int Line = 0; Line < LinesPerPage; ++Line) {
            File.SetLogFont(Line % 2 ? Body : Heading);
            File.Textout(60, 75 + Line * 15,
                         QStringLiteral("Order %1-%2  Customer Main Street %3  Total 1,234.56").arg(Page).arg(Line).arg(Line * 7));
        }
    }
    File.EndDoc();
}

/// The pages of RecordTextPages, recorded once per page count.
inline TZelZelFile& TextReport(int Pages)
{
    return CachedPageFile(Pages, RecordTextPages);
}

} // namespace kiv::bench
