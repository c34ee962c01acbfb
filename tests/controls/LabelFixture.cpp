/*
 * Builds a report page whose output is recorded, then plays recorded pages onto a logging or
 * raster device for the tests to inspect. Each playback first ends the recording, so a test draws
 * everything before it asks for calls or an image; after that it can replay pages as often as it
 * likes.
 */
#include "LabelFixture.h"

#include "drawing/FixedMeasurer.h"
#include "kiv/drawing/ZelMemoU.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/values/KivVar.h"

namespace kiv {

LabelFixture::LabelFixture()
    : Report(new TKivReport(&Form)), Page(Report->ToolAddPage()), Band(new TKivBand(&Form))
{
    Report->SetPixelsPerInch(96);
    Band->SetParent(Page);
    Band->SetHeight(200);
    Output.SetDestination(zdPreview);
    // The report, the output and the raster device in Image share 96 pixels per inch, so label
    // coordinates can be compared with image pixels directly.
    Output.SetPixelsPerInchX(96);
    Output.SetPixelsPerInchY(96);
    Output.BeginDoc();
    Page->SetPrintTo(&Output);
    Page->SetXPos(0);
    Page->SetYPos(0);
}

LabelFixture::~LabelFixture()
{
    // Output is declared after Form and so destroyed before it; the page must not keep a pointer
    // to it while the form is torn down.
    Page->SetPrintTo(nullptr);
}

TKivExprVar* LabelFixture::NewVar(TKivDataTypes Type)
{
    auto* Var = new TKivExprVar(&Form);
    Var->SetDataType(Type);
    Var->SetParent(Page);
    Var->Initialize();
    return Var;
}

void LabelFixture::FixMetrics(TKivTVLabel& Label, int CharWidth, int Cell)
{
    Label.ZelMemo().SetMeasurer(std::make_unique<TFixedMeasurer>(CharWidth, Cell));
}

void LabelFixture::Finish()
{
    // The check lets several playbacks follow each other, and lets a test end the document itself.
    if (Output.Running())
        Output.EndDoc();
}

QStringList LabelFixture::Calls(int PageNo)
{
    Finish();
    TLoggingDeviceContext DC;
    Output.ZelFile()->PlayPage(DC, PageNo);
    return DC.Calls();
}

QStringList LabelFixture::Texts(int PageNo)
{
    return Calls(PageNo).filter(QRegularExpression(QStringLiteral("^(Ext)?TextOut\\(")));
}

QStringList LabelFixture::Fills(int PageNo)
{
    return Calls(PageNo).filter(QRegularExpression(QStringLiteral("^FillRect\\(")));
}

QImage LabelFixture::Image(int Width, int Height, int PageNo)
{
    Finish();
    TRasterDeviceContext DC(Width, Height, 96);
    Output.ZelFile()->PlayPage(DC, PageNo);
    return DC.TakeImage();
}

QStringList LabelFixture::Art(const QImage& Image, int Width, int Height)
{
    QStringList Rows;
    for (int Y = 0; Y < Height; ++Y) {
        QString Row;
        for (int X = 0; X < Width; ++X) {
            // Alpha is masked off, so only the colour picks the character.
            const QRgb P = Image.pixel(X, Y) & 0xFFFFFF;
            Row += P == 0 ? u'#' : P == 0xC0C0C0 ? u'+' : P == 0xFFFFFF ? u'.' : u'?';
        }
        Rows << Row;
    }
    return Rows;
}

} // namespace kiv
