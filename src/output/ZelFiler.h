#pragma once

#include "kiv/output/ZelFile.h"

#include <memory>

namespace kiv {

class TStream;

/// Holds the page file being shown or printed: loads it from a file or stream, and
/// forwards saves and sends to it.
class TZelFiler {
public:
    TZelFiler();
    ~TZelFiler();
    TZelFiler(const TZelFiler&) = delete;
    TZelFiler& operator=(const TZelFiler&) = delete;

    /// The held page file; null when there is none.
    TZelFile* ZelFile() const { return FZelFile.get(); }
    /// Holds Value, freeing the file held before. Null lets go of the held file
    /// without freeing it: whoever took it owns it then.
    void SetZelFile(TZelFile* Value);

    /// Opens FileName and loads it as LoadFromStream does.
    void LoadFromFile(const QString& FileName);
    /// Loads a page file from position 0 of the stream: what is not one raises EReadError
    /// "ERROR: not an ZEL file" and the held file stays; a page file that fails to
    /// load leaves no file held and its error propagates.
    void LoadFromStream(TStream& Stream);
    void SaveToFile(const QString& FileName);
    void SaveToStream(TStream& Stream);
    void Send(TZelFile& Target);
    void SendPage(TZelFile& Target, int Page);
    void SendPages(TZelFile& Target, int StartPage, int EndPage);

private:
    std::unique_ptr<TZelFile> FZelFile;
};

} // namespace kiv
