/*
 * Keeps count of running commands and open boxes, so that a command that changes things is refused
 * while a box waits, and commands handed to RunOrQueue in that time are held until nothing runs or
 * waits. Each WaitingDialogs box holds a CommandGuard::Wait while it is open; the Wait's end
 * lowers the waiting count and tries the queue, as does the end of each entered Command. With
 * Unattended set, no box is shown: messages go to the log, and questions give false, an empty name
 * or the given value.
 */
#include "MainCommandGuard.h"

#include <QDebug>

#include <algorithm>

namespace kelpo {

CommandGuard::Command::Command(CommandGuard &guard, Access access) : guard_(guard)
{
    // Only Access::Changes commands are turned away; others enter even while a box waits. A
    // refused command leaves entered_ false, so its destructor neither lowers running_ nor runs
    // the queue.
    if (access == Access::Changes && guard_.Waiting()) {
        if (guard_.Refused)
            guard_.Refused();
        return;
    }
    entered_ = true;
    ++guard_.running_;
}

CommandGuard::Command::~Command()
{
    if (!entered_)
        return;
    --guard_.running_;
    // Ended fires only when the outermost command ends: with two nested commands, running_ goes 2
    // to 1 (no call), then 1 to 0 (call).
    if (guard_.running_ == 0 && guard_.Ended)
        guard_.Ended();
    guard_.RunQueued();
}

CommandGuard::Wait::~Wait()
{
    --guard_.waiting_;
    guard_.RunQueued();
}

void CommandGuard::RunOrQueue(std::function<void()> command, const QString &key)
{
    if (!Waiting()) {
        command();
        return;
    }
    // A non-empty key drops a repeat: while "save" is queued, a second "save" is ignored and the
    // first one's function runs. An empty key always queues.
    const bool queued = !key.isEmpty() &&
                        std::any_of(queue_.begin(), queue_.end(), [&key](const Pending &p) { return p.key == key; });
    if (!queued)
        queue_.push_back({key, std::move(command)});
}

// Once nothing runs and nothing waits. A queued command that waits in turn
// lets more be queued; they run from this same loop, after it.
void CommandGuard::RunQueued()
{
    if (running_ > 0 || waiting_ > 0 || flushing_)
        return;
    // flushing_ keeps a Command or Wait ending inside next() from starting a second loop; this
    // loop re-checks the counts, so a queued command that opens a box stops it until that box
    // closes.
    flushing_ = true;
    while (!queue_.empty() && running_ == 0 && waiting_ == 0) {
        // The command is moved out and popped before it runs, so anything it queues lands behind
        // the rest.
        const std::function<void()> next = std::move(queue_.front().run);
        queue_.pop_front();
        next();
    }
    flushing_ = false;
}

void WaitingDialogs::Error(const QString &text)
{
    if (Unattended) {
        qWarning("%s", qPrintable(text));
        return;
    }
    const CommandGuard::Wait wait(guard_);
    shown_.Error(text);
}

void WaitingDialogs::Information(const QString &text)
{
    if (Unattended) {
        qInfo("%s", qPrintable(text));
        return;
    }
    const CommandGuard::Wait wait(guard_);
    shown_.Information(text);
}

bool WaitingDialogs::Confirm(const QString &text)
{
    // Unattended, a question is answered no.
    if (Unattended)
        return false;
    const CommandGuard::Wait wait(guard_);
    return shown_.Confirm(text);
}

bool WaitingDialogs::Question(const QString &text)
{
    if (Unattended)
        return false;
    const CommandGuard::Wait wait(guard_);
    return shown_.Question(text);
}

bool WaitingDialogs::ErrorOffering(const QString &text, const QString &action)
{
    if (Unattended) {
        qWarning("%s", qPrintable(text));
        return false;
    }
    const CommandGuard::Wait wait(guard_);
    return shown_.ErrorOffering(text, action);
}

void WaitingDialogs::Plain(const QString &text)
{
    if (Unattended) {
        qInfo("%s", qPrintable(text));
        return;
    }
    const CommandGuard::Wait wait(guard_);
    shown_.Plain(text);
}

bool WaitingDialogs::Ask(const QString &title, const QString &prompt, QString *value)
{
    if (Unattended)
        return false;
    const CommandGuard::Wait wait(guard_);
    return shown_.Ask(title, prompt, value);
}

QString WaitingDialogs::AskBoxed(const QString &title, const QString &prompt, const QString &value)
{
    if (Unattended)
        return value;
    const CommandGuard::Wait wait(guard_);
    return shown_.AskBoxed(title, prompt, value);
}

QString WaitingDialogs::OpenFileName(const QString &title, const QString &filter)
{
    if (Unattended)
        return QString();
    const CommandGuard::Wait wait(guard_);
    return shown_.OpenFileName(title, filter);
}

QString WaitingDialogs::SaveFileName(const QString &title, const QString &filter, const QString &defaultSuffix,
                                     const QString &initialName)
{
    if (Unattended)
        return QString();
    const CommandGuard::Wait wait(guard_);
    return shown_.SaveFileName(title, filter, defaultSuffix, initialName);
}

QString WaitingDialogs::ExecutableFileName(const QString &title)
{
    if (Unattended)
        return QString();
    const CommandGuard::Wait wait(guard_);
    return shown_.ExecutableFileName(title);
}

}  // namespace kelpo
