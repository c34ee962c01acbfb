/*
 * Turns termination signals into a flag that code can poll and a callback that runs in the event
 * loop. NoteSignal sets the flag and wakes a socket notifier through a pipe; the notifier calls
 * OnInterrupt in ordinary context, where it may do more than a signal handler can. The flag is not
 * reset, so after a signal CheckInterrupted throws on each later call.
 */
#include "Interruption.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kiv::cli {

namespace {

volatile std::sig_atomic_t ReceivedSignal = 0;
int WakeRead = -1;
int WakeWrite = -1;
std::function<void()> OnInterrupt;

// Only async-signal-safe calls here: a store and a write.
void NoteSignal(int Signal)
{
    // The first signal wins: SIGINT (2) followed by SIGTERM (15) leaves 2.
    if (ReceivedSignal == 0)
        ReceivedSignal = Signal;
    const int SavedErrno = errno;
    const char Byte = 1;
    // A full pipe already holds a wake-up: nothing is lost when the write fails.
    [[maybe_unused]] const ssize_t Written = ::write(WakeWrite, &Byte, 1);
    errno = SavedErrno;
}

} // namespace

void InstallInterruptHandlers()
{
    int Fds[2];
    if (::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Exception(QStringLiteral("Cannot set up the handling of signals: ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
    // The pipe ends are stored before the handlers go in, as NoteSignal writes to WakeWrite.
    WakeRead = Fds[0];
    WakeWrite = Fds[1];
    auto* Notifier = new QSocketNotifier(WakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, [] {
        char Buffer[64];
        // The non-blocking read fails once the pipe is empty, which ends the loop; several queued
        // bytes make one call.
        while (::read(WakeRead, Buffer, sizeof Buffer) > 0) {
        }
        if (OnInterrupt)
            OnInterrupt();
    });
    struct sigaction Action {};
    Action.sa_handler = NoteSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction Old {};
        if (::sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(Signal, &Action, nullptr);
    }
}

int InterruptSignal()
{
    return ReceivedSignal;
}

void CheckInterrupted()
{
    if (const int Signal = ReceivedSignal)
        throw TInterrupted{Signal};
}

TOnInterrupt::TOnInterrupt(std::function<void()> Handler)
{
    OnInterrupt = std::move(Handler);
}

TOnInterrupt::~TOnInterrupt()
{
    // Clears the handler instead of restoring an earlier one, so lifetimes must not overlap.
    OnInterrupt = nullptr;
}

} // namespace kiv::cli
