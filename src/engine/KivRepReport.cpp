// The report component of unit KivRep: its pages and its stored values.
#include "engine/KivRep.h"

#include "platform/classes/EnumInfo.h"
#include "platform/classes/Filer.h"
#include "platform/classes/PropertyTable.h"
#include "platform/forms/Screen.h"
#include "util/KivUtil.h"

#include <algorithm>

namespace kiv {

KIV_DEFINE_ENUM_INFO(TKivVersion, vZEL1_0)

KIV_PROPERTIES(TKivReport, P)
{
    P.Boolean("Minimized", &TKivReport::Minimized, &TKivReport::SetMinimized);
    P.Boolean("Prompt", &TKivReport::Prompt, &TKivReport::SetPrompt);
    P.Boolean("AutoRun", &TKivReport::AutoRun, &TKivReport::SetAutoRun);
    P.Event("OnPromptPrint", &TKivReport::OnPromptPrint, &TKivReport::SetOnPromptPrint);
    P.Event("OnBeforePrint", &TKivReport::OnBeforePrint, &TKivReport::SetOnBeforePrint);
    P.Event("OnAfterPrint", &TKivReport::OnAfterPrint, &TKivReport::SetOnAfterPrint);
    P.Boolean("SuppressStatus", &TKivReport::SuppressStatus, &TKivReport::SetSuppressStatus);
}

TKivReport::TKivReport(TComponent* AOwner) : TScrollBox(AOwner), FPixelsPerInch(Screen().PixelsPerInch())
{
    SetBounds(Left(), Top(), 400, 200);
    TScrollBox::SetVisible(false);
}

TKivReport::~TKivReport() = default;

void TKivReport::SetVisible(bool)
{
    TScrollBox::SetVisible(false);
}

void TKivReport::DefineProperties(TFiler& Filer)
{
    TScrollBox::DefineProperties(Filer);
    const auto DefineInteger = [&Filer](const char* Name, int& Field) {
        Filer.DefineProperty(
            QString::fromLatin1(Name), [&Field](TReader& Reader) { Field = Reader.ReadInteger(); },
            [&Field](TWriter& Writer) { Writer.WriteInteger(Field); }, true);
    };
    DefineInteger("PixelsPerInch", FPixelsPerInch);
    DefineInteger("STop", FSTop);
    DefineInteger("SLeft", FSLeft);
    DefineInteger("SWidth", FSWidth);
    DefineInteger("SHeight", FSHeight);
    DefineInteger("MTop", FMTop);
    DefineInteger("MLeft", FMLeft);
    // Identifiers are compared without case; an unknown one leaves the value as it is.
    const auto DefineIdent = [&Filer](const char* Name, const TEnumInfo& Info, auto& Field,
                                      const auto& IdentOf) {
        using TValue = std::remove_reference_t<decltype(Field)>;
        Filer.DefineProperty(
            QString::fromLatin1(Name),
            [&Field, &Info](TReader& Reader) {
                const QString Ident = Reader.ReadIdent();
                for (int Ordinal = 0; Ordinal < Info.Count(); ++Ordinal)
                    if (Ident.compare(Info.Name(Ordinal), Qt::CaseInsensitive) == 0)
                        Field = TValue(Ordinal);
            },
            [&Field, IdentOf](TWriter& Writer) { Writer.WriteIdent(IdentOf(Field)); }, true);
    };
    const TEnumInfo& AlignInfo = KivEnumInfo(TAlign{});
    DefineIdent("SAlign", AlignInfo, FSAlign, [&AlignInfo](TAlign Value) { return AlignInfo.Name(int(Value)); });
    // The one version is written as the stored definitions have always spelled it.
    DefineIdent("Version", KivEnumInfo(TKivVersion{}), FVersion,
                [](TKivVersion) { return QStringLiteral("vZel1_0"); });
}

void TKivReport::Loaded()
{
    TScrollBox::Loaded();
    if (!ComponentState().Contains(csDesigning))
        KivKeepFontPixels(*this, FPixelsPerInch);
}

void TKivReport::InsertPage(TKivPage* APage)
{
    if (std::find(FPages.begin(), FPages.end(), APage) == FPages.end())
        FPages.push_back(APage);
    APage->FReport = this;
    FPage = APage;
}

void TKivReport::RemovePage(TKivPage* APage)
{
    std::erase(FPages, APage);
    if (FPage == APage)
        FPage = nullptr;
}

TKivGrouppage* TKivReport::ToolAddPage()
{
    auto* NewPage = new TKivGrouppage(Owner());
    try {
        NewPage->SetParent(this);
        KivAutoSetComponentName(NewPage, QStringLiteral("ReportPage"), false);
        NewPage->SetText(QStringLiteral(" "));
        NewPage->SetOrder(int(FPages.size()));
    } catch (...) {
        delete NewPage;
        throw;
    }
    return NewPage;
}

bool TKivReport::OkDelete() const
{
    // A report has no allow-delete switch of its own.
    return KivOkDelete(*this, false);
}

void TKivReport::Notification(TComponent* AComponent, TOperation Operation)
{
    TScrollBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    std::erase_if(FPages, [AComponent](TKivPage* Page) { return static_cast<TComponent*>(Page) == AComponent; });
    if (static_cast<TComponent*>(FPage) == AComponent)
        FPage = nullptr;
}

} // namespace kiv
