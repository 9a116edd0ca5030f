#pragma once
// What every call to the desktop portal shares: its name and object, and
// the requests. A call that may take a while (one that shows the user a
// dialog) returns at once with the path of a request object and answers
// later through that object's Response signal: a code (0 granted, 1 turned
// down by the user, 2 ended otherwise) and the results. The portal builds
// the path from the caller's bus name and the handle_token it was given, so
// the caller listens there before the call goes out (the answer may come
// before the call's reply).
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class RequestProxy;

namespace kelpo::portal {

inline const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A handle token not used before in this run.
QString NewToken();
// A session handle as the portal hands it out (object path or string).
QString SessionHandle(const QVariant &value);

// Lets go of a proxy, also from inside one of its own signals: no further
// signal of it reaches `receiver`, and it goes once the event loop is back.
template <typename Proxy>
void Release(Proxy *&proxy, const QObject *receiver)
{
    if (!proxy)
        return;
    proxy->disconnect(receiver);
    proxy->deleteLater();
    proxy = nullptr;
}

// How a request ended.
struct Answer {
    enum Outcome {
        Granted,   // response 0
        Refused,   // response 1: the user turned it down
        Ended,     // response 2: the portal ended it otherwise
        Failed,    // the call got an error reply (no portal, no such interface, a broken backend)
        NoAnswer,  // nothing came in the time given
    };
    Outcome Result = Failed;
    QVariantMap Results;  // what the portal answered with
    QString Error;        // Failed: the error, in the portal's words
};

// One request at a time, answered without waiting for it: the event loop
// runs on, and the answer comes through a callback.
class Request : public QObject {
    Q_OBJECT

public:
    // Makes the call with the options it is given (a generated proxy's
    // method); the reply holds the request object's path.
    using Call = std::function<QDBusPendingReply<QDBusObjectPath>(const QVariantMap &options)>;
    using Done = std::function<void(const Answer &)>;

    explicit Request(const QDBusConnection &bus, QObject *parent = nullptr);
    ~Request() override;

    // Calls `call` with `options` and a new handle_token and hands the
    // answer to `done`, once, when it is there or after `timeoutMs` (0: no
    // limit); `done` may make the next request. A request still waiting is
    // cancelled first.
    void Ask(QVariantMap options, const Call &call, int timeoutMs, Done done);
    // Closes the request waiting, which takes its dialog away; its `done`
    // is never called.
    void Cancel();
    bool Waiting() const { return bool(Waiter); }

private:
    // Listens for the answer on the request object at `path`.
    void Listen(const QString &path);
    void Finish(const Answer &answer);
    // Stops listening and forgets the request.
    void Forget();

    QDBusConnection Bus;
    RequestProxy *Object = nullptr;  // the request object listened on
    QTimer Timeout;
    Done Waiter;
    uint Serial = 0;  // tells a late reply to an earlier request apart
};

}  // namespace kelpo::portal
