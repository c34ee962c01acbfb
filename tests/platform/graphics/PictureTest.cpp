/*
 * Sends pictures of five kinds through the text of a form file and back, and checks that class,
 * bytes and size survive. A small component with one picture property serves as the root of the
 * form. Graphics are filled with encoded image data, selected into that picture, written by
 * WriteComponentText and read by ReadComponentBytes into a second holder. Damaged values go
 * straight into a handwritten form and must raise an error that names place and cause. The last
 * test covers copying between pictures and the change event.
 */
#include "kiv/platform/graphics/Picture.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/Component.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/ImageGraphic.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kiv {

// The root of the test form files: a component with a picture.
class TPictureHolder : public TComponent {
    KIV_PERSISTENT(TPictureHolder, TComponent)
public:
    // The picture is created with the component, so the getter has an object to return from the
    // start; only the graphic inside it may be missing.
    explicit TPictureHolder(TComponent* AOwner = nullptr) : TComponent(AOwner), FPicture(std::make_unique<TPicture>()) {}
    TPicture* Picture() const { return FPicture.get(); }

private:
    std::unique_ptr<TPicture> FPicture;
};

KIV_PROPERTIES(TPictureHolder, P)
{
    // Makes the picture a nested object of the form, which is why its value appears in the text as
    // "Picture.Data".
    P.Object("Picture", &TPictureHolder::Picture);
}

namespace {

// Gives the bytes of a one-coloured image in the named format. The check fails if Qt has no writer
// for that format, as is the case with GIF.
QByteArray Encoded(const char* Format, int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(qRgb(200, 30, 60));
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, Format));
    return Bytes;
}

// A 1 x 1 GIF; Qt reads GIF but does not write it.
const QByteArray TinyGif = QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b");

// Makes a graphic of class T from encoded bytes. The caller has to choose the class that fits the
// format.
template <class T>
std::unique_ptr<T> Holding(const QByteArray& Bytes)
{
    auto Graphic = std::make_unique<T>();
    Graphic->SetData(Bytes);
    return Graphic;
}

// Writes the value as hexadecimal digits on the second line of the form; the errors expected below
// name that line.
QByteArray FormWithData(const QByteArray& Data)
{
    return "object Holder1: TPictureHolder\n  Picture.Data = {" + Data.toHex().toUpper() + "}\nend\n";
}

class PictureTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so that the class name in the form texts is
    // registered by the time they are read.
    static void SetUpTestSuite() { RegisterClass<TPictureHolder>(); }
};

TEST_F(PictureTest, EveryKindGoesThroughAFormFileUnchanged)
{
    const QByteArray Bmp = Encoded("BMP", 5, 3);
    struct Case {
        const TImageGraphic& Graphic;
        const char* DataStart; // the class name as a short string, then the graphic's data
        int Width;
        int Height;
    };
    const auto Bitmap = Holding<TBitmap>(Bmp);
    const auto Png = Holding<TPngImage>(Encoded("PNG", 4, 6));
    const auto Jpeg = Holding<TJPEGImage>(Encoded("JPEG", 8, 2));
    const auto Gif = Holding<TGIFImage>(TinyGif);
    const auto Svg = Holding<TSvgImage>("<svg xmlns='http://www.w3.org/2000/svg' width='30' height='12'/>");
    // The length byte 07 and the seven letters of the name, then the size of the BMP as four
    // bytes, lowest first, then "BM". Only the lowest size byte is computed and the other three
    // are written as zeros, so this holds for files below 256 bytes.
    const QByteArray BitmapStart = "07" + QByteArray("TBitmap").toHex() + QByteArray::number(Bmp.size(), 16).rightJustified(2, '0') + "000000424d";
    // Only the bitmap has a length before its data. With the others the file's bytes follow the
    // name at once: 09, "TPngImage", then 89 50 4E 47, the start of any PNG.
    const Case Cases[] = {
        {*Bitmap, BitmapStart.constData(), 5, 3},
        {*Png, "0954506E67496D61676589504E47", 4, 6},
        {*Jpeg, "0A544A504547496D616765", 8, 2},
        {*Gif, "0954474946496D61676547494638", 1, 1},
        {*Svg, "0954537667496D6167653C737667", 30, 12},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Graphic.ClassName().toStdString());
        TPictureHolder Holder;
        Holder.SetName(QStringLiteral("Holder1"));
        Holder.Picture()->SetGraphic(&C.Graphic);
        const QString Text = WriteComponentText(Holder);
        // The hexadecimal digits may be broken over several lines, so white space is removed
        // before searching; that also turns " = {" into "={".
        const QString Hex = QString(Text).remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(Hex.contains(QStringLiteral("Picture.Data={") + QLatin1String(C.DataStart), Qt::CaseInsensitive))
            << Text.toStdString();

        TPictureHolder Read;
        ReadComponentBytes(Text.toUtf8(), QStringLiteral("picture.kfm"), Read);
        // The cast gives null for a missing graphic as well as for one of another kind, and the
        // test then stops before using it.
        const auto* Graphic = dynamic_cast<const TImageGraphic*>(Read.Picture()->Graphic());
        ASSERT_NE(Graphic, nullptr);
        EXPECT_EQ(Graphic->ClassName(), C.Graphic.ClassName());
        // Compares the encoded bytes and not the pixels, so decoding and encoding again on the way
        // would be noticed, for instance with JPEG.
        EXPECT_EQ(Graphic->Data(), C.Graphic.Data());
        EXPECT_EQ(Read.Picture()->Width(), C.Width);
        EXPECT_EQ(Read.Picture()->Height(), C.Height);
    }

    // These values are the seed corpus of the picture fuzz target: when KIV_FUZZ_CORPUS
    // names a folder (fuzz/run.sh sets it), they are written to its "picture" subfolder.
    const QString Corpus = qEnvironmentVariable("KIV_FUZZ_CORPUS");
    if (!Corpus.isEmpty()) {
        const QString Folder = Corpus + QStringLiteral("/picture");
        ASSERT_TRUE(QDir().mkpath(Folder));
        for (const Case& C : Cases) {
            TPicture Picture;
            Picture.SetGraphic(&C.Graphic);
            // Named after the class, so there is one seed for each kind of graphic and a later run
            // replaces it.
            QFile Out(Folder + QLatin1Char('/') + C.Graphic.ClassName());
            ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
            Out.write(Picture.WriteData());
        }
    }

    // No graphic, no stored value.
    TPictureHolder Empty;
    Empty.SetName(QStringLiteral("Holder1"));
    EXPECT_FALSE(WriteComponentText(Empty).contains(QStringLiteral("Picture.Data")));
}

TEST_F(PictureTest, DamagedPictureDataRaisesWhereAndWhat)
{
    const QByteArray Bmp = Encoded("BMP", 2, 2);
    // Takes the claimed length apart from the data, so the two can disagree. The length is stored
    // lowest byte first with the upper two bytes zero: 4 becomes 04 00 00 00.
    const auto Bitmap = [&](int Length, const QByteArray& File) {
        QByteArray Data = "\x07TBitmap";
        Data.append(char(Length & 0xFF)).append(char(Length >> 8)).append(2, '\0');
        return Data + File;
    };
    struct Case {
        const char* Name;
        QByteArray Data;
        QByteArray Message;
    };
    // Each value breaks off or goes wrong one step later in reading: class name, known class,
    // length, picture data. In "name cut" the count says 9 while only the four bytes of "TPng"
    // follow. The first case states its size of 1, since a zero byte would otherwise end the
    // literal at once.
    const Case Cases[] = {
        {"no class name", QByteArray("\x00", 1), "class name of 0 bytes"},
        {"name cut", QByteArray("\x09TPng"), "class name of 9 bytes at offset 0, but 4 bytes follow"},
        {"unknown class", QByteArray("\x09TMetafile\x01\x02"), "graphic class \"TMetafile\", which is not known"},
        {"no length", QByteArray("\x07TBitmap\x01\x02"), "needs a 4-byte length, 2 bytes remain"},
        {"length too long", Bitmap(Bmp.size() + 1, Bmp), QStringLiteral("length of %1 bytes, but %2 follow").arg(Bmp.size() + 1).arg(Bmp.size()).toLatin1()},
        {"not a bitmap", Bitmap(4, "RIFF"), "4 bytes are not a BMP picture"},
        {"not a PNG", QByteArray("\x09TPngImage") + Bmp, "are not a PNG picture"},
        {"SVG naming a file", QByteArray("\x09TSvgImage<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>"
                                         "<image width='9' height='9' xlink:href=\"/tmp/x.png\"/></svg>"),
         "refers to an outside file"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPictureHolder Read;
        try {
            ReadComponentBytes(FormWithData(C.Data), QStringLiteral("picture.kfm"), Read);
            // Reached only when the damaged data was accepted. An exception of another type is not
            // caught here and fails the test by leaving it.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("picture.kfm:2:"))) << E.Message().toStdString();
            EXPECT_TRUE(E.Message().contains(QLatin1String(C.Message))) << E.Message().toStdString();
        }
        // A failed read must leave the picture empty, without a partly read graphic.
        EXPECT_EQ(Read.Picture()->Graphic(), nullptr);
    }
}

TEST_F(PictureTest, AssignCopiesAndNotifies)
{
    int Changes = 0;
    TPicture Picture;
    Picture.SetOnChange([&](TObject*) { ++Changes; });
    const auto Png = Holding<TPngImage>(Encoded("PNG", 3, 3));
    Picture.Assign(Png.get());
    TPicture Copy;
    Copy.Assign(&Picture);
    ASSERT_NE(Copy.Graphic(), nullptr);
    // The copy has to own a graphic of its own, since the source drops its graphic a few lines
    // further on.
    EXPECT_NE(Copy.Graphic(), Picture.Graphic());
    EXPECT_EQ(Copy.Width(), 3);
    Picture.Assign(nullptr);
    EXPECT_EQ(Picture.Graphic(), nullptr);
    // One change for the PNG and one for clearing. Assigning from Picture to Copy does not count,
    // as the source is not altered.
    EXPECT_EQ(Changes, 2);
    const TPngImage Empty;
    // A graphic without data counts as none: it removes the PNG that Copy held until now.
    Copy.SetGraphic(&Empty);
    EXPECT_EQ(Copy.Graphic(), nullptr);
}

} // namespace
} // namespace kiv
