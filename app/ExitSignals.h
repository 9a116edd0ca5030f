#pragma once
// The signals that ask the program to end (SIGTERM at shutdown or from
// `kill`, SIGHUP when its terminal goes, SIGINT from Ctrl+C) come as
// Received() in the event loop, also while a box runs a loop of its own, so
// the work can be saved before the program ends.
//
// The handler only writes the signal's number into a pipe; a socket notifier
// reads it. One object per process; destroying it gives the signals back
// their earlier handling. A signal that was ignored when the object is made
// (nohup, a background job of a script) stays ignored.
#include <QObject>

#include <signal.h>

namespace kelpo {

class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

Q_SIGNALS:
    // Once for each signal that came since the last report, however often
    // it came.
    void Received(int signal);

private:
    void ReadPipe();

    static constexpr int Caught[] = {SIGTERM, SIGHUP, SIGINT};
    static constexpr int CaughtCount = sizeof(Caught) / sizeof(Caught[0]);
    int pipe_[2] = {-1, -1};
    struct sigaction earlier_[CaughtCount] = {};
    bool installed_[CaughtCount] = {};
};

}  // namespace kelpo
