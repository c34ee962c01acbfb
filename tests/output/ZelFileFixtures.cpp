/*
 * Builds page files for the tests and converts them to bytes and back. Two samples are recorded
 * through TZelZelFile's own methods, while the older-version file is assembled piece by piece with
 * byte writers. That file grows in two buffers: the page records come first, because the page
 * table needs their offsets, and the fixed header is filled in last, because it holds the length
 * of the whole header part. ReadOldPage reads the fields in the order in which OldVersionFile
 * writes them, so the two must change together.
 */
#include "output/ZelFileFixtures.h"

#include "kiv/drawing/ZelSymbol.h"

#include <QtEndian>

#include <cstring>

namespace kiv::testing {

QByteArray Hex(const char* Digits)
{
    // Characters that are not hex digits are skipped by fromHex rather than reported, so a
    // mistyped digit changes the result without an error.
    return QByteArray::fromHex(QByteArray(Digits).replace(' ', ""));
}

TZelLogFont SampleFont(const QString& FaceName)
{
    TZelLogFont Font;
    Font.Color = 0;
    Font.Size = 10;
    Font.Weight = 400;
    Font.SetFaceName(FaceName);
    return Font;
}

TZelLogPen SamplePen()
{
    return {0x000000FF, 0, 1, 4};
}

QByteArray SaveBytes(TZelZelFile& File)
{
    TMemoryStream S;
    File.SaveToStream(S);
    return S.Bytes();
}

void LoadBytes(TZelZelFile& File, const QByteArray& Bytes)
{
    TMemoryStream S;
    S.WriteBytes(Bytes);
    File.LoadFromStream(S);
}

// Overwrites two bytes in place, low byte first, so all offsets stay as they are. At + 2 must not
// exceed the size, which is not checked. The non-const data() detaches the array, so patching a
// copy leaves the bytes it was copied from unchanged.
void PatchWord(QByteArray& Bytes, int At, quint16 Value)
{
    qToLittleEndian(Value, Bytes.data() + At);
}

void PatchLongInt(QByteArray& Bytes, int At, qint32 Value)
{
    qToLittleEndian(Value, Bytes.data() + At);
}

std::unique_ptr<TZelZelFile> RecordedSample()
{
    // Record order and text lengths fix the offsets that tests patch. The text record takes 2
    // bytes of code, 4 of position, 4 of length and 4 for "Hi" in UTF-16, 14 in all; a longer text
    // would move everything after it.
    auto Result = std::make_unique<TZelZelFile>();
    TZelZelFile& F = *Result;
    F.SetPixelsPerInchX(96);
    F.SetPixelsPerInchY(96);
    F.BeginDoc();
    F.SetPen(SamplePen());
    F.Textout(1, 2, QStringLiteral("Hi"));
    F.PolyDrawType(1, {{3, 4}});
    TMemoryStream Rtf;
    Rtf.WriteBytes("{}");
    F.RtfDraw({0, 0, 10, 10}, Rtf, 0, -1, false);
    F.ShadeRect({0, 0, 5, 5}, 2);
    F.NewPage();
    F.EndDoc();
    return Result;
}

int SampleHeaderLen(const QByteArray& Saved)
{
    // Three name bytes, four of key and four of version come before it: 3 + 4 + 4 = 11.
    return qFromLittleEndian<qint32>(Saved.constData() + 11);
}

void RecordEveryKind(TZelZelFile& F)
{
    F.SetPixelsPerInchX(300);
    F.SetPixelsPerInchY(200);
    // 143 characters, more than the 100 that a saved file keeps, so the cut is exercised too.
    F.SetDescription(QStringLiteral("Every kind of record — %1").arg(QString(120, QLatin1Char('x'))));
    F.ZelPrinterSetup().SetCopies(2);
    F.BeginDoc();
    TMemoryStream User;
    User.WriteBytes("application data");
    F.SetUserStream(User);

    TMemoryStream Blob;
    Blob.WriteBytes(QByteArray(700, 'b'));
    TMemoryStream Rtf;
    Rtf.WriteBytes("{\\rtf1 Hello}");
    const QString Chars = QStringLiteral("counted ✓");
    for (int Page = 1; Page <= 3; ++Page) {
        // NewPage records the settings as they stand, so a page's own settings have to be changed
        // before it is called.
        if (Page > 1) {
            F.ZelPrinterSetup().SetOrientation(Page == 2 ? 2 : 1);
            F.ZelPrinterSetup().SetPaperSize(Page == 3 ? 9 : 1);
            F.ZelPrinterSetup().SetLength(11.69);
            F.ZelPrinterSetup().SetFormName(QStringLiteral("Form %1").arg(Page));
            F.NewPage();
        }
        F.SetLogFont(SampleFont(Page == 2 ? QStringLiteral("Liberation Serif") : QStringLiteral("Liberation Sans")));
        // Each page brings a new pen, while page 3 selects the font and brush of page 1 again, so
        // new and reused table entries both occur.
        F.SetPen({Page, 1, quint16(Page), 4});
        F.SetBrush({0x00C0C0C0, quint8(Page % 2)});
        F.SetTextAlign(24);
        F.Textout(10, 20, QStringLiteral("Page %1 — ünïcödé").arg(Page));
        F.MoveTo(0, 0);
        F.LineTo(100, 100);
        F.PTextout(1, 2, Chars.constData(), int(Chars.size()));
        F.ExtTextout(3, 4, 6, {1, 2, 30, 40}, Chars.constData(), 3);
        F.TextRect({1, 2, 300, 40}, 5, 6, QStringLiteral("in a box"));
        F.FillRect({0, 0, 10, 10});
        F.Rectangle(1, 2, 3, 4);
        F.RoundRect(1, 2, 30, 40, 5, 6);
        F.Ellipse(1, 2, 30, 40);
        F.Draw(7, 8, zgkMetafile, Blob);
        F.StretchDraw({0, 0, 50, 50}, zgkBitmap, Blob);
        F.ShadeRect({0, 0, 9, 9}, 6);
        F.SetBkColor(0x00FFEEDD);
        F.TextJustify({0, 0, 100, 20}, 0, 0, QStringLiteral("justified"), Page == 3, {0, 0, 100, 60});
        F.DrawBitmap(1, 1, Blob);
        F.StretchDrawBitmap({0, 0, 20, 20}, Blob);
        F.RtfDraw({0, 0, 200, 100}, Rtf, 0, 5, true);
        F.DrawCheckBox({0, 0, 12, 12}, 0, 0x000000FF, 2);
        // Pages 1, 2 and 3 give kinds 1, 2 and 0, so all three kinds of this record occur.
        F.DrawShapeType(Page % 3, 0, 0, 100, 100, 50, 0, 0, 50);
        F.PolyDrawType(0, {{0, 0}, {100000, 0}, {0, -100000}});
        F.Print3of9Barcode(0, 0, 200, 50, 2, 5, true, false, QStringLiteral("*KIV*"));
        F.Print2of5Barcode(0, 0, 50, 200, 2, 5, false, true, QStringLiteral("0123456789"));
        F.PrintSymbol(10, 300, 0, 40, 2, false, false, ZelEncodeSymbol(zsyCode128, QStringLiteral("Kiv 128")));
        F.PrintSymbol(10, 400, 0, 0, 15, true, false, ZelEncodeSymbol(zsyQrCode, QStringLiteral("Page %1").arg(Page)));
    }
    F.EndDoc();
}

namespace {

// Writes text fields in the layout of a version below 5.0.
void AnsiString(TZelByteWriter& W, float Version, const QByteArray& Ansi)
{
    if (Version < 4.0f)
        W.Word(quint16(Ansi.size()));
    else
        W.LongInt(qint32(Ansi.size()));
    W.Bytes(Ansi.constData(), Ansi.size());
}

void Block(TZelByteWriter& W, int Orientation, int Paper, bool WithCollation)
{
    W.Word(zrcPrinterSetup);
    // The length leaves out the code and itself: four tags with word values are 4 * 4 = 16 bytes,
    // and the collation tag with its one-byte value adds 3.
    W.LongInt(WithCollation ? 19 : 16);
    for (const auto& [Tag, Value] : {std::pair{0, Orientation}, {1, Paper}, {6, 1}, {9, 1}}) {
        W.Word(quint16(Tag));
        W.Word(quint16(Value));
    }
    if (WithCollation) {
        W.Word(12);
        W.Byte(0);
    }
}

TZelFilePrinterInfo OldPrinterInfo(int Orientation, bool Collated)
{
    TZelFilePrinterInfo P;
    P.Orientation = quint16(Orientation);
    P.PaperSize = 9;
    P.Length = 11.69;
    P.Width = 8.27;
    P.Scale = 100;
    P.Copies = 1;
    P.Source = 1;
    P.PrintQuality = -4;
    P.Color = 2;
    P.Duplex = 1;
    P.YResolution = 0;
    P.TTOption = 2;
    P.CollatedCopies = Collated;
    return P;
}

} // namespace

QByteArray OldVersionFile(float Version)
{
    TZelBytes Records;
    TZelByteWriter R(Records);
    std::vector<qint32> Pages;
    for (int Page = 1; Page <= 2; ++Page) {
        // Offsets count from the start of the records, not of the file, and point at the page's
        // settings, which precede its page start.
        Pages.push_back(qint32(Records.Size()));
        if (Version < 4.0f) {
            R.Word(zrcPrinterInfo);
            OldPrinterInfo(Page, true).Write(R);
        } else {
            Block(R, Page, 9, false);
        }
        R.Word(zrcPageStart);
        R.Word(zrcSelectObject);
        R.SmallInt(0);
        R.Word(zrcTextout);
        R.SmallInt(10);
        R.SmallInt(20);
        AnsiString(R, Version, QByteArray("Caf\xe9 ") + QByteArray::number(Page));
        R.Word(zrcTextJustify);
        for (int V : {0, 0, 100, 20, 0, 0})
            R.SmallInt(qint16(V));
        AnsiString(R, Version, "Zo\xeb");
        R.Bool(true);
        if (Version > 1.0f)
            for (int V : {0, 0, 100, 40})
                R.SmallInt(qint16(V));
        R.Word(zrcPageEnd);
    }

    // Room for the fixed header, filled in at the end, once Head has its full size and HeaderLen
    // is known.
    TZelBytes Head(TZelAnsiFileHeader::ByteSize);
    TZelByteWriter W(Head);
    TZelFileInfo{2, 2, 96, 96}.Write(W);
    if (Version < 3.0f) {
        OldPrinterInfo(1, true).Write(W);
        // Drops the byte written last, the collation flag, which the document settings lack below
        // version 3.0; the page records above keep theirs.
        Head.Chop(1);
    } else if (Version < 4.0f) {
        OldPrinterInfo(1, false).Write(W);
    } else {
        Block(W, 1, 9, true);
    }
    W.LongInt(0);
    for (qint32 Pos : Pages)
        W.LongInt(Pos);
    TZelZelFileObject Font;
    Font.ObjectType = zotFont;
    Font.LogFont = SampleFont(QStringLiteral("Courier New"));
    Font.LogFont.Size = 12;
    Font.Write(W, true);
    TZelZelFileObject Pen;
    Pen.ObjectType = zotPen;
    Pen.LogPen = {0, 0, 3, 4};
    Pen.Write(W, true);

    TZelAnsiFileHeader Header;
    Header.Version = Version;
    Header.HeaderLen = qint32(Head.Size());
    Header.SetDescriptionText(QStringLiteral("Réport"));
    TZelBytes HeaderBytes;
    TZelByteWriter H(HeaderBytes);
    Header.Write(H);
    std::memcpy(Head.Data(), HeaderBytes.Data(), std::size_t(HeaderBytes.Size()));
    return Head.ToByteArray() + Records.ToByteArray();
}

OldPageContent ReadOldPage(TZelZelFile& F, int Page)
{
    OldPageContent Content;
    F.Stream()->SetPosition(F.Pages()[std::size_t(Page - 1)].Pos);
    for (quint16 Code = F.ReadType(); Code != zrcPageEnd; Code = F.ReadType()) {
        if (Code == zrcTextout) {
            F.ReadSmallInt();
            F.ReadSmallInt();
            Content.Text = F.ReadString();
        } else if (Code == zrcTextJustify) {
            F.ReadRect();
            F.ReadSmallInt();
            F.ReadSmallInt();
            Content.Justified = F.ReadString();
            F.ReadBoolean();
            // Has to match the condition in OldVersionFile: reading an absent rectangle, or
            // leaving a present one unread, would make the loop take the wrong bytes for a record
            // code.
            if (F.Version() > 1.0f)
                F.ReadRect();
        } else {
            F.CheckRecord(Code);
        }
    }
    return Content;
}

} // namespace kiv::testing
