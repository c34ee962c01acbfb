/*
 * Opens a named file and hands it to LoadFromStream, and bounds page numbers: of 5 pages, page 9
 * becomes 5, or 4 while recording.
 */
#include "kiv/output/ZelConsumer.h"

#include "kiv/platform/classes/Streams.h"

#include <algorithm>

namespace kiv {

void TZelConsumer::LoadFromFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

int TZelConsumer::ClampPage(const TZelZelFile& ZelFile, int Page)
{
    const int Count = ZelFile.PageCount();
    if (!ZelFile.Running())
        Page = std::min(Page, Count);
    else if (Page >= Count)
        Page = Count - 1;
    return std::max(Page, 1);
}

} // namespace kiv
