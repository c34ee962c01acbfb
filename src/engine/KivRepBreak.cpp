// Page breaking of unit KivRep: where each band goes, the end and start of pages, the
// page footer, overlays and border, and the bands repeated at the top of a new page.
#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelOut.h"

#include "kiv/printing/PSetup.h"

#include <algorithm>

namespace kiv {

namespace {

bool Contains(const std::vector<TKivBand*>& List, const TKivBand* Band)
{
    return std::find(List.begin(), List.end(), Band) != List.end();
}

bool IsOverlay(const TKivBand* Band)
{
    return Band->Kind() == bkOverlay;
}

bool IsSubBand(const TKivBand* Band)
{
    return Band->Kind() == bkSub;
}

} // namespace

int TKivPage::GetPageFootHeight() const
{
    // In the gpsPrintHead state PrintPageFoot prints nothing, so no room is held back for a
    // footer.
    return FGroupPageState.Contains(gpsPrintHead) ? 0 : FPFHeight;
}

void TKivPage::CheckHeight(int nH)
{
    if (FContinuous)
        return;
    const int Bottom = TopMarginPixels() + PageHeight();
    // Reaching the bottom counts as overflow. With Bottom 1050 and a footer of 100, a band at 900
    // may be 49 high, while 50 breaks the page. NewPage can decline, so callers can't take a fresh
    // page for granted.
    if (FYPos + nH + GetPageFootHeight() >= Bottom)
        NewPage();
}

void TKivPage::CheckBandHeight(TKivBand* Band)
{
    if (IsOverlay(Band))
        return;
    if (const int Height = Band->PHeight(); Height > 0)
        CheckHeight(Height);
}

void TKivPage::PrintBand(TKivBand* Band, bool PageFootBand)
{
    if (!Band->PrintOk())
        return;
    if (FGroupPageState.Contains(gpsPrintHead))
        FPrintedHead = true;
    if (FFirstBorder)
        PrintBorder();
    if (Band != FPageHead && FOutputType != otRichText)
        FFirstNewPage = false;
    if (!PageFootBand)
        NoteGroupPage();
    if (Band->Stretch() && !PageFootBand)
        PrintStretchBand(Band);
    else
        PrintFixedBand(Band, PageFootBand);
    RemoveUpdateBand(Band);
}

void TKivPage::PrintFixedBand(TKivBand* Band, bool PageFootBand)
{
    // The check comes before RemoveUpdateBand, because a break must still find the band's level in
    // the update list to take it back for the old page's footer. Page footer bands skip the check,
    // as they go into the room it reserves.
    if (!IsOverlay(Band) && !PageFootBand)
        CheckHeight(Band->ReserveSpace()->Reserve() + Band->Height());
    RemoveUpdateBand(Band);
    DrawBand(Band);
}

void TKivPage::DrawBand(TKivBand* Band)
{
    if (FOutputType == otRichText) {
        if (FRtfWriter)
            Band->PrintRtf(*this, *FRtfWriter);
        if (Band != FPageHead)
            FFirstNewPage = false;
    } else {
        Band->Print(*this);
    }
    // A continuous page has no bottom, and its position is not advanced here.
    if (!FContinuous)
        FYPos += Band->Height();
}

void TKivPage::PrintStretchBand(TKivBand* Band)
{
    Band->StartPrint();
    if (!IsOverlay(Band) && !FContinuous) {
        const int Bottom = TopMarginPixels() + PageHeight();
        // A band kept together is measured against a whole page, any other against what is left
        // above the footer. The one pixel less matches CheckHeight, which breaks on equality: with
        // Bottom 1050, position 800 and footer 100, Space is 149, and a height of 149 still
        // passes.
        const int Space =
            Band->KeepTogether() ? PageHeight() : Bottom - FYPos - GetPageFootHeight() - 1;
        const int Spent = Band->SpendHeight(*this, Space);
        CheckHeight(std::max(Spent, Band->ReserveSpace()->Reserve() + Band->Height()));
    }
    RemoveUpdateBand(Band);
    PrintSlices(Band, GetPageFootHeight());
}

void TKivPage::PrintSlices(TKivBand* Band, int FootHeight)
{
    const int Bottom = TopMarginPixels() + PageHeight();
    while (!Band->EndPrint()) {
        CheckHeight(0);
        if (FOutputType == otRichText) {
            if (FRtfWriter)
                Band->PrintRtf(*this, *FRtfWriter);
            Band->SetEndPrint(true);
            if (Band != FPageHead)
                FFirstNewPage = false;
            continue;
        }
        const bool AtTop = FYPos == FLastPagePos;
        const int Space = FContinuous ? -1 : Bottom - FYPos - FootHeight;
        const int Height = Band->PrintHeight(*this, Space);
        // A band that does not start at the top and gets less than its height gives up
        // the rest of the page without filling it.
        if (!AtTop && !FContinuous && Space < Band->Height())
            FGroupHeights.Skip(Height);
        NoteGroupPage();
        if (!FContinuous)
            FYPos += Height;
        // A slice at the top of a fresh page in which no control got anything drawn
        // would come out the same on every further page: the band ends here, clipped.
        if (AtTop && !FContinuous && !Band->EndPrint() && !Band->SliceProgress())
            Band->SetEndPrint(true);
    }
    Band->FinishedPrint();
}

void TKivPage::NoteGroupPage()
{
    // The page's own bands and the repeats belong to no group.
    if (FGroupPageState.Contains(gpsPrintPageHead) || FGroupPageState.Contains(gpsPrintPageFoot) ||
        FGroupPageState.Contains(gpsPrintRepeats) || FGroupPageState.Contains(gpsPrintOverLays))
        return;
    if (FGroupStartPending)
        StartGroupPages();
    FGroupLastPage = FPageNumber;
}

// PrintOk is asked on both sides of the FPgNum step: first for the page just finished, then for
// the one that follows. After an abort FPgNum still advances but FPageNumber stays.
bool TKivPage::CountFinishedPage()
{
    if (PrintOk())
        ++FPagesPrinted;
    ++FPgNum;
    const bool NextInRange = PrintOk();
    if (!FAbortPrinting)
        ++FPageNumber;
    return NextInRange && !FAbortPrinting;
}

bool TKivPage::OutputRunning() const
{
    return FOutputType == otNormal && FPrintTo && FPrintTo->Running();
}

void TKivPage::StartOutputPage()
{
    // The first page inside the range was started by the document itself.
    if (FPagesPrinted == 0 || !OutputRunning())
        return;
    FPrintTo->EndPage();
    FPrintTo->ZelPrinterSetup().ClearSettings();
    if (FOnNewPage) {
        FOnNewPage(dynamic_cast<TKivGrouppage*>(this), FPrintTo, FPageNumber);
        FPageSetup->LoadSettings();
        FPageSetup->GetZelPrinterSetup(FPrintTo->ZelPrinterSetup());
        FPrintTo->ZelPrinterSetup().SetData();
    }
    FPrintTo->StartPage();
    FPrintTo->SetLoadPercent(FPercentDone);
}

void TKivPage::NewPage()
{
    if (FYPos <= FLastPagePos || FGroupPageState.Contains(gpsPrintOverLays))
        return;
    bool DoNewPage = true;
    if (FOnBeforeNewPage) {
        const int Before = FYPos;
        FOnBeforeNewPage(this, DoNewPage);
        // A handler refuses the break only by making room.
        if (FYPos >= Before)
            DoNewPage = true;
    }
    if (!DoNewPage)
        return;
    const int BreakAt = BodyBottom();
    // A break while repeats print still gives the page its footer, overlays and
    // header, which Continued would hold back.
    const bool InRepeats = FGroupPageState.Contains(gpsPrintRepeats);
    if (InRepeats)
        SetBandsContinued(false);
    // Columns in progress go on at the top of the new page, below its header and
    // repeats, which must not close them.
    TKivBand* const Columns = std::exchange(FColumnBand, nullptr);
    // The footer shows the records printed so far.
    for (auto Level = FUpdateBandLevelList.rbegin(); Level != FUpdateBandLevelList.rend(); ++Level)
        ReverseUpdateDataLevel(*Level);
    PrintPageFoot();
    PrintOverLays(false);
    CountFinishedPage();
    Position(0, 0);
    if (FGroupStartPending)
        StartGroupPages();
    for (TKivLevel* Level : std::vector(FUpdateBandLevelList))
        UpdateDataLevel(Level);
    if (PrintOk()) {
        if (FOutputType == otNormal)
            StartOutputPage();
        PrintOverLays(true);
        PrintBorder();
    }
    UpdateStatus(ssGenerating);
    if (!FGroupPageState.Contains(gpsPrintPageHead)) {
        if (!FGroupPageState.Contains(gpsPrintHead) && FPageHead)
            WithState(gpsPrintPageHead, [this] { PrintBandList(FPageHead); });
        PrintNewPageRepeats();
    }
    FLastPagePos = FYPos;
    FGroupHeights.PageBreak(BreakAt, FLastPagePos);
    if (Columns) {
        CloseColumns();
        FColumnBand = Columns;
        FColumn = 0;
        FColumnTop = FColumnBottom = FYPos;
    }
    if (InRepeats)
        SetBandsContinued(true);
}

void TKivPage::SetBandsContinued(bool Value)
{
    for (TKivBand* Band : FBands)
        Band->SetContinued(Value);
}

void TKivPage::PrintPageFoot()
{
    if (FGroupPageState.Contains(gpsPrintHead) || FGroupPageState.Contains(gpsPrintPageFoot) || !FPageFoot)
        return;
    WithState(gpsPrintPageFoot, [this] {
        TKivLevel* const Level = FPageFoot->Updatelevel();
        for (TKivTotalvar* Total : TotalVars())
            Total->ResetMarkedLevel(Level);
        UpdateDataLevel(Level);
        int Sum = 0;
        for (TKivBand* Band : BandListOf(*FPageFoot)) {
            if (!Band)
                continue;
            Position(0, PageHeight() + Sum - FPFHeight);
            if (FOutputType == otRichText) {
                if (FRtfWriter)
                    Band->PrintRtf(*this, *FRtfWriter);
            } else {
                Band->Print(*this);
            }
            if (Band->Visible())
                Sum += Band->Height();
        }
        BringTotalsToLevel(Level);
    });
}

void TKivPage::PrintOverLays(bool First)
{
    if (FGroupPageState.Contains(gpsPrintHead))
        return;
    WithState(gpsPrintOverLays, [&] {
        for (TKivOverlayBand* Overlay : FOverLayList) {
            if (!Overlay)
                continue;
            if (Overlay->UseMargins()) {
                Position(Overlay->LeftOffset(), Overlay->TopOffset());
            } else {
                FXPos = Overlay->LeftOffset();
                FYPos = Overlay->TopOffset();
            }
            if (Overlay->First() == First)
                PrintBandList(Overlay);
            Position(0, 0);
        }
    });
}

void TKivPage::PrintBorder()
{
    // Cleared even when no border gets drawn, so PrintBand does not try again.
    FFirstBorder = false;
    if (FBorderType != btSingle || FOutputType == otRichText || !PrintOk())
        return;
    if (TZelCanvas* const Target = Canvas()) {
        const int Left = LeftMarginPixels();
        const int Top = TopMarginPixels();
        KivDrawBorder(*Target, TRect{Left, Top, Left + PageWidth() - 1, Top + PageHeight()}, btSingle, false);
    }
}

void TKivPage::BandListSaveNewPage(TKivBand* Band, bool Restore)
{
    for (TKivBand* Member : BandListOf(*Band)) {
        if (!Member)
            continue;
        if (Member != Band) {
            BandListSaveNewPage(Member, Restore);
        } else if (Restore) {
            Band->SetNewPage(Band->SaveNewPage());
        } else {
            Band->SetSaveNewPage(Band->NewPage());
            Band->SetNewPage(false);
        }
    }
}

// --- Repeats on a new page -------------------------------------------------------------

void TKivPage::PrintNewPageRepeats()
{
    if (FGroupPageState.Contains(gpsPrintRepeats))
        return;
    WithState(gpsPrintRepeats, [this] {
        // Every way out clears the marks: a band left marked would print nothing more.
        struct TClearMarks {
            TKivPage& Page;
            ~TClearMarks() { Page.SetBandsContinued(false); }
        } ClearMarks{*this};
        SetBandsContinued(true);
        const int Groups = int(FGroups.size());
        if (FGroupPageState.Contains(gpsPrintHead) && FHead)
            PrintRepeats(FHead);
        if (FAtGroupLevel >= 0 && FAtGroupLevel < Groups)
            for (int I = 0; I <= FAtGroupLevel; ++I)
                if (TKivBand* Header = FGroups[std::size_t(I)]->Header())
                    PrintRepeats(Header);
        if (FGroupPageState.Contains(gpsPrintDetail) && FDetail)
            PrintRepeats(FDetail);
        if (FAtGroupLevel >= 0 && FAtGroupLevel < Groups && FGroupPageState.Contains(gpsPrintGroupFoot))
            for (int I = FAtGroupLevel; I >= 0; --I)
                if (TKivBand* Footer = FGroups[std::size_t(I)]->Footer())
                    PrintRepeats(Footer);
        if (FGroupPageState.Contains(gpsPrintFoot) && FFoot)
            PrintRepeats(FFoot);
    });
}

void TKivPage::PrintRepeats(TKivBand* Band)
{
    if (auto* SubData = dynamic_cast<TKivSubDataBand*>(Band);
        SubData && std::find(FPrintDataList.begin(), FPrintDataList.end(), SubData) == FPrintDataList.end())
        return;
    const TKivBandList& List = BandListOf(*Band);
    const TKivBand* const Innermost = FPrintList.empty() ? nullptr : FPrintList.back();
    bool Whole = Band != Innermost;
    const auto InProgress = std::find(FPrintList.begin(), FPrintList.end(), Band);
    if (Whole && InProgress != FPrintList.end()) {
        // Not whole when a member before the band is still printing: the band has not
        // been reached for the current record.
        const std::vector<TKivBand*> Deeper(std::next(InProgress), FPrintList.end());
        for (const TKivBand* Member : List) {
            if (Member == Band)
                break;
            if (Contains(Deeper, Member)) {
                Whole = false;
                break;
            }
        }
    }
    if (Whole && Band->NewPageRepeat()) {
        RepeatPrintBandList(Band);
        return;
    }
    for (TKivBand* Member : List) {
        if (Member && Member != Band) {
            if (Member->NewPageRepeat())
                RepeatPrintBandList(Member);
            else
                PrintRepeats(Member);
        }
        if (Member == Innermost)
            break;
    }
}

void TKivPage::RepeatPrintBandList(TKivBand* Band)
{
    if (!FPrintList.empty() && Band == FPrintList.back())
        return;
    const TKivBandList& List = BandListOf(*Band);
    if (Band->Kind() == bkSubData) {
        RepeatSubDataList(static_cast<TKivSubDataBand*>(Band), List);
        return;
    }
    const bool OwnLevel = !IsSubBand(Band) && Band->NewPageRepeat() && Band != FDetail;
    if (OwnLevel)
        AddUpdateBand(Band);
    for (TKivBand* Member : List) {
        if (Member == Band) {
            if (Band->NewPageRepeat())
                RepeatPrintBand(Band);
        } else if (Member) {
            RepeatPrintBandList(Member);
        }
    }
    if (OwnLevel) {
        BringTotalsToLevel(Band->Updatelevel());
        // A repeat starts no group: its advance of the level is undone, so that the
        // level's variables and totals count each group once, and the level leaves
        // the list, so that the next page break does not advance it again.
        ReverseUpdateDataLevel(Band->Updatelevel());
        RemoveUpdateBand(Band);
    }
}

void TKivPage::RepeatSubDataList(TKivSubDataBand* Band, const TKivBandList& List)
{
    // A band whose records are printing now keeps its place in them: going through
    // them again for the repeat would leave its dataset at the end.
    const bool InProgress = std::find(FPrintDataList.begin(), FPrintDataList.end(), Band) != FPrintDataList.end();
    if (!Band->NewPageRepeat() || InProgress) {
        for (TKivBand* Member : List)
            if (Member && Member != Band)
                RepeatPrintBandList(Member);
        return;
    }
    TKivLevel* const Level = Band->Updatelevel();
    Band->DataStart();
    if (Band->DataIsFinished()) {
        ResetDataLevel(Level);
        BringTotalsToLevel(Level);
        return;
    }
    const TDataBands Data = DataBandsOf(List);
    if (Data.Head) {
        AddUpdateBand(Band);
        RepeatPrintBandList(Data.Head);
        RemoveUpdateBand(Band);
        ReverseUpdateDataLevel(Level);
    }
    // Repeated records count no totals: each advance of the level is undone.
    while (!Band->DataIsFinished()) {
        AddUpdateBand(Band);
        for (TKivBand* Member : List) {
            if (Member == Band)
                RepeatPrintBand(Band);
            else if (Member && Member != Data.Head && Member != Data.Foot)
                RepeatPrintBandList(Member);
        }
        RemoveUpdateBand(Band);
        ReverseUpdateDataLevel(Level);
        Band->DataSkip();
    }
    if (Data.Foot)
        RepeatPrintBandList(Data.Foot);
}

void TKivPage::RepeatPrintBand(TKivBand* Band)
{
    if (!Band->PrintOk())
        return;
    // Slices start in whatever room is left, without the SpendHeight measuring of
    // PrintStretchBand, so KeepTogether has no effect on a repeat.
    if (Band->Stretch()) {
        Band->StartPrint();
        PrintSlices(Band, FPFHeight);
        return;
    }
    CheckBandHeight(Band);
    DrawBand(Band);
}

// --- Drawing at the page's position ----------------------------------------------------

void TKivPage::MoveTo(int X, int Y)
{
    // Coordinates are relative to the current print position: with FXPos 100 and FYPos 300, the
    // point 10, 5 lands on 110, 305. Without a canvas, or when PrintOk refuses the page, the call
    // does nothing.
    if (TZelCanvas* const Target = Canvas(); Target && PrintOk())
        Target->MoveTo(X + FXPos, Y + FYPos);
}

void TKivPage::LineTo(int X, int Y)
{
    if (TZelCanvas* const Target = Canvas(); Target && PrintOk())
        Target->LineTo(X + FXPos, Y + FYPos);
}

void TKivPage::FillRect(const TRect& Rect)
{
    // Both corners shift by the same offset, so the size is kept.
    if (TZelCanvas* const Target = Canvas(); Target && PrintOk())
        Target->FillRect(TRect{Rect.Left + FXPos, Rect.Top + FYPos, Rect.Right + FXPos, Rect.Bottom + FYPos});
}

} // namespace kiv
