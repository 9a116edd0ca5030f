#include "PortalRequest.h"

#include "portal_request.h"

#include <QDBusPendingCallWatcher>
#include <QVariant>

namespace kelpo::portal {

QString NewToken()
{
    static uint counter = 0;
    return QStringLiteral("kelpo%1").arg(++counter);
}

QString SessionHandle(const QVariant &value)
{
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : value.toString();
}

Request::Request(const QDBusConnection &bus, QObject *parent) : QObject(parent), Bus(bus)
{
    Timeout.setSingleShot(true);
    connect(&Timeout, &QTimer::timeout, this, [this] {
        Object->Close();
        Finish({Answer::NoAnswer, {}, {}});
    });
}

Request::~Request()
{
    Cancel();
}

void Request::Ask(QVariantMap options, const Call &call, int timeoutMs, Done done)
{
    Cancel();
    const QString token = NewToken();
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = Bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    Listen(DesktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);
    Waiter = std::move(done);
    if (timeoutMs > 0)
        Timeout.start(timeoutMs);
    auto *watch = new QDBusPendingCallWatcher(call(options), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, serial = Serial](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        // The answer may come before the call's reply: then this request is
        // over (and the next one may have begun).
        if (serial != Serial)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            Finish({Answer::Failed, {}, error.message().isEmpty() ? error.name() : error.message()});
            return;
        }
        // Portals older than the handle_token convention pick a path of
        // their own.
        const QString path = reply.value().path();
        if (!path.isEmpty() && path != Object->path())
            Listen(path);
    });
}

// An empty path: listens no more.
void Request::Listen(const QString &path)
{
    Release(Object, this);
    if (path.isEmpty())
        return;
    Object = new RequestProxy(Service, path, Bus, this);
    connect(Object, &RequestProxy::Response, this, [this](uint code, const QVariantMap &results) {
        Finish({code == 0 ? Answer::Granted : code == 1 ? Answer::Refused : Answer::Ended, results, {}});
    });
}

void Request::Cancel()
{
    if (!Waiter)
        return;
    Object->Close();
    Forget();
}

void Request::Finish(const Answer &answer)
{
    const Done done = std::move(Waiter);
    Forget();
    done(answer);
}

void Request::Forget()
{
    Waiter = nullptr;
    Timeout.stop();
    ++Serial;
    Listen(QString());
}

}  // namespace kelpo::portal
