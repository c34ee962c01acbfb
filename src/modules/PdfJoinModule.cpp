// The module kivreport-pdfjoin.so: joins PDF documents through libqpdf.

#include "PdfToUnicode.h"
#include "kiv/platform/graphics/PdfJoinApi.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>

#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A part that cannot be read; its message is the user's.
struct TPartError {
    QString Message;
};

// The end of qpdf's output: the joined document goes straight to the writer.
class TWritePipeline final : public Pipeline {
public:
    explicit TWritePipeline(const kiv::TPdfJoinWrite& Write) : Pipeline("joined PDF", nullptr), FWrite(Write) {}
    void write(unsigned char const* Data, size_t Length) override { FWrite(Data, Length); }
    void finish() override {}

private:
    const kiv::TPdfJoinWrite& FWrite;
};

// A part as qpdf reads it: ours, written just now, so damage is an error, not
// something to repair quietly.
std::unique_ptr<QPDF> OpenPart(const QString& FileName)
{
    auto Part = std::make_unique<QPDF>();
    Part->setSuppressWarnings(true);
    Part->setAttemptRecovery(false);
    try {
        Part->processFile(QFile::encodeName(FileName).constData());
    } catch (const std::exception& Error) {
        throw TPartError{QStringLiteral("The PDF part \"%1\" cannot be read: %2")
                             .arg(FileName, QString::fromLocal8Bit(Error.what()))};
    }
    return Part;
}

// QPdfWriter names a font subset "Q" + five letters that encode the object number of
// its descriptor within its document, so parts written alike name different subsets
// alike. A copied font is named after its descriptor's number in the joined document,
// which no other descriptor there has.
constexpr int TagLetters = 5;

std::string RenamedSubset(const std::string& Name, int Number)
{
    if (Name.size() < 3 + TagLetters || Name[0] != '/' || Name[1] != 'Q' || Name[2 + TagLetters] != '+')
        return Name;
    std::string Renamed = Name;
    for (int I = 0; I < TagLetters; ++I, Number /= 26)
        Renamed[std::size_t(2 + I)] = char('A' + Number % 26);
    return Renamed;
}

void RenameSubset(QPDFObjectHandle Font, std::set<QPDFObjGen>& Renamed)
{
    QPDFObjectHandle Descriptor = Font.getKey("/FontDescriptor");
    if (!Descriptor.isDictionary() || !Renamed.insert(Descriptor.getObjGen()).second)
        return;
    const int Number = Descriptor.getObjectID();
    for (QPDFObjectHandle Named : {Font, Descriptor}) {
        const char* Key = Named.isSameObjectAs(Descriptor) ? "/FontName" : "/BaseFont";
        if (QPDFObjectHandle Name = Named.getKey(Key); Name.isName())
            Named.replaceKey(Key, QPDFObjectHandle::newName(RenamedSubset(Name.getName(), Number)));
    }
}

// The fonts of the pages from FirstPage on, and the composite fonts built on them.
void RenameSubsets(QPDF& Joined, std::size_t FirstPage)
{
    std::set<QPDFObjGen> Renamed;
    const std::vector<QPDFPageObjectHelper> Pages = QPDFPageDocumentHelper(Joined).getAllPages();
    for (std::size_t Page = FirstPage; Page < Pages.size(); ++Page) {
        QPDFObjectHandle Fonts = QPDFPageObjectHelper(Pages[Page]).getAttribute("/Resources", false).getKey("/Font");
        if (!Fonts.isDictionary())
            continue;
        for (const std::string& Key : Fonts.getKeys()) {
            QPDFObjectHandle Font = Fonts.getKey(Key);
            if (!Font.isDictionary())
                continue;
            QPDFObjectHandle Descendants = Font.getKey("/DescendantFonts");
            if (Descendants.isArray() && Descendants.getArrayNItems() == 1) {
                QPDFObjectHandle Descendant = Descendants.getArrayItem(0);
                RenameSubset(Descendant, Renamed);
                if (QPDFObjectHandle Base = Descendant.getKey("/BaseFont"); Base.isName())
                    Font.replaceKey("/BaseFont", Base);
            } else {
                RenameSubset(Font, Renamed);
            }
        }
    }
}

QString Join(const QStringList& Parts, const std::vector<kiv::TPdfUnicodeGaps>& Gaps, const kiv::TPdfJoinWrite& Write)
{
    const auto Complete = [&](QPDF& Part, qsizetype Index) {
        if (std::size_t(Index) < Gaps.size())
            kiv::CompletePdfToUnicode(Part, Gaps[std::size_t(Index)]);
    };
    // Each later part is copied into the first and closed: its stream data comes along
    // (compressed, as small as the part's file), its object tables go.
    std::unique_ptr<QPDF> First;
    try {
        First = OpenPart(Parts.front());
        Complete(*First, 0);
        QPDFPageDocumentHelper Pages(*First);
        const std::size_t FirstCopied = Pages.getAllPages().size();
        for (qsizetype Part = 1; Part < Parts.size(); ++Part) {
            std::unique_ptr<QPDF> Document = OpenPart(Parts[Part]);
            Complete(*Document, Part);
            Document->setImmediateCopyFrom(true);
            for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(*Document).getAllPages())
                Pages.addPage(Page, false);
        }
        RenameSubsets(*First, FirstCopied);
    } catch (const TPartError& Error) {
        return Error.Message;
    } catch (const std::exception& Error) {
        return QStringLiteral("The pages of the PDF parts cannot be joined: %1")
            .arg(QString::fromLocal8Bit(Error.what()));
    }
    TWritePipeline Output(Write);
    QPDFWriter Writer(*First);
    Writer.setOutputPipeline(&Output);
    Writer.setDecodeLevel(qpdf_dl_none);
    Writer.setCompressStreams(false);
    Writer.write();
    return {};
}

constexpr kiv::TPdfJoinApi Api{&Join};

} // namespace

KIV_MODULE_ENTRY
{
    return &Api;
}
