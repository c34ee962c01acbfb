#include "platform/graphics/PdfDeviceContext.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kiv;

namespace {

QString RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess P;
    P.start(Program, Arguments);
    EXPECT_TRUE(P.waitForFinished(30000)) << Program.toStdString();
    EXPECT_EQ(P.exitCode(), 0) << Program.toStdString() << ": " << P.readAllStandardError().toStdString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

void DrawText(TDeviceContext& DC, int Height, const QString& Text)
{
    LOGFONTW Font;
    Font.lfHeight = -Height;
    SetFaceName(Font, "Liberation Sans");
    const HFONT F = CreateFontIndirect(Font);
    DC.SelectObject(F);
    DC.TextOut(300, 300, Text);
    DC.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(F);
}

} // namespace

TEST(PdfDeviceContext, WritesPagesOfMixedSizesWithSelectableText)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("mixed.pdf");
    TPdfDeviceContext DC(Name);
    EXPECT_EQ(DC.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(DC.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 4961);   // A4 at 600 pixels per inch
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALHEIGHT), 7016);
    ASSERT_TRUE(DC.StartDoc("Mixed sheets"));
    EXPECT_FALSE(QFile::exists(Name));

    ASSERT_TRUE(DC.StartPage());
    DrawText(DC, 83, "First portrait page");
    DC.Rectangle(100, 100, 1000, 1000);
    DC.SetPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape);
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 4961);   // the sheet changes with the next page
    ASSERT_TRUE(DC.EndPage());

    ASSERT_TRUE(DC.StartPage());
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 7016);
    EXPECT_EQ(DC.GetDeviceCaps(HORZRES), 7016);
    EXPECT_EQ(DC.GetDeviceCaps(VERTRES), 4961);
    DrawText(DC, 83, "Second landscape page");
    DC.EndPage();

    DC.SetPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait);
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 5100);
    DC.StartPage();
    DrawText(DC, 50, "Third letter page");
    DC.EndPage();
    ASSERT_TRUE(DC.EndDoc());
    EXPECT_EQ(DC.PageCount(), 3);

    const QString Info = RunTool("pdfinfo", {"-f", "1", "-l", "3", Name});
    EXPECT_TRUE(Info.contains(QRegularExpression("Pages:\\s+3\\b"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+3 size:\\s+612 x 792 pts"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Title:\\s+Mixed sheets"))) << Info.toStdString();

    const QString Text = RunTool("pdftotext", {Name, "-"});
    const qsizetype First = Text.indexOf("First portrait page");
    const qsizetype Second = Text.indexOf("Second landscape page");
    const qsizetype Third = Text.indexOf("Third letter page");
    EXPECT_GE(First, 0) << Text.toStdString();
    EXPECT_GT(Second, First);
    EXPECT_GT(Third, Second);
}

TEST(PdfDeviceContext, LeavesNoFileUnlessTheDocumentEnds)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("aborted.pdf");
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        DC.StartPage();
        EXPECT_TRUE(DC.AbortDoc());
    }
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        DC.StartPage();
    }
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        EXPECT_FALSE(DC.EndDoc());   // no page: no PDF
    }
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PdfDeviceContext, ReportsWhatCannotBeDone)
{
    EXPECT_THROW(TPdfDeviceContext("x.pdf", 10), ERangeError);
    TPdfDeviceContext DC("/nonexistent-folder/x.pdf");
    EXPECT_THROW(DC.StartDoc("x"), EFCreateError);
    EXPECT_FALSE(DC.StartPage());
}
