/*
 * These tests check the streams' contracts by acting on a stream and then looking at its bytes,
 * size, position or exception. The memory stream cases work in memory alone, while the file cases
 * work in temporary folders that vanish with the test. The atomic stream cases follow one path:
 * construct on a target name, write, then Commit. They read the target back through QFile and list
 * the folder, so a changed old file or a leftover file shows up. A scoped limit on file size
 * stands in for a full disk and has to end before later code writes larger files.
 */
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace kiv {
namespace {

// Reads through QFile instead of the streams under test, so a fault in them cannot hide itself. A
// failed open records a failure, but the test goes on with whatever readAll returns.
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
    // The position after "ab" is 2, so a seek by 3 gives 5, beyond the size of 2. The next write
    // fills offsets 2 to 4 with zeros and puts "z" at offset 5.
    EXPECT_EQ(Stream.Seek(3, soCurrent), 5);
    Stream.WriteBytes("z");
    EXPECT_EQ(Stream.Bytes(), QByteArray("ab\0\0\0z", 6));
    EXPECT_EQ(Stream.Size(), 6);

    // Cutting the size below the position of 6 pulls the position back to the new end.
    Stream.SetSize(1);
    EXPECT_EQ(Stream.Position(), 1);
    EXPECT_EQ(Stream.Bytes(), QByteArray("a"));
}

// Appending in place takes only memory the stream holds already, appends at the end
// wherever the position is, and never changes a copy of the bytes handed out before.
TEST(MemoryStreamTest, AppendInPlaceUsesOnlyTheMemoryHeld)
{
    TMemoryStream Stream;
    // The bytes go to Tail() first, and Extend then counts them as contents. memcpy checks
    // nothing, so a caller must not pass more than TailRoom() bytes.
    const auto Append = [&Stream](QByteArrayView Bytes) {
        std::memcpy(Stream.Tail(), Bytes.data(), size_t(Bytes.size()));
        Stream.Extend(Bytes.size());
    };
    EXPECT_EQ(Stream.TailRoom(), 0); // an empty stream holds no memory
    EXPECT_THROW(Stream.Extend(1), EStreamError);
    Stream.SetSize(6);
    Stream.SetSize(2); // keeps the memory of 6 bytes
    Stream.SetPosition(0);
    // 6 bytes held less 2 in use leaves 4. This has to be an ASSERT, because with less room the
    // following append would write outside the stream's memory.
    ASSERT_EQ(Stream.TailRoom(), 4);
    Append("xyz");
    EXPECT_EQ(Stream.Bytes(), QByteArray("\0\0xyz", 5));
    EXPECT_EQ(Stream.Position(), 5);
    // With 5 of 6 bytes in use there is room for 1, so 2 is just too many. A refused call must
    // leave both bytes and position as they were.
    for (const qint64 Count : {qint64(-1), qint64(2)})
        EXPECT_THROW(Stream.Extend(Count), EStreamError) << Count;
    EXPECT_EQ(Stream.Bytes(), QByteArray("\0\0xyz", 5));
    EXPECT_EQ(Stream.Position(), 5);

    Append("p");
    const QByteArray Copy = Stream.Bytes(); // all of the memory: may share it
    // Dropping "p" and appending "q" reuses the same sixth byte. If the stream wrote there while
    // still sharing memory with Copy, Copy would end in "q" as well.
    Stream.SetSize(5);
    Append("q");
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
    Source.WriteBytes("x");
    // The moved-from stream is used again here, and assignment must replace the "abc" in Target,
    // not add to it.
    Target = std::move(Source);
    EXPECT_EQ(Target.Bytes(), QByteArray("x"));
}

TEST(MemoryStreamTest, ReadStopsAtTheEnd)
{
    TMemoryStream Stream;
    Stream.WriteBytes("hello");
    Stream.SetPosition(3);
    char Buffer[8] = {};
    // Read returns what is there: 5 bytes less position 3 gives 2 of the 8 asked for. At the end
    // it returns 0 and does not throw, unlike ReadBuffer.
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
    EXPECT_THROW(Stream.Seek(-4, soEnd), EStreamError);
    Stream.Seek(2, soBeginning);
    // Position 2 plus the largest qint64 does not fit in a qint64, so the sum has to be refused
    // before it is used. The position stays at 2.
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
        // ReadBuffer delivers the full count or throws. Only 2 bytes follow position 4, and the
        // message must name 4, where the read began, not the end at 6.
        Stream.ReadBuffer(Buffer, 4);
        FAIL() << "no error";
    } catch (const EReadError& E) {
        EXPECT_TRUE(E.Message().contains(QLatin1String("position 4"))) << E.what();
    }
    Stream.SetPosition(4);
    // A length from outside bytes must not cause a huge allocation.
    EXPECT_THROW(Stream.ReadBytes(qint64(1) << 40), EReadError);
    // No reposition precedes this read, so the refused ReadBytes above must have left the position
    // at 4.
    EXPECT_EQ(Stream.ReadBytes(2), QByteArray("ef"));
}

TEST(StreamTest, CopyFromCopiesAPartOrTheWhole)
{
    TMemoryStream Source;
    QByteArray Big(200000, Qt::Uninitialized);
    // Neighbouring bytes differ by 7, so a copy that is shifted by one byte does not compare
    // equal.
    for (int I = 0; I < Big.size(); ++I)
        Big[I] = char(I * 7);
    Source.WriteBytes(Big);

    TMemoryStream Whole;
    // A count of 0 means the whole source. Source stands at its end after the write, so CopyFrom
    // has to start from the beginning by itself.
    EXPECT_EQ(Whole.CopyFrom(Source, 0), Big.size());
    EXPECT_EQ(Whole.Bytes(), Big);

    TMemoryStream Part;
    Source.SetPosition(10);
    // A count other than 0 copies from the source's current position, here 10.
    EXPECT_EQ(Part.CopyFrom(Source, 100000), 100000);
    EXPECT_EQ(Part.Bytes(), Big.mid(10, 100000));

    Source.SetPosition(Big.size() - 5);
    // Only 5 bytes are left, and asking for 6 is an error instead of a shorter copy.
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
        // The inner scope destroys the writer before the file is opened again for reading.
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
        Stream.WriteBytes(QByteArray(1 << 17, 'x')); // past the buffer, into the file
        EXPECT_EQ(FileBytes(Name), QByteArray("old"));
        // Unfinished, the new file has no name, so a killed process leaves nothing.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});
    } // destroyed without Commit
    EXPECT_EQ(FileBytes(Name), QByteArray("old"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});

    {
        TAtomicFileStream Stream(Name);
        Stream.WriteBytes("new contents");
        // Commit is called with the position at 1, after the overwritten first byte. The file must
        // still get the full 12 bytes, not just those before the position.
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
        TAtomicFileStream Stream(Name);
        FAIL() << "no error";
    } catch (const EFCreateError& E) {
        EXPECT_TRUE(E.Message().contains(Name)) << E.what();
    }
}


// While it lives, files of this process can grow to Bytes only: a write beyond fails
// with EFBIG ("File too large"), as one on a full disk fails with ENOSPC.
class TFileSizeLimit {
public:
    // By default SIGXFSZ ends the process. Ignoring it lets the write return an error that the
    // stream can report.
    explicit TFileSizeLimit(rlim_t Bytes) : FOldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit Limit = FOld;
        // Only the soft limit changes. The hard limit stays, so a process without privileges can
        // raise the soft one again in the destructor.
        Limit.rlim_cur = Bytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit()
    {
        // The limit goes before the handler, so at no moment is the low limit active with the
        // signal's old handling.
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another limit's life.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

TEST(AtomicFileStreamTest, WritesBeyondTheFileSizeLimitFailWithTheFileAndReasonAndKeepTheOldFile)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("out.zel"));
    TMemoryStream Old;
    Old.WriteBytes("old");
    Old.SaveToFile(Name);
    // Small writes fail when the buffer is written out, large ones at once.
    const struct {
        const char* Case;
        // 100 blocks of 100 make 10000 bytes and 2 of 200000 make 400000, both well over the limit
        // of 4096.
        int Blocks;
        int BlockSize;
    } Cases[] = {{"small writes", 100, 100}, {"large writes", 2, 200000}};
    for (const auto& Case : Cases) {
        const QByteArray Block(Case.BlockSize, 'x');
        // Stays empty if nothing is thrown, so the comparison after the block also catches a
        // missing error.
        QString Message;
        {
            TFileSizeLimit Limit(4096);
            try {
                TAtomicFileStream Stream(Name);
                for (int I = 0; I < Case.Blocks; ++I)
                    Stream.WriteBytes(Block);
                // Inside the try, because buffered bytes may reach the file only here.
                Stream.Commit();
            } catch (const EWriteError& E) {
                Message = E.Message();
            }
        }
        EXPECT_EQ(Message, QStringLiteral("Cannot write file \"%1\": File too large").arg(Name)) << Case.Case;
        EXPECT_EQ(FileBytes(Name), QByteArray("old")) << Case.Case;
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")}) << Case.Case;
    }

    // A plain file stream tells the reason too, not only how many bytes went through.
    const QString Plain = Dir.filePath(QStringLiteral("plain.bin"));
    TFileStream Stream(Plain, fmCreate);
    TFileSizeLimit Limit(4096);
    try {
        // The system can accept the first 4096 bytes as a short write without giving a reason.
        // Only a further attempt at the rest yields the error text expected below.
        Stream.WriteBytes(QByteArray(10000, 'x'));
        FAIL() << "no error";
    } catch (const EWriteError& E) {
        EXPECT_TRUE(E.Message().contains(Plain)) << E.what();
        EXPECT_TRUE(E.Message().endsWith(QStringLiteral(": File too large"))) << E.what();
    }
}

// Makes a node of the kind a case names at Path; false when that fails.
using TMakeNode = std::function<bool(const QByteArray& Path)>;

bool MakeSocket(const QByteArray& Path)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since one byte must remain for the closing zero,
    // which the zeroed Address supplies.
    if (size_t(Path.size()) >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Path.constData(), size_t(Path.size()));
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the node in the folder, and closing the socket does not remove it. If socket
    // failed, bind fails on the bad descriptor and the result is false.
    const bool Bound = ::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    ::close(Socket);
    return Bound;
}

TEST(AtomicFileStreamTest, RefusesDevicesPipesAndSocketsAlsoThroughALink)
{
    const struct {
        const char* Kind;
        TMakeNode Make;
        mode_t Type;
    } Cases[] = {
        // A node of the null device's numbers made here; it is never opened.
        {"character device",
         [](const QByteArray& Path) { return ::mknod(Path.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         S_IFCHR},
        {"pipe", [](const QByteArray& Path) { return ::mkfifo(Path.constData(), 0600) == 0; }, S_IFIFO},
        {"socket", MakeSocket, S_IFSOCK},
    };
    for (const auto& Case : Cases) {
        QTemporaryDir Dir;
        const QString Node = Dir.filePath(QStringLiteral("node.zel"));
        const bool Made = Case.Make(QFile::encodeName(Node));
        if (!Made && Case.Type == S_IFCHR && geteuid() != 0)
            continue; // only root makes device nodes; the pipe stands for them
        ASSERT_TRUE(Made) << Case.Kind;
        const QString Link = Dir.filePath(QStringLiteral("link.zel"));
        ASSERT_TRUE(QFile::link(Node, Link));
        // The expected message names the path as it was passed in, so through the link it shows
        // the link's name and not the node's.
        for (const QString& Target : {Node, Link}) {
            try {
                TAtomicFileStream Stream(Target);
                Stream.WriteBytes("new");
                Stream.Commit();
                // Does not end the test, so the checks below still show what became of the node.
                ADD_FAILURE() << Case.Kind << " taken: " << Target.toStdString();
            } catch (const EFCreateError& E) {
                EXPECT_EQ(E.Message(), QStringLiteral("Cannot create file \"%1\": it is a %2, not a regular file")
                                           .arg(Target, QLatin1String(Case.Kind)));
            }
            struct stat Status {};
            ASSERT_EQ(::lstat(QFile::encodeName(Node).constData(), &Status), 0);
            EXPECT_EQ(Status.st_mode & S_IFMT, Case.Type) << Case.Kind;
            EXPECT_TRUE(QFileInfo(Link).isSymLink()) << Case.Kind;
            // QDir::System is needed because pipes, sockets and devices are not listed as plain
            // files. Two entries, the node and the link, mean that nothing was left behind.
            EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2)
                << Case.Kind;
        }
    }
}

TEST(AtomicFileStreamTest, ALinkStaysAndTheFileItLeadsToIsReplacedWithItsPermissions)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("real")));
    const QString Real = Dir.filePath(QStringLiteral("real/out.zel"));
    const QString Link = Dir.filePath(QStringLiteral("link.zel"));
    TMemoryStream Old;
    Old.WriteBytes("old");
    Old.SaveToFile(Real);
    // 0640 differs from 0600 and from the 0644 that a umask of 022 commonly gives, so a
    // replacement that kept its own default mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(Real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("real/out.zel"), Link)); // relative to the link's folder

    TAtomicFileStream Stream(Link);
    Stream.WriteBytes("new");
    // The stream is still alive during the checks below, so Commit alone must have put the new
    // file in place.
    Stream.Commit();
    EXPECT_TRUE(QFileInfo(Link).isSymLink());
    EXPECT_EQ(FileBytes(Real), QByteArray("new"));
    struct stat Status {};
    ASSERT_EQ(::stat(QFile::encodeName(Real).constData(), &Status), 0);
    // The mask drops the file type bits and keeps the permission bits along with setuid, setgid
    // and sticky.
    EXPECT_EQ(Status.st_mode & 07777, 0640u);
    const QDir RealFolder(Dir.filePath(QStringLiteral("real")));
    EXPECT_EQ(RealFolder.entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});
}

} // namespace
} // namespace kiv
