#include "kiv/output/ZelStr.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace kiv {
namespace {

QByteArray Pattern(qint64 Count, int Seed = 0)
{
    QByteArray Bytes(Count, Qt::Uninitialized);
    for (qint64 I = 0; I < Count; ++I)
        Bytes[I] = char((I * 31 + Seed) & 0xFF);
    return Bytes;
}

// Readers of one stream on threads of their own: each sees every byte, the memory
// part included, with a position of its own, and none can change the bytes.
TEST(ZelStreamTest, ReadersShareTheBytesWithPositionsOfTheirOwn)
{
    for (const qint64 Size : {qint64(0), qint64(1000), qint64(700000)}) {
        SCOPED_TRACE(Size);
        TZelStream Stream;
        const QByteArray Bytes = Pattern(Size, 5);
        Stream.WriteBytes(Bytes);
        std::vector<std::unique_ptr<TZelStream>> Readers;
        for (int I = 0; I < 3; ++I)
            Readers.push_back(Stream.OpenReader());
        EXPECT_EQ(Stream.FileStreamSize(), Size);
        std::vector<QByteArray> Read(Readers.size());
        std::vector<std::thread> Threads;
        for (std::size_t I = 0; I < Readers.size(); ++I)
            Threads.emplace_back([&, I] {
                TZelStream& Reader = *Readers[I];
                // Back to front in steps, so that the readers' windows differ.
                for (qint64 At = Size; At > 0;) {
                    const qint64 Step = std::min<qint64>(At, 4096 + qint64(I) * 999);
                    At -= Step;
                    Reader.SetPosition(At);
                    Read[I].prepend(Reader.ReadBytes(Step));
                }
            });
        for (std::thread& Thread : Threads)
            Thread.join();
        for (const QByteArray& Copy : Read)
            EXPECT_EQ(Copy, Bytes);
        Stream.SetPosition(0);
        EXPECT_EQ(Stream.ReadBytes(Size), Bytes);
        if (Size > 0) {
            Readers[0]->SetPosition(0);
            EXPECT_THROW(Readers[0]->WriteBytes("x"), EWriteError);
            Stream.SetPosition(0);
            EXPECT_EQ(Stream.ReadBytes(1), Bytes.left(1));
        }
    }
}

TEST(ZelStreamTest, StaysInMemoryBelowTheLimit)
{
    TZelStream Stream;
    EXPECT_EQ(Stream.MaxMemUsage(), 512000);
    Stream.WriteBytes(Pattern(512000));
    // The limit is checked against what memory holds before a write. 512000 is not above 512000,
    // so this byte goes to memory as well and no file appears.
    Stream.WriteBytes("x");
    EXPECT_TRUE(Stream.TempFileName().isEmpty());
    Stream.Clear();
    EXPECT_EQ(Stream.Size(), 0);
}

TEST(ZelStreamTest, SpillsTheWholeMemoryPartAtTheNextWrite)
{
    TZelStream Stream;
    const QByteArray First = Pattern(512001);
    Stream.WriteBytes(First);
    EXPECT_TRUE(Stream.TempFileName().isEmpty());
    Stream.WriteBytes("!");
    EXPECT_EQ(Stream.Size(), 512002);
    EXPECT_EQ(Stream.FileStreamSize(), 512001);

    const QString Temp = Stream.TempFileName();
    ASSERT_FALSE(Temp.isEmpty());
    const QFileInfo Info(Temp);
    EXPECT_EQ(Info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                    QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(Info.size(), 512001);

    Stream.SetPosition(0);
    EXPECT_EQ(Stream.ReadBytes(512002), First + "!");

    Stream.Clear();
    EXPECT_FALSE(QFile::exists(Temp));
    EXPECT_TRUE(Stream.TempFileName().isEmpty());
    EXPECT_EQ(Stream.Size(), 0);
    EXPECT_EQ(Stream.Position(), 0);
}

// Appends fill the memory part in place up to its buffer's end or the limit; those
// across either boundary take the general way. Both must keep the bytes and the spill
// rule (the memory part moves to the file at the first write after it passed the
// limit), also when the limit changes, and readers see the bytes appended in place.
TEST(ZelStreamTest, AppendsInPlaceAcrossGrowthAndSpillsAsTheGeneralWay)
{
    TZelStream Stream;
    Stream.SetMaxMemUsage(1000);
    QByteArray Expected;
    qint64 Limit = 1000;
    qint64 FilePart = 0;
    for (int Step = 0; Step < 400; ++Step) {
        if (Step == 250) {
            Stream.SetMaxMemUsage(300);
            Limit = 300;
        }
        if (Expected.size() - FilePart > Limit)
            FilePart = Expected.size();
        const QByteArray Bytes = Pattern(1 + (Step * 37) % 120, Step);
        Stream.WriteBuffer(Bytes.constData(), Bytes.size());
        Expected += Bytes;
        ASSERT_EQ(Stream.Size(), Expected.size()) << "step " << Step;
        ASSERT_EQ(Stream.Position(), Expected.size()) << "step " << Step;
        ASSERT_EQ(Stream.FileStreamSize(), FilePart) << "step " << Step;
        if (Step % 100 == 99) {
            const std::unique_ptr<TZelStream> Reader = Stream.OpenReader();
            ASSERT_EQ(Reader->ReadBytes(Reader->Size()), Expected) << "step " << Step;
            FilePart = Expected.size(); // a reader moves the memory part to the file
        }
    }
    Stream.SetPosition(0);
    EXPECT_EQ(Stream.ReadBytes(Stream.Size()), Expected);
    Stream.Seek(0, soEnd);
    Stream.WriteBytes("end");
    Stream.SetPosition(Expected.size());
    EXPECT_EQ(Stream.ReadBytes(3), QByteArray("end"));
}

// TMPDIR names Path while this lives.
class TTemporaryFolder {
public:
    explicit TTemporaryFolder(const QString& Path)
        : FWasSet(qEnvironmentVariableIsSet("TMPDIR")), FSaved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(Path));
    }
    ~TTemporaryFolder() { FWasSet ? qputenv("TMPDIR", FSaved) : qunsetenv("TMPDIR"); }

private:
    bool FWasSet;
    QByteArray FSaved;
};

// The spill file lies in the temporary folder (TMPDIR) but has no name there, so that
// nothing is left behind however the process ends; closing it frees it.
TEST(ZelStreamTest, TheTemporaryFileHasNoNameInTheTemporaryFolder)
{
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    QString Temp;
    {
        const TTemporaryFolder Private(Folder.path());
        TZelStream Stream;
        Stream.SetMaxMemUsage(10);
        Stream.WriteBytes(Pattern(20));
        Stream.WriteBytes(Pattern(20));
        Temp = Stream.TempFileName();
        ASSERT_TRUE(QFile::exists(Temp));
        EXPECT_EQ(QDir(Folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        // The descriptor's target: "<folder>/#1234 (deleted)" or "<folder>/ZelAbc123 (deleted)".
        const QString Target = QFile::symLinkTarget(Temp);
        EXPECT_TRUE(Target.startsWith(QFileInfo(Folder.path()).canonicalFilePath() + '/')) << Target.toStdString();
        EXPECT_TRUE(Target.endsWith(QLatin1String(" (deleted)"))) << Target.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Temp));

    // No such folder: the first spill fails naming it and the reason.
    const QString Missing = Folder.filePath("missing");
    const TTemporaryFolder Private(Missing);
    TZelStream Stream;
    Stream.SetMaxMemUsage(10);
    Stream.WriteBytes(Pattern(20));
    try {
        Stream.WriteBytes(Pattern(20));
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message().toStdString(),
                  ("Cannot create a temporary file for the page file in \"" + Missing + "\": No such file or directory")
                      .toStdString());
    }
}

QByteArray FileBytes(const QString& Name)
{
    QFile File(Name);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(cannot be read)");
}

// A stream that spills into its destination records nothing in the temporary folder
// and names nothing beside the target until the commit, reads its bytes back while it
// grows and after the commit, and leaves the target as Head followed by its bytes:
// kept in memory, moved up by less than a chunk, over several chunks, and by more than
// the file part holds.
TEST(ZelStreamTest, SpillsIntoItsDestinationAndCommitsItBehindAHead)
{
    const struct {
        qint64 Size;
        qint64 HeadSize;
    } Cases[] = {{1000, 100}, {700000, 300}, {2600000, 5000}, {600000, 1500000}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Size);
        QTemporaryDir Temporary, Out;
        ASSERT_TRUE(Temporary.isValid() && Out.isValid());
        const TTemporaryFolder Private(Temporary.path());
        const QString Name = Out.filePath("out.zel");
        {
            QFile Earlier(Name);
            ASSERT_TRUE(Earlier.open(QIODevice::WriteOnly));
            Earlier.write("earlier");
        }
        const QByteArray Bytes = Pattern(Case.Size, 3);
        const QByteArray Head = Pattern(Case.HeadSize, 11);
        TZelStream Stream;
        Stream.SpillInto(std::make_unique<TAtomicFileStream>(Name));
        EXPECT_TRUE(Stream.SpillsInto(Name));
        EXPECT_FALSE(Stream.SpillsInto(Out.filePath("other.zel")));
        for (qint64 At = 0; At < Case.Size; At += 4000)
            Stream.WriteBytes(Bytes.mid(At, 4000));
        Stream.SetPosition(Case.Size / 3);
        EXPECT_EQ(Stream.ReadBytes(10), Bytes.mid(Case.Size / 3, 10));
        Stream.Seek(0, soEnd);
        EXPECT_EQ(QDir(Temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zel"});
        if (Stream.FileStreamSize() > 0) {
            const QString Target = QFile::symLinkTarget(Stream.TempFileName());
            EXPECT_TRUE(Target.startsWith(QFileInfo(Out.path()).canonicalFilePath() + '/')) << Target.toStdString();
        }
        EXPECT_EQ(FileBytes(Name), QByteArray("earlier"));

        const bool Spilled = Stream.FileStreamSize() > 0;
        Stream.CommitWithHead(Head);
        EXPECT_FALSE(Stream.SpillsInto(Name));
        EXPECT_EQ(FileBytes(Name), Head + Bytes);
        EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zel"});
        Stream.SetPosition(0);
        EXPECT_EQ(Stream.ReadBytes(Case.Size), Bytes);
        const std::unique_ptr<TZelStream> Reader = Stream.OpenReader();
        Reader->SetPosition(Case.Size - 5);
        EXPECT_EQ(Reader->ReadBytes(5), Bytes.right(5));
        // Nothing more goes into the committed file that holds the bytes.
        if (Spilled) {
            Stream.SetPosition(0);
            EXPECT_THROW(Stream.WriteBytes("x"), EWriteError);
            Stream.Seek(0, soEnd);
            EXPECT_THROW(Stream.WriteBytes(Pattern(600000)), EWriteError);
            EXPECT_EQ(FileBytes(Name), Head + Bytes);
        }
    }
}

// A stream cleared or destroyed before the commit leaves the target as it was and
// nothing beside it.
TEST(ZelStreamTest, ADestinationNotCommittedLeavesTheTargetAsItWas)
{
    QTemporaryDir Out;
    ASSERT_TRUE(Out.isValid());
    const QString Name = Out.filePath("out.zel");
    {
        QFile Earlier(Name);
        ASSERT_TRUE(Earlier.open(QIODevice::WriteOnly));
        Earlier.write("earlier");
    }
    for (const bool Cleared : {true, false}) {
        TZelStream Stream;
        Stream.SpillInto(std::make_unique<TAtomicFileStream>(Name));
        Stream.WriteBytes(Pattern(1500000));
        if (Cleared) {
            Stream.Clear();
            EXPECT_FALSE(Stream.SpillsInto(Name));
            // From now on the stream spills into a temporary file of its own.
            Stream.WriteBytes(Pattern(1500000));
            Stream.WriteBytes("x");
            EXPECT_TRUE(QFile::symLinkTarget(Stream.TempFileName()).startsWith(QDir::tempPath()));
        }
    }
    EXPECT_EQ(FileBytes(Name), QByteArray("earlier"));
    EXPECT_EQ(QDir(Out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.zel"});
}

TEST(ZelStreamTest, ReadsInsideTheFilePartComeFromTheWindow)
{
    TZelStream Stream;
    Stream.SetMaxMemUsage(100);
    const QByteArray Data = Pattern(30000);
    Stream.WriteBytes(Data);
    Stream.WriteBytes("tail");
    ASSERT_EQ(Stream.FileStreamSize(), 30000);

    // Reading at 100 loads the window with bytes 100 to 10099, which the reads below rely on.
    Stream.SetPosition(100);
    EXPECT_EQ(Stream.ReadBytes(4), Data.mid(100, 4));

    // Change the file behind the stream's back: reads inside the 10000-byte window
    // must not touch it, a read beyond the window must.
    {
        QFile File(Stream.TempFileName());
        ASSERT_TRUE(File.open(QIODevice::ReadWrite));
        File.write(QByteArray(30000, 'X'));
    }
    // 5000 + 5100 = 10100, so this read ends exactly on the window's last byte. The one-byte read
    // at 10100 is the first to need the file again, and finds the X.
    Stream.SetPosition(5000);
    EXPECT_EQ(Stream.ReadBytes(5100), Data.mid(5000, 5100));
    Stream.SetPosition(10098);
    EXPECT_EQ(Stream.ReadBytes(2), Data.mid(10098, 2));
    EXPECT_EQ(Stream.ReadBytes(1), QByteArray("X"));
}

TEST(ZelStreamTest, ShortReadAdvancesByTheBytesRead)
{
    for (const bool Spilled : {false, true}) {
        SCOPED_TRACE(Spilled ? "spilled" : "in memory");
        TZelStream Stream;
        // With a limit of 5 the second write spills the first ten bytes, so position 15 lies in
        // the memory part behind a file part. With 1000 everything stays in memory.
        Stream.SetMaxMemUsage(Spilled ? 5 : 1000);
        Stream.WriteBytes(Pattern(10));
        Stream.WriteBytes(Pattern(10, 1));
        ASSERT_EQ(Stream.TempFileName().isEmpty(), !Spilled);
        Stream.SetPosition(15);
        char Buffer[10];
        EXPECT_EQ(Stream.Read(Buffer, 10), 5);
        EXPECT_EQ(Stream.Position(), 20);
        EXPECT_EQ(Stream.Read(Buffer, 10), 0);
        EXPECT_EQ(Stream.Position(), 20);
    }
}

TEST(ZelStreamTest, SeekStaysInsideTheStream)
{
    TZelStream Stream;
    Stream.WriteBytes(Pattern(10));
    EXPECT_EQ(Stream.Seek(0, soEnd), 10);
    EXPECT_EQ(Stream.Position(), 10);
    EXPECT_EQ(Stream.Seek(-10, soCurrent), 0);
    EXPECT_THROW(Stream.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(Stream.Seek(1, soEnd), EStreamError);
    // The smallest qint64 has no positive counterpart, so a range check that negates the offset
    // would overflow here. None of the three refused seeks may move the position.
    EXPECT_THROW(Stream.Seek(std::numeric_limits<qint64>::min(), soEnd), EStreamError);
    EXPECT_EQ(Stream.Position(), 0);
}

TEST(ZelStreamTest, WriteAcrossTheEndOfTheFilePartGrowsIt)
{
    TZelStream Stream;
    Stream.SetMaxMemUsage(8);
    Stream.WriteBytes(Pattern(10));
    Stream.WriteBytes(Pattern(4, 9)); // spills the first 10 bytes
    ASSERT_EQ(Stream.FileStreamSize(), 10);
    Stream.SetPosition(12);
    Stream.WriteBytes("abcdef"); // starts in memory, runs past the end
    Stream.SetPosition(2);
    EXPECT_EQ(Stream.ReadBytes(4), Pattern(10).mid(2, 4)); // loads the window
    Stream.SetPosition(8);
    // The file part ends at 10 and this write covers 8 to 17, which takes in all that memory held.
    // The file part therefore grows to 18.
    Stream.WriteBytes("0123456789"); // inside the file part, past its end
    EXPECT_EQ(Stream.Size(), 18);
    EXPECT_EQ(Stream.FileStreamSize(), 18);
    Stream.SetPosition(0);
    // Bytes 8 and 9 were in the window loaded by the read at 2, so the write must not leave their
    // old values there.
    EXPECT_EQ(Stream.ReadBytes(18), Pattern(10).left(8) + "0123456789");
    Stream.WriteBytes("END");
    Stream.SetPosition(0);
    EXPECT_EQ(Stream.ReadBytes(21), Pattern(10).left(8) + "0123456789END");
}

// Random writes, seeks, reads and backfills against a plain byte vector, with a
// memory limit small enough that most operations cross the two parts.
TEST(ZelStreamTest, BehavesLikeAByteVector)
{
    for (const unsigned Seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(Seed);
        std::mt19937 Random(Seed);
        auto Pick = [&](qint64 Lo, qint64 Hi) {
            return std::uniform_int_distribution<qint64>(Lo, Hi)(Random);
        };
        QString Temp;
        {
            TZelStream Stream;
            Stream.SetMaxMemUsage(int(Pick(1, 64)));
            std::vector<char> Model;
            // Pos and Model are the expected position and content; each step has to change them
            // together with the stream.
            qint64 Pos = 0;
            for (int Step = 0; Step < 3000; ++Step) {
                const qint64 Size = qint64(Model.size());
                switch (Pick(0, 5)) {
                case 0:
                case 1: { // write, most often an append
                    if (Pick(0, 2) == 0)
                        Pos = Stream.Seek(0, soEnd);
                    const QByteArray Bytes = Pattern(Pick(1, 40), int(Step));
                    ASSERT_EQ(Stream.Write(Bytes.constData(), Bytes.size()), Bytes.size());
                    if (Pos + Bytes.size() > qint64(Model.size()))
                        Model.resize(size_t(Pos + Bytes.size()));
                    std::copy(Bytes.begin(), Bytes.end(), Model.begin() + Pos);
                    Pos += Bytes.size();
                    break;
                }
                case 2: // backfill a 4-byte length somewhere
                    // With fewer than 4 bytes the range for Pick would be reversed. Starting at
                    // Size - 4 at the latest, a backfill never lengthens the stream.
                    if (Size >= 4) {
                        Pos = Stream.Seek(Pick(0, Size - 4), soBeginning);
                        const QByteArray Bytes = Pattern(4, int(Step) + 7);
                        Stream.WriteBytes(Bytes);
                        std::copy(Bytes.begin(), Bytes.end(), Model.begin() + Pos);
                        Pos += 4;
                    }
                    break;
                case 3:
                case 4: { // read, sometimes past the end
                    Pos = Stream.Seek(Pick(0, Size), soBeginning);
                    // Up to 12000 bytes are asked for, more than the 10000-byte window can serve
                    // at once.
                    const qint64 Count = Pick(1, 12000);
                    QByteArray Buffer(Count, Qt::Uninitialized);
                    const qint64 Done = Stream.Read(Buffer.data(), Count);
                    const qint64 Expected = std::min(Count, Size - Pos);
                    ASSERT_EQ(Done, Expected) << "step " << Step;
                    ASSERT_EQ(Buffer.left(Done),
                              QByteArray(Model.data() + Pos, Done)) << "step " << Step;
                    Pos += Done;
                    break;
                }
                case 5:
                    // The offset runs from -Pos to Size - Pos, so the target stays between 0 and
                    // Size and the seek must succeed.
                    Pos = Stream.Seek(Pick(-Pos, Size - Pos), soCurrent);
                    break;
                }
                ASSERT_EQ(Stream.Position(), Pos) << "step " << Step;
                ASSERT_EQ(Stream.Size(), qint64(Model.size())) << "step " << Step;
                ASSERT_GE(Stream.FileStreamSize(), 0);
                ASSERT_LE(Stream.FileStreamSize(), Stream.Size());
            }
            Stream.SetPosition(0);
            ASSERT_EQ(Stream.ReadBytes(Stream.Size()),
                      QByteArray(Model.data(), qsizetype(Model.size())));
            Temp = Stream.TempFileName();
            // An empty name would mean that nothing was spilled and the run had tested memory
            // alone.
            ASSERT_FALSE(Temp.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(Temp));
    }
}

} // namespace
} // namespace kiv
