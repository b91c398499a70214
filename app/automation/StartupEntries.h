// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;

namespace platform {
class Alert;
class LoginItems;
} // namespace platform

// The companions' launch agents and the front end's own login item.
class StartupEntries : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QAbstractButton *loginItemSwitch; // "launch at login"
    };
    // A bundle of the suite by its name.
    using SuiteBundlePath = std::function<QString(const QString &name)>;

    StartupEntries(Controls controls, platform::Alert &alert, SuiteBundlePath suiteBundlePath,
                   QObject *parent = nullptr);

    bool createScheduleHelperAgent(); // false when its file could not be written
    void createOnlineAgentAgent();
    // Writes or removes the front end's login item.
    void setLoginItem(bool on);
    // Removes the login item and the companions' autostart entries and launch-agent files (not the data
    // directory) and says what was removed.
    void removeAll();

    // Whether the session's login items start this bundle, as found at start; false once removeAll ran.
    void findLoginItem();
    bool loginItemPresent() const { return loginItemPresent_; }

    static bool loginItemExists(const platform::LoginItems &list, const QString &bundle);
    static void enableLoginItem(platform::LoginItems &list, const QString &bundle);
    static void disableLoginItem(platform::LoginItems &list, const QString &bundle);

private:
    Controls controls_;
    platform::Alert &alert_;
    SuiteBundlePath suiteBundlePath_;
    bool loginItemPresent_ = false;
};
