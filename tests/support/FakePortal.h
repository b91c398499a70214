// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

// A stand-in for the freedesktop settings portal on the real session bus, on a connection of its own under
// a name of the test's own: Read answers as xdg-desktop-portal does (a variant holding the variant of the
// value), change() sends SettingChanged.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // name: a bus name of the test's own; every instance also gets a connection of its own.
    explicit FakePortal(const QString &name);
    ~FakePortal() override;
    void change(const QString &nameSpace, const QString &key, const QVariant &value);

    QVariant value; // what Read answers for the appearance's colour scheme; none: an error
    int reads = 0;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key, const QDBusMessage &message);

private:
    QDBusConnection connection_;
    QString name_;
};
