#pragma once
// The clipboard a keyboard pastes through, for characters it cannot type:
// taken over for a run of typing, offering one text after another to the
// window typed into, and given back with the user's own content afterwards.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <functional>

namespace kelpo {

class PasteClipboard {
public:
    virtual ~PasteClipboard() = default;
    // Keeps what the clipboard holds and becomes its owner. A desktop lets
    // only the program with the focus do that: called before the program
    // steps out of the target's way.
    virtual void Take() = 0;
    // What the next paste gets.
    virtual void Offer(const QString &text) = 0;
    // Handles events until a program has fetched the offered text, at most
    // `ms`; false if none did (the target took no paste).
    virtual bool WaitFetched(int ms) = 0;
    // A paste gets the user's own content again.
    virtual void GiveBack() = 0;

protected:
    // Handles events until `done` holds, at most `ms`; whether it held.
    static bool WaitUntil(const std::function<bool()> &done, int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done();
    }
};

}  // namespace kelpo
