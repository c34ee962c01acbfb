// Barcodes a report prints, read back by real decoders (zbarimg; ZXingReader for Data
// Matrix, which zbar does not read) from the PNG kiv writes at 300 dpi, and from the
// same page file converted to PDF and rasterised by poppler.

#include "KivProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv::testing {
namespace {

class KivBarcode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_TEST_DATA_DIR "/barcodes.kfm"), Path("barcodes.kfm")));
    }

    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }

    // The symbols the decoders find in an image, "TYPE:text" each, sorted.
    static QStringList Decoded(const QString& Image)
    {
        const TProcessResult Zbar = RunTool(QStringLiteral("zbarimg"), {"-q", Image});
        EXPECT_EQ(Zbar.ExitCode, 0) << Zbar.Err.toStdString();
        QStringList Symbols = Zbar.Out.split('\n', Qt::SkipEmptyParts);
        const TProcessResult ZXing = RunTool(QStringLiteral("ZXingReader"), {"-format", "DataMatrix", "-bytes", Image});
        EXPECT_EQ(ZXing.ExitCode, 0) << ZXing.Err.toStdString();
        Symbols << QStringLiteral("DataMatrix:") + ZXing.Out;
        Symbols.sort();
        return Symbols;
    }

    // Both pages of a conversion named Base.
    QStringList DecodedPages(const QString& Base) const
    {
        return Decoded(Path(Base + "-1.png")) + Decoded(Path(Base + "-2.png"));
    }

    QTemporaryDir Dir;
};

// A page for each record of the fixture: Code 39 in pixels (lower case printed as
// upper case), Interleaved 2 of 5 in thousandths of an inch (an odd count gets a
// leading 0), Code 128, EAN-13 (the check digit added), QR Code and Data Matrix of
// text with characters beyond Latin-1.
const QString Grusse = QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln \u2013 \u6771\u4eac \u2116" "5");
const QStringList Expected = QStringList{
                                 "CODE-128:Invoice 2024/0017",
                                 "CODE-39:INV-2024/0017",
                                 "DataMatrix:" + Grusse,
                                 "EAN-13:4006381333931",
                                 "I2/5:01234567",
                                 "QR-Code:" + Grusse,
                             }
                             + QStringList{
                                 "CODE-128:kiv-128 [ok]",
                                 "CODE-39:KIV REPORT 39",
                                 "DataMatrix:https://example.org/a?b=c",
                                 "EAN-13:9780201379624",
                                 "I2/5:00420815",
                                 "QR-Code:https://example.org/a?b=c",
                             };

TEST_F(KivBarcode, EveryBarcodeOfAReportReadsBackFromItsPng)
{
    const TProcessResult Run = RunKiv({"run", Path("barcodes.kfm"), "-o", Path("codes.png"), "--dpi", "300"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    EXPECT_EQ(DecodedPages("codes"), Expected);
}

TEST_F(KivBarcode, APageFileWithBarcodesPlaysTheSameInPngAndPdf)
{
    const TProcessResult Run = RunKiv({"run", Path("barcodes.kfm"), "-o", Path("codes.zel")});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    const TProcessResult Png = RunKiv({"convert", Path("codes.zel"), "-o", Path("direct.png"), "--dpi", "200"});
    ASSERT_EQ(Png.ExitCode, 0) << Png.Err.toStdString();
    const TProcessResult Pdf = RunKiv({"convert", Path("codes.zel"), "-o", Path("codes.pdf")});
    ASSERT_EQ(Pdf.ExitCode, 0) << Pdf.Err.toStdString();
    const TProcessResult Raster =
        RunTool(QStringLiteral("pdftoppm"), {"-r", "200", "-png", Path("codes.pdf"), Path("poppler")});
    ASSERT_EQ(Raster.ExitCode, 0) << Raster.Err.toStdString();
    EXPECT_EQ(DecodedPages("direct"), Expected);
    EXPECT_EQ(DecodedPages("poppler"), Expected);
}

} // namespace
} // namespace kiv::testing
