// Image labels showing a blob column of a SQLite file, in a report run headless.
#include "RunFixture.h"

#include "kiv/controls/KivImageLabel.h"
#include "support/QuarterPicture.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivVar.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kiv;
using namespace kiv::test;

namespace {

const QRgb Red = test::QuarterRed, Green = test::QuarterGreen, Blue = test::QuarterBlue, Yellow = test::QuarterYellow;

// The header database graphic fields put before a picture.
QByteArray WithGraphicFieldHeader(const QByteArray& Picture)
{
    // The explicit length is needed because the literal contains zero bytes, at which a plain C
    // string would end. The picture's size follows as four little-endian bytes: 300 bytes would
    // give 2C 01 00 00.
    QByteArray Header("\x01\x00\x00\x01", 4);
    char Length[4];
    qToLittleEndian<qint32>(qint32(Picture.size()), Length);
    return Header + QByteArray(Length, 4) + Picture;
}

// Writes through the SQLite C interface, apart from the classes under test. The ids are left to
// SQLite, which counts them up in insertion order, so a query ordered by id returns the pictures
// in the order of Rows.
QString MakePictures(const QTemporaryDir& Dir, const std::vector<QByteArray>& Rows)
{
    const QString Path = QDir(Dir.path()).filePath("pictures.db");
    sqlite3* Db = nullptr;
    EXPECT_EQ(sqlite3_open(Path.toUtf8().constData(), &Db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(Db, "create table pictures (id integer primary key, picture blob)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* Insert = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, "insert into pictures (picture) values (?)", -1, &Insert, nullptr), SQLITE_OK);
    for (const QByteArray& Row : Rows) {
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_blob(Insert, 1, Row.constData(), int(Row.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(Insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before the next row can be bound to it.
        sqlite3_reset(Insert);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(Insert);
    sqlite3_close(Db);
    return Path;
}

// A report whose detail rows show the picture in the blob column of Database.
struct TPictureReport {
    TRunReport R;

    // Page and variable share one data source, so the record the page moves to is also the one the
    // variable reads. The components get R.Form as their owner, and nothing here deletes them.
    explicit TPictureReport(const QString& Database)
    {
        auto* Connection = new TSqliteConnection(&R.Form);
        Connection->SetDatabase(Database);
        auto* Query = new TSqliteQuery(&R.Form);
        Query->SetConnection(Connection);
        Query->SetSQL({"select picture from pictures order by id"});
        auto* Source = new TDataSource(&R.Form);
        Source->SetDataSet(Query);
        R.Page->SetDataSource(Source);
        TKivBand* Detail = R.NewBand(60, "D");
        R.Page->SetDetail(Detail);
        auto* Picture = new TKivDBVar(&R.Form);
        Picture->SetParent(R.Page);
        Picture->SetDataSource(Source);
        Picture->SetDataField("picture");
        // Ties the variable to the detail band's level, so that it is updated for each row and not
        // once for the report.
        Picture->SetUpdateLevel(Detail->Updatelevel());
        auto* Label = new TKivImageLabel(&R.Form);
        Label->SetName("Logo");
        Label->SetParent(Detail);
        Label->SetBounds(100, 10, 40, 40);
        Label->SetVariable(Picture);
        // Fills the 40 by 40 label whatever the picture's own size, so each coloured quarter is 20
        // pixels wide and high. The pixel positions tested below depend on this.
        Label->SetStretch(true);
    }
};

TEST(KivImageLabelRun, EachRowShowsThePictureOfItsBlobColumn)
{
    const std::vector<QByteArray> Rows = {test::QuarterPicture("PNG"), test::QuarterPicture("BMP"),
                                          WithGraphicFieldHeader(test::QuarterPicture("BMP")), test::QuarterPicture("JPEG")};
    // Declared before the report so that it is destroyed after it: the directory, and the database
    // in it, must outlast the connection.
    QTemporaryDir Dir;
    TPictureReport Report(MakePictures(Dir, Rows));
    Report.R.RunTexts();
    ASSERT_EQ(Report.R.Capture.Files.size(), 1u);
    const QImage Page = ZelPageToImage(*Report.R.Capture.Files.back(), 1, 96);
    // The band of row I starts at the top margin, 48, plus 60 per row; the label is
    // (100, 10) into it, and the page margin moves it 48 to the right.
    for (std::size_t I = 0; I < Rows.size(); ++I) {
        SCOPED_TRACE(I);
        const int Left = 148;
        // Row 2, for example, has its label from 48 + 120 + 10 = 178 to 218, and is sampled at 188
        // and 208.
        const int Top = 48 + 60 * int(I) + 10;
        // JPEG is lossy: its colours are near, not equal.
        const auto Near = [](QRgb A, QRgb B) {
            return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B)) < 60;
        };
        // Offsets 10 and 30 are the centres of the quarters, away from the edges where scaling and
        // JPEG mix neighbouring colours.
        EXPECT_TRUE(Near(Page.pixel(Left + 10, Top + 10), Red));
        EXPECT_TRUE(Near(Page.pixel(Left + 30, Top + 10), Green));
        EXPECT_TRUE(Near(Page.pixel(Left + 10, Top + 30), Blue));
        EXPECT_TRUE(Near(Page.pixel(Left + 30, Top + 30), Yellow));
        // The first column right of the label must still be paper white, so the picture does not
        // spill over its bounds. Setting the alpha bits leaves only the colour to compare.
        EXPECT_EQ(Page.pixel(Left + 40, Top + 20) | 0xFF000000, qRgb(255, 255, 255));
    }
}

// A row whose column holds no picture fails the run, naming the label.
TEST(KivImageLabelRun, ARowWithoutAPictureFailsTheRun)
{
    QTemporaryDir Dir;
    // The good first row shows that an error in a later row fails the whole run: no file may be
    // captured, not even one with the first picture. The second row's text is the 13 bytes the
    // message reports.
    TPictureReport Report(MakePictures(Dir, {test::QuarterPicture("PNG"), QByteArray("not a picture")}));
    try {
        Report.R.RunTexts();
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("The picture of Logo (13 bytes) is not a bitmap, PNG, GIF, JPEG or SVG file")))
            << E.Message().toStdString();
    }
    EXPECT_TRUE(Report.R.Capture.Files.empty());
}

} // namespace
