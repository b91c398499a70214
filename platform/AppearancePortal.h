// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusContext>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace platform {

// The desktop's choice between a light and a dark look, as the freedesktop settings portal states it
// (namespace "org.freedesktop.appearance", key "color-scheme"), followed while the program runs. Without a
// portal, or on a desktop that states nothing, the preference is None.
class AppearancePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    enum class Preference { None = 0, Dark = 1, Light = 2 };

    static QString defaultService() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    explicit AppearancePortal(const QString &service = defaultService(), QObject *parent = nullptr);

    Preference preference() const { return preference_; }
    // Waits for the first answer when the portal runs already (never longer than a short time-out), so that
    // the windows can start in the look the desktop asks for. A portal that is not running is not waited
    // for: its answer comes when it has started.
    void waitForFirstAnswer();

    // The portal's SettingChanged signal (public: the bus calls it by name).
    Q_SLOT void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

signals:
    void preferenceChanged(platform::AppearancePortal::Preference preference);

private:
    void answered(QDBusPendingCallWatcher *call);
    void take(const QVariant &value);

    QString service_;
    Preference preference_ = Preference::None;
    QDBusPendingCallWatcher *firstAnswer_ = nullptr;
};

} // namespace platform
