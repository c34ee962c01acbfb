#pragma once

// SIGINT, SIGTERM and SIGHUP end kiv through its own code rather than killing it, so
// that an unfinished output's temporary files are removed and an earlier output is
// kept. The signal handler only notes the signal and writes a byte to a pipe; the
// event loop, which the report run pumps, hears the pipe and stops the run.

#include <functional>

namespace kiv::cli {

/// Raised where kiv notices that a signal asked it to stop; kiv then exits with
/// 128 + Signal.
struct TInterrupted {
    int Signal;
};

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP, except for a signal that was
/// ignored when kiv started (as nohup leaves SIGHUP). Call once, after the
/// application object is made.
void InstallInterruptHandlers();

/// The first signal that asked kiv to stop, or 0.
int InterruptSignal();

/// Raises TInterrupted when a signal asked kiv to stop.
void CheckInterrupted();

/// While it lives, a signal that comes while the event loop runs calls Handler (a
/// signal that came before is for CheckInterrupted).
class TOnInterrupt {
public:
    explicit TOnInterrupt(std::function<void()> Handler);
    ~TOnInterrupt();
    TOnInterrupt(const TOnInterrupt&) = delete;
    TOnInterrupt& operator=(const TOnInterrupt&) = delete;
};

} // namespace kiv::cli
