/*
 * Checks streams by exact bytes and positions: first the memory stream, then the reading and
 * copying that streams share, then plain files, and last a file stream whose target changes only
 * on Commit. A typical test writes some bytes, moves the position, acts, and compares the contents
 * and often the position, because the next read or write starts from there. Each test builds its
 * own streams, and the file tests work in a QTemporaryDir that is deleted with the test, so
 * nothing passes from one test to another.
 */
#include "platform/classes/Streams.h"
#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiv {
namespace {

// Reads through QFile and not through the streams under test, so the check doesn't depend on their
// own reading. After a failed open the test goes on, with an empty array as the result.
QByteArray FileBytes(const QString& Name)
{
    QFile File(Name);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Name.toStdString();
    return File.readAll();
}

TEST(MemoryStreamTest, WritesPastTheEndFillTheGapWithZeros)
{
    TMemoryStream Stream;
    Stream.WriteBytes("ab");
    // Seek only moves the position: 2 + 3 = 5, beyond the size of 2. The write at 5 then makes the
    // size 6 and bytes 2 to 4 zero.
    EXPECT_EQ(Stream.Seek(3, soCurrent), 5);
    Stream.WriteBytes("z");
    // The length 6 is needed: without it QByteArray would stop at the first zero byte.
    EXPECT_EQ(Stream.Bytes(), QByteArray("ab\0\0\0z", 6));
    EXPECT_EQ(Stream.Size(), 6);

    // The position was 6, beyond the new end, so it must come back to 1.
    Stream.SetSize(1);
    EXPECT_EQ(Stream.Position(), 1);
    EXPECT_EQ(Stream.Bytes(), QByteArray("a"));
}

// The inline append takes only memory the stream holds already, appends at the end
// wherever the position is, and never changes a copy of the bytes handed out before.
TEST(MemoryStreamTest, AppendInCapacityUsesOnlyTheMemoryHeld)
{
    TMemoryStream Stream;
    EXPECT_FALSE(Stream.AppendInCapacity("a", 1)); // an empty stream holds no memory
    Stream.SetSize(6);
    Stream.SetSize(2); // keeps the memory of 6 bytes
    // The position is 0 but the end is 2, so the append lands at 2 and leaves the position at 2 +
    // 3 = 5.
    Stream.SetPosition(0);
    EXPECT_TRUE(Stream.AppendInCapacity("xyz", 3));
    EXPECT_EQ(Stream.Bytes(), QByteArray("\0\0xyz", 5));
    EXPECT_EQ(Stream.Position(), 5);
    // One of the 6 bytes is still free, so 2 is refused for lack of room, 0 and -1 as counts. A
    // refusal changes neither bytes nor position.
    for (const qint64 Count : {qint64(0), qint64(-1), qint64(2)})
        EXPECT_FALSE(Stream.AppendInCapacity("pq", Count)) << Count;
    EXPECT_EQ(Stream.Bytes(), QByteArray("\0\0xyz", 5));
    EXPECT_EQ(Stream.Position(), 5);

    EXPECT_TRUE(Stream.AppendInCapacity("p", 1));
    const QByteArray Copy = Stream.Bytes(); // all of the memory: may share it
    // Drops the "p", so "q" goes to the same index 5. Written into shared memory, it would show up
    // in Copy.
    Stream.SetSize(5);
    EXPECT_TRUE(Stream.AppendInCapacity("q", 1));
    EXPECT_EQ(Copy, QByteArray("\0\0xyzp", 6));
    EXPECT_EQ(Stream.Bytes(), QByteArray("\0\0xyzq", 6));
}

TEST(MemoryStreamTest, MoveLeavesTheSourceEmpty)
{
    TMemoryStream Source;
    Source.WriteBytes("abc");
    TMemoryStream Target(std::move(Source));
    EXPECT_EQ(Target.Bytes(), QByteArray("abc"));
    EXPECT_EQ(Target.Position(), 3);
    EXPECT_EQ(Source.Size(), 0); // NOLINT(bugprone-use-after-move): the state is defined
    EXPECT_EQ(Source.Position(), 0);
    // A source that was moved from can be filled again. The assignment must then replace the "abc"
    // in Target, not add to it.
    Source.WriteBytes("x");
    Target = std::move(Source);
    EXPECT_EQ(Target.Bytes(), QByteArray("x"));
}

TEST(MemoryStreamTest, ReadStopsAtTheEnd)
{
    TMemoryStream Stream;
    Stream.WriteBytes("hello");
    Stream.SetPosition(3);
    char Buffer[8] = {};
    // Asks for 8 bytes with 5 - 3 = 2 left: Read returns the smaller count without an error, and 0
    // once the end is reached.
    EXPECT_EQ(Stream.Read(Buffer, 8), 2);
    EXPECT_EQ(QByteArray(Buffer, 2), QByteArray("lo"));
    EXPECT_EQ(Stream.Position(), 5);
    EXPECT_EQ(Stream.Read(Buffer, 8), 0);
}

TEST(MemoryStreamTest, SeekRefusesNegativeAndOverflowingPositions)
{
    TMemoryStream Stream;
    Stream.WriteBytes("abc");
    EXPECT_THROW(Stream.Seek(-1, soBeginning), EStreamError);
    // Counts from the end: 3 - 4 = -1.
    EXPECT_THROW(Stream.Seek(-4, soEnd), EStreamError);
    // The position must be above 0 here, since 0 plus the largest qint64 would not overflow. The
    // refused seek then leaves it at 2.
    Stream.Seek(2, soBeginning);
    EXPECT_THROW(Stream.Seek(std::numeric_limits<qint64>::max(), soCurrent), EStreamError);
    EXPECT_EQ(Stream.Position(), 2);
    EXPECT_EQ(Stream.Seek(0, soEnd), 3);
}

TEST(StreamTest, ShortReadBufferNamesThePosition)
{
    TMemoryStream Stream;
    Stream.WriteBytes("abcdef");
    Stream.SetPosition(4);
    char Buffer[4];
    try {
        Stream.ReadBuffer(Buffer, 4);
        FAIL() << "no error";
    } catch (const EReadError& E) {
        EXPECT_TRUE(E.Message().contains(QLatin1String("position 4"))) << E.what();
    }
    // Sets the position again, so the next check doesn't depend on where the failed read left it.
    // The refused ReadBytes must not move it, or "ef" could not be read afterwards.
    Stream.SetPosition(4);
    // A length from outside bytes must not cause a huge allocation.
    EXPECT_THROW(Stream.ReadBytes(qint64(1) << 40), EReadError);
    EXPECT_EQ(Stream.ReadBytes(2), QByteArray("ef"));
}

TEST(StreamTest, CopyFromCopiesAPartOrTheWhole)
{
    TMemoryStream Source;
    QByteArray Big(200000, Qt::Uninitialized);
    for (int I = 0; I < Big.size(); ++I)
        Big[I] = char(I * 7);
    Source.WriteBytes(Big);

    TMemoryStream Whole;
    // A count of 0 copies the whole source from its start, although the position of Source is at
    // its end after the write.
    EXPECT_EQ(Whole.CopyFrom(Source, 0), Big.size());
    EXPECT_EQ(Whole.Bytes(), Big);

    TMemoryStream Part;
    Source.SetPosition(10);
    // A positive count starts at the current position, so this takes bytes 10 to 100009.
    EXPECT_EQ(Part.CopyFrom(Source, 100000), 100000);
    EXPECT_EQ(Part.Bytes(), Big.mid(10, 100000));

    // Five bytes are left and six are asked for, which must be an error and not a short copy.
    Source.SetPosition(Big.size() - 5);
    EXPECT_THROW(Part.CopyFrom(Source, 6), EReadError);
}

TEST(FileStreamTest, OpenErrorsNameTheFile)
{
    QTemporaryDir Dir;
    const QString Missing = Dir.filePath(QStringLiteral("missing.bin"));
    try {
        TFileStream Stream(Missing, fmOpenRead);
        FAIL() << "no error";
    } catch (const EFOpenError& E) {
        EXPECT_TRUE(E.Message().contains(Missing)) << E.what();
    }
    EXPECT_THROW(TFileStream(Dir.filePath(QStringLiteral("no/such/dir/x")), fmCreate),
                 EFCreateError);
}

TEST(FileStreamTest, ReadsWritesAndResizes)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("data.bin"));
    {
        // The inner scope closes the file before Reader opens it, so Reader sees what was stored
        // on disk.
        TFileStream Stream(Name, fmCreate);
        Stream.WriteBytes("0123456789");
        Stream.SetPosition(2);
        EXPECT_EQ(Stream.ReadBytes(3), QByteArray("234"));
        Stream.SetSize(4);
        EXPECT_EQ(Stream.Size(), 4);
    }
    TFileStream Reader(Name, fmOpenRead);
    EXPECT_EQ(Reader.ReadBytes(4), QByteArray("0123"));
    EXPECT_THROW(Reader.WriteBuffer("x", 1), EWriteError);
}

TEST(AtomicFileStreamTest, TargetChangesOnlyOnCommit)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("out.zel"));
    TMemoryStream Old;
    Old.WriteBytes("old");
    Old.SaveToFile(Name);
    ASSERT_EQ(FileBytes(Name), QByteArray("old"));

    {
        TAtomicFileStream Stream(Name);
        Stream.WriteBytes("new contents");
        EXPECT_EQ(FileBytes(Name), QByteArray("old"));
    } // destroyed without Commit
    EXPECT_EQ(FileBytes(Name), QByteArray("old"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});

    {
        TAtomicFileStream Stream(Name);
        Stream.WriteBytes("new contents");
        // Overwrites only the first byte: "new contents" becomes "New contents", and the other 11
        // bytes stay.
        Stream.SetPosition(0);
        Stream.WriteBytes("N");
        Stream.Commit();
    }
    EXPECT_EQ(FileBytes(Name), QByteArray("New contents"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});

    TMemoryStream Loaded;
    Loaded.LoadFromFile(Name);
    EXPECT_EQ(Loaded.Bytes(), QByteArray("New contents"));
}

TEST(AtomicFileStreamTest, UnwritableFolderIsACreateError)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("no/such/dir/out.zel"));
    try {
        // The error must come from the constructor, before anything is written, and must name the
        // target that the caller asked for.
        TAtomicFileStream Stream(Name);
        FAIL() << "no error";
    } catch (const EFCreateError& E) {
        EXPECT_TRUE(E.Message().contains(Name)) << E.what();
    }
}

} // namespace
} // namespace kiv
