// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppearancePortal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>

namespace platform {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNameSpace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kTimeoutMs = 500;
} // namespace

AppearancePortal::AppearancePortal(const QString &service, QObject *parent)
    : QObject(parent), service_(service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Heard from any sender and checked against the portal's owner when it comes: a match on the name
    // alone misses a change sent before the bus has told who owns the name.
    // The slot's argument types are looked up by name: QDBusVariant's must be known before the connect.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(QString(), kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(service_, kPath, kInterface, QStringLiteral("Read"));
    read << kNameSpace << kKey;
    firstAnswer_ = new QDBusPendingCallWatcher(bus.asyncCall(read, kTimeoutMs), this);
    connect(firstAnswer_, &QDBusPendingCallWatcher::finished, this, &AppearancePortal::answered);
}

void AppearancePortal::waitForFirstAnswer()
{
    if (!firstAnswer_)
        return;
    const QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
    if (!names || !names->isServiceRegistered(service_).value())
        return;
    QDBusPendingCallWatcher *call = firstAnswer_;
    call->waitForFinished(); // delivers finished() itself
    if (firstAnswer_ == call)
        answered(call);
}

void AppearancePortal::answered(QDBusPendingCallWatcher *call)
{
    if (!call || call != firstAnswer_)
        return;
    firstAnswer_ = nullptr;
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError())
        return; // no portal, or one without the appearance settings
    take(reply.value().variant());
}

void AppearancePortal::settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    if (nameSpace != kNameSpace || key != kKey)
        return;
    if (calledFromDBus()) {
        const QDBusConnectionInterface *names = connection().interface();
        if (!names || message().service() != names->serviceOwner(service_).value())
            return; // not the portal
    }
    take(value.variant());
}

void AppearancePortal::take(const QVariant &value)
{
    // Read answers a variant that holds the variant of the value.
    QVariant v = value;
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint number = v.toUInt(&ok);
    const Preference preference = ok && number <= 2 ? Preference(number) : Preference::None;
    if (preference == preference_)
        return;
    preference_ = preference;
    emit preferenceChanged(preference_);
}

} // namespace platform
