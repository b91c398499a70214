// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakePortal.h"

#include <gtest/gtest.h>

namespace {
// Answers settings reads over D-Bus from a value the test sets, and sends change signals on
// demand. The object is exported on a private connection whose Qt name is also its bus name, so
// the destructor can release all of it by that one name.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

FakePortal::FakePortal(const QString &name)
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)), name_(name)
{
    EXPECT_TRUE(connection_.registerService(name_));
    EXPECT_TRUE(connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots));
}

FakePortal::~FakePortal()
{
    connection_.unregisterObject(kPath);
    connection_.unregisterService(name_);
    QDBusConnection::disconnectFromBus(name_);
}

void FakePortal::change(const QString &nameSpace, const QString &key, const QVariant &value)
{
    // Only the signal is sent; value stays as it is, so a test that wants later reads to agree
    // sets it too.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    connection_.send(signal);
}

QDBusVariant FakePortal::Read(const QString &nameSpace, const QString &key, const QDBusMessage &message)
{
    ++reads;
    if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme") ||
        !value.isValid()) {
        // Marking the reply as delayed keeps Qt from sending the return value as well, so the
        // error is the only reply and the empty result below goes nowhere.
        message.setDelayedReply(true);
        connection_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                  QStringLiteral("Requested setting not found")));
        return {};
    }
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
}
