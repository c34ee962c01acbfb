#pragma once

#include "kiv/output/ZelFile.h"

namespace kiv {

/// Base of the objects a page file sends its pages to: they hold no pages, save
/// nothing and send nothing on; what they do with a page is theirs.
class TZelConsumer : public TZelFile {
public:
    void LoadZelFile(TZelFile&) override {}
    void LoadPages(TZelFile&, int, int) override {}
    /// Opens the file, which raises EFOpenError when it cannot be read, and loads
    /// nothing from it.
    void LoadFromFile(const QString& FileName) override;
    void LoadFromStream(TStream&) override {}
    void Send(TZelFile&) override {}
    void SendPage(TZelFile&, int) override {}
    void SendPages(TZelFile&, int, int) override {}
    void SaveToFile(const QString&) override {}
    void SaveToStream(TStream&) override {}

protected:
    /// Page as a single page of ZelFile: at most its page count (one less while it
    /// records, its last page being incomplete), at least 1.
    static int ClampPage(const TZelZelFile& ZelFile, int Page);
};

} // namespace kiv
