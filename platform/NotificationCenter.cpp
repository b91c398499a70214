// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCenter.h"

#include "ModalGate.h"
#include "Scheduler.h"

#include "contract/Identifiers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDebug>
#include <QHash>
#include <QPointer>

namespace platform {

// Implements publish and subscribe twice, over the session bus and inside the process. On the bus,
// post sends a signal, and each observation has its own receiver object whose slot unpacks the
// message and calls the handler. In the process, post picks the matching observations at once and
// calls them from a zero-delay scheduler callback. Both pass handlers through modal::runOrDefer,
// so a delivery can run well after its post. For that reason the callbacks check that the
// receiver, or the centre and its observation, still exist.
const char *const DBusNotificationCenter::path = contract::bus::notificationCenterPath.latin1();
const char *const DBusNotificationCenter::interface = contract::bus::notificationCenterInterface.latin1();
const char *const DBusNotificationCenter::member = "Notification";

namespace {
// Builds the key under which an observation is held. The four strings are filled in by one arg
// call, so a percent sign inside a name is not taken for a place marker. The last part is "*" for
// a null object, "=" for an empty one and "=a" for "a".
QString observationKey(const void *observer, const QString &handler, const QString &name,
                       const QString &object)
{
    // A null object (any object) and an empty one are different observations.
    return QStringLiteral("%1\x1f%2\x1f%3\x1f%4%5")
        .arg(quintptr(observer))
        .arg(handler, name, object.isNull() ? QStringLiteral("*") : QStringLiteral("="), object);
}

// User info travels as a{sv}; nested maps arrive as QDBusArgument.
QVariant fromDBus(const QVariant &value)
{
    // Unwraps one level per call, which is why handle applies it to the info map and then to each
    // value in it.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::MapType)
            return qdbus_cast<QVariantMap>(arg);
        if (arg.currentType() == QDBusArgument::ArrayType)
            return qdbus_cast<QVariantList>(arg);
    }
    return value;
}
} // namespace

// One receiver per observation, so that each can be disconnected on its own and the bus daemon filters
// by its match rule.
class NotificationReceiver : public QObject
{
    Q_OBJECT
public:
    NotificationHandler fn;
    // Cleared by drop. The object outlives its removal until deleteLater takes effect, and this
    // flag stops deliveries in between.
    bool active = true;
public Q_SLOTS:
    void handle(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        // Name, object and user info are needed; the fourth argument, deliverImmediately, is not
        // read here.
        if (args.size() < 3 || !active)
            return;
        Notification n;
        n.name = args.at(0).toString();
        n.object = args.at(1).toString();
        const QVariantMap info = fromDBus(args.at(2)).toMap();
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            n.userInfo.insert(it.key(), fromDBus(it.value()));
        // The action may wait in the modal queue until after the receiver is deleted; the QPointer
        // is null by then.
        QPointer<NotificationReceiver> self(this);
        modal::runOrDefer([self, n] {
            if (self && self->active) {
                auto handler = self->fn; // the handler may remove its own observation
                handler(n);
            }
        });
    }
};

struct DBusNotificationCenter::Private
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    struct Held
    {
        QString name, object;
        NotificationReceiver *receiver;
        const void *observer;
    };
    // Keyed by observationKey. A receiver has no parent object, so it lives until drop schedules
    // its deletion.
    QHash<QString, Held> held;

    void drop(const QString &key)
    {
        auto it = held.find(key);
        if (it == held.end())
            return;
        // Must be the same match list that addObserver passed to connect, since QtDBus finds the
        // connection to undo by comparing these arguments.
        QStringList match{it->name};
        if (!it->object.isNull())
            match << it->object;
        bus.disconnect(QString(), QString::fromLatin1(DBusNotificationCenter::path),
                       QString::fromLatin1(DBusNotificationCenter::interface),
                       QString::fromLatin1(DBusNotificationCenter::member), match, QStringLiteral("ssa{sv}b"),
                       it->receiver, SLOT(handle(QDBusMessage)));
        it->receiver->active = false;
        // Not a plain delete: a handler may remove its own observation, and then this receiver's
        // slot is still on the call stack.
        it->receiver->deleteLater();
        held.erase(it);
    }
};

DBusNotificationCenter::DBusNotificationCenter() : d(std::make_unique<Private>()) {}

DBusNotificationCenter::~DBusNotificationCenter()
{
    // keys() returns a separate list, so drop can erase from the hash during the loop.
    for (const QString &key : d->held.keys())
        d->drop(key);
}

bool DBusNotificationCenter::isConnected() const
{
    return d->bus.isConnected();
}

void DBusNotificationCenter::post(const QString &name, const QString &object, const QVariantMap &userInfo,
                                  bool deliverImmediately)
{
    if (!d->bus.isConnected())
        return; // without a session bus, posts go nowhere
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(member));
    // The order and types must give the signature ssa{sv}b that the receivers connect with. D-Bus
    // has no null string, so a null object travels as an empty one.
    signal << name << object << QVariant::fromValue(userInfo) << deliverImmediately;
    d->bus.send(signal);
}

bool DBusNotificationCenter::addObserver(const void *observer, const QString &handler, const QString &name,
                                         const QString &object, NotificationHandler fn)
{
    const QString key = observationKey(observer, handler, name, object);
    // The handler held first stays in place; the new fn is discarded.
    if (d->held.contains(key))
        return false;
    auto *receiver = new NotificationReceiver;
    receiver->fn = std::move(fn);
    // Entries match the signal's arguments by position: the name is arg0, the object arg1. With a
    // null object the list holds the name alone, so signals for any object pass.
    QStringList match{name};
    if (!object.isNull())
        match << object;
    if (d->bus.isConnected()) {
        const bool ok = d->bus.connect(QString(), QString::fromLatin1(path), QString::fromLatin1(interface),
                                       QString::fromLatin1(member), match, QStringLiteral("ssa{sv}b"),
                                       receiver, SLOT(handle(QDBusMessage)));
        if (!ok)
            qWarning() << "cannot observe" << name << object << d->bus.lastError().message();
    }
    // Recorded even when there is no bus connection, so isObserving and the duplicate check work
    // the same without one.
    d->held.insert(key, Private::Held{name, object, receiver, observer});
    return true;
}

void DBusNotificationCenter::removeObserver(const void *observer, const QString &handler, const QString &name,
                                            const QString &object)
{
    d->drop(observationKey(observer, handler, name, object));
}

void DBusNotificationCenter::removeObserver(const void *observer)
{
    // Collected first: erasing from a QHash moves its entries, so iterating while dropping is unsafe.
    QStringList keys;
    for (auto it = d->held.cbegin(); it != d->held.cend(); ++it)
        if (it->observer == observer)
            keys << it.key();
    for (const QString &key : keys)
        d->drop(key);
}

bool DBusNotificationCenter::isObserving(const void *observer, const QString &handler, const QString &name,
                                         const QString &object) const
{
    return d->held.contains(observationKey(observer, handler, name, object));
}

InProcessNotificationCenter::InProcessNotificationCenter(Scheduler &scheduler)
    : scheduler_(scheduler), alive_(std::make_shared<bool>(true))
{
}

InProcessNotificationCenter::~InProcessNotificationCenter()
{
    *alive_ = false;
}

void InProcessNotificationCenter::post(const QString &name, const QString &object,
                                       const QVariantMap &userInfo, bool deliverImmediately)
{
    Notification n{name, object, userInfo};
    // Recorded before the search for observers, so posts() also shows posts that nobody observes.
    // deliverImmediately is only stored; it does not change the delivery.
    posts_.append(Post{n, deliverImmediately});
    // The receivers are fixed at the time of the post: an observer added before the callback runs
    // does not get this one.
    QList<std::shared_ptr<NotificationHandler>> targets;
    for (const Observation &o : std::as_const(observations_)) {
        if (o.name == name && (o.object.isNull() || o.object == object))
            targets << o.fn;
    }
    if (targets.isEmpty())
        return;
    std::weak_ptr<bool> alive = alive_;
    // Delivered later through the scheduler, like a real channel; an observation removed meanwhile
    // no longer fires.
    scheduler_.after(0, [this, alive, targets, n] {
        for (const auto &fn : targets) {
            // Tested before each handler, since an earlier one may have destroyed the centre. This
            // check has to come before observations_ is touched, as that goes through this.
            auto guard = alive.lock();
            if (!guard || !*guard)
                return;
            // Compares the shared pointers, not the observation's fields. An observation removed
            // and added again has a new pointer and does not receive the older post.
            const bool stillHeld = std::any_of(observations_.cbegin(), observations_.cend(),
                                               [&](const Observation &o) { return o.fn == fn; });
            // The captured pointer keeps the function alive while it runs, even if it removes its
            // own observation.
            if (stillHeld)
                modal::runOrDefer([fn, n] { (*fn)(n); });
        }
    });
}

bool InProcessNotificationCenter::addObserver(const void *observer, const QString &handler,
                                              const QString &name, const QString &object,
                                              NotificationHandler fn)
{
    if (isObserving(observer, handler, name, object))
        return false;
    // The handler is put behind a shared pointer, which also serves post as the identity of this
    // observation.
    observations_.append(
        Observation{observer, handler, name, object, std::make_shared<NotificationHandler>(std::move(fn))});
    return true;
}

void InProcessNotificationCenter::removeObserver(const void *observer, const QString &handler,
                                                 const QString &name, const QString &object)
{
    // QString's == treats null and empty as equal, so isNull is compared as well. Without it,
    // removing the observation of "" would also remove the one for any object.
    observations_.removeIf([&](const Observation &o) {
        return o.observer == observer && o.handler == handler && o.name == name && o.object == object &&
               o.object.isNull() == object.isNull();
    });
}

void InProcessNotificationCenter::removeObserver(const void *observer)
{
    observations_.removeIf([&](const Observation &o) { return o.observer == observer; });
}

bool InProcessNotificationCenter::isObserving(const void *observer, const QString &handler,
                                              const QString &name, const QString &object) const
{
    // The same test as in removeObserver, so whatever is reported as held here can be removed with
    // the same arguments.
    return std::any_of(observations_.cbegin(), observations_.cend(), [&](const Observation &o) {
        return o.observer == observer && o.handler == handler && o.name == name && o.object == object &&
               o.object.isNull() == object.isNull();
    });
}

int InProcessNotificationCenter::observationCount() const
{
    return int(observations_.size());
}

} // namespace platform

#include "NotificationCenter.moc"
