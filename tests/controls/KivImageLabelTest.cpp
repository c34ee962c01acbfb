/*
 * Draws a picture label through the fixture and checks the pixels played back, or the height the
 * label asks for. The picture's four quarters differ in colour, so a wrong place, size or flip
 * shows at the probed points. Labels must print before the first call of Image, which ends the
 * recording.
 */
#include "LabelFixture.h"

#include "kiv/controls/KivImageLabel.h"
#include "support/QuarterPicture.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/graphics/ImageGraphic.h"
#include "kiv/platform/graphics/Picture.h"


namespace kiv {
namespace {

const QRgb Red = test::QuarterRed, Green = test::QuarterGreen, Blue = test::QuarterBlue, Yellow = test::QuarterYellow;
const QRgb White = qRgb(255, 255, 255);

// The local pointer keeps ownership and frees the graphic on return, so the label must not depend
// on this object afterwards.
void SetPicture(TKivImageLabel& Label, const char* Format)
{
    const std::string_view Kind(Format);
    std::unique_ptr<TImageGraphic> Graphic;
    if (Kind == "SVG")
        Graphic = std::make_unique<TSvgImage>();
    else if (Kind == "BMP")
        Graphic = std::make_unique<TBitmap>();
    else
        Graphic = std::make_unique<TPngImage>();
    Graphic->SetData(Kind == "SVG" ? test::QuarterSvg() : test::QuarterPicture(Format));
    Label.Picture()->SetGraphic(Graphic.get());
}

// The quarters' centres lie inside Dest (right and bottom excluded) in their colours,
// the pixels just right of and below Dest are white.
void ExpectQuartersIn(const QImage& Page, const TRect& Dest)
{
    // The quarter points stay clear of the colour borders even in the smallest case: {10, 10, 30,
    // 20} gives x 15 and 25, y 12 and 17, with the borders at 20 and 15.
    const int W = Dest.Right - Dest.Left;
    const int H = Dest.Bottom - Dest.Top;
    const struct {
        int X, Y;
        QRgb Color;
    } Probes[] = {
        {Dest.Left + W / 4, Dest.Top + H / 4, Red},         {Dest.Left + 3 * W / 4, Dest.Top + H / 4, Green},
        {Dest.Left + W / 4, Dest.Top + 3 * H / 4, Blue},    {Dest.Left + 3 * W / 4, Dest.Top + 3 * H / 4, Yellow},
        {Dest.Left, Dest.Top, Red},                          {Dest.Right - 1, Dest.Bottom - 1, Yellow},
        {Dest.Right, Dest.Top + H / 4, White},               {Dest.Left + W / 4, Dest.Bottom, White},
        {Dest.Left - 1, Dest.Top + H / 4, White},            {Dest.Left + W / 4, Dest.Top - 1, White},
    };
    // Setting the alpha bits leaves only the colour channels to decide.
    for (const auto& P : Probes)
        EXPECT_EQ(Page.pixel(P.X, P.Y) | 0xFF000000, P.Color) << "at " << P.X << "," << P.Y;
}

class ImageLabel : public LabelFixture {};

TEST_F(ImageLabel, EveryFittingModePlacesThePictureOfEveryKind)
{
    // Centring halves the free space: 10 + (40 - 20) / 2 = 20 across, 10 + (40 - 10) / 2 = 25
    // down. Keeping the aspect takes the smaller of the scales 40 / 20 and 40 / 10, which makes
    // the picture 40 x 20.
    struct Case {
        const char* Name;
        bool Stretch, KeepAspect, Center;
        TRect Dest;
    };
    // A 40 x 40 label at (10, 10) and a 20 x 10 picture.
    const Case Cases[] = {
        {"natural size", false, false, false, {10, 10, 30, 20}},
        {"natural size, centred", false, false, true, {20, 25, 40, 35}},
        {"stretched", true, false, false, {10, 10, 50, 50}},
        {"aspect kept", true, true, false, {10, 10, 50, 30}},
        {"aspect kept, centred", true, true, true, {10, 20, 50, 40}},
    };
    // One page per case, played once all are recorded.
    std::vector<std::pair<std::string, TRect>> Pages;
    for (const char* Format : {"PNG", "BMP", "SVG"}) {
        for (const Case& C : Cases) {
            if (!Pages.empty())
                NewPage();
            Pages.emplace_back(QStringLiteral("%1, %2").arg(QLatin1String(Format), QLatin1String(C.Name)).toStdString(),
                               C.Dest);
            auto* Label = Add<TKivImageLabel>(10, 10, 40, 40);
            SetPicture(*Label, Format);
            Label->SetStretch(C.Stretch);
            Label->SetKeepAspect(C.KeepAspect);
            Label->SetCenter(C.Center);
            Label->Print(*Page, 200);
            delete Label;
        }
    }
    for (std::size_t I = 0; I < Pages.size(); ++I) {
        SCOPED_TRACE(Pages[I].first);
        ExpectQuartersIn(Image(100, 100, int(I) + 1), Pages[I].second);
    }
}

TEST_F(ImageLabel, ANaturalSizePictureAsksItsBandForItsHeight)
{
    auto* Label = Add<TKivImageLabel>(0, 5, 40, 4);
    EXPECT_EQ(Label->SpendHeight(*Page, 200), 5 + 4); // no picture: its own height
    SetPicture(*Label, "PNG");
    // The picture is 10 high and outgrows the label's 4; once stretched it is fitted to the label,
    // which then needs only its own height.
    EXPECT_EQ(Label->SpendHeight(*Page, 200), 5 + 10);
    Label->SetStretch(true);
    EXPECT_EQ(Label->SpendHeight(*Page, 200), 5 + 4);
}

TEST_F(ImageLabel, APictureFromTheFormFilePrints)
{
    auto* Stored = new TKivImageLabel(&Form);
    Stored->SetName(QStringLiteral("Logo"));
    SetPicture(*Stored, "PNG");
    Stored->SetStretch(true);
    Stored->SetKeepAspect(true);
    Stored->SetCenter(true);
    const QString Text = WriteComponentText(*Stored);
    EXPECT_TRUE(Text.contains(QStringLiteral("Picture.Data = {"))) << Text.toStdString();
    // Gone before the reading starts, so what prints below can only come from the text.
    delete Stored;

    auto* Label = Add<TKivImageLabel>(0, 0, 1, 1);
    ReadComponentBytes(Text.toUtf8(), QStringLiteral("logo.kfm"), *Label);
    Label->SetBounds(10, 10, 40, 40);
    ASSERT_NE(Label->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Label->Picture()->Graphic()->ClassName(), QStringLiteral("TPngImage"));
    Label->Print(*Page, 200);
    // The same place as in the "aspect kept, centred" case, so the three flags must have survived
    // along with the picture.
    ExpectQuartersIn(Image(100, 100), {10, 20, 50, 40});
}

TEST_F(ImageLabel, WithoutAPictureOnlyBackgroundAndBorderPrint)
{
    auto* Label = Add<TKivImageLabel>(10, 10, 40, 40);
    Label->SetTransparent(false);
    // Red is the lowest byte here, while QRgb keeps it in the third.
    Label->SetColor(0x0000FF); // red
    Label->Print(*Page, 200);
    // From here on this image hides the fixture's Page, so printing has to come first.
    const QImage Page = Image(100, 100);
    EXPECT_EQ(Page.pixel(30, 30) | 0xFF000000, Red);
    EXPECT_EQ(Page.pixel(50, 30) | 0xFF000000, White);
    EXPECT_EQ(Label->DisplayText(), QStringLiteral("Fill in variable."));
}

} // namespace
} // namespace kiv
