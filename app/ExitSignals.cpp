#include "ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelpo {

namespace {

// The pipe's writing end for the handler; -1 while no object exists.
volatile sig_atomic_t writeEnd = -1;

extern "C" void WriteSignalNumber(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe drops the signal: the reader has plenty to report already.
    const ssize_t written = write(writeEnd, &number, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

}  // namespace

ExitSignals::ExitSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(writeEnd == -1);
    // Neither end may block: the handler must return at once, and the
    // reader stops when the pipe is empty.
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("Kelpo: no pipe for the signals to end: %s", std::strerror(errno));
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    writeEnd = pipe_[1];
    auto *notifier = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ExitSignals::ReadPipe);

    struct sigaction action = {};
    action.sa_handler = WriteSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < CaughtCount; ++i) {
        if (sigaction(Caught[i], nullptr, &earlier_[i]) != 0 || earlier_[i].sa_handler == SIG_IGN)
            continue;
        installed_[i] = sigaction(Caught[i], &action, nullptr) == 0;
    }
}

ExitSignals::~ExitSignals()
{
    for (int i = 0; i < CaughtCount; ++i)
        if (installed_[i])
            sigaction(Caught[i], &earlier_[i], nullptr);
    writeEnd = -1;
    for (int end : pipe_)
        if (end >= 0)
            close(end);
}

void ExitSignals::ReadPipe()
{
    // All that is there first, then the reports: a receiver that runs a loop
    // of its own is not handed the same signal again, and a burst of one
    // signal (a key held, a script sending it again and again) is one.
    bool came[256] = {};
    unsigned char buffer[64];
    ssize_t got;
    while ((got = read(pipe_[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        for (ssize_t i = 0; i < got; ++i)
            came[buffer[i]] = true;
    for (int number : Caught)
        if (came[number])
            Q_EMIT Received(number);
}

}  // namespace kelpo
