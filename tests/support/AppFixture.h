// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TempHome.h"

#include "AppDelegate.h"
#include "window/Interface.h"

#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QWidget>

#include <memory>
#include <optional>

// The front end's controller on a temporary home, with the real windows (offscreen) and fakes for
// everything else: a virtual clock, an in-process stand-in for the session bus, a recording workspace
// and alert. The suite folder is a temporary one holding the companions' Info.plist files.
class AppFixture
{
public:
    AppFixture();
    ~AppFixture();

    TempHome home;
    platform::VirtualScheduler scheduler;
    platform::InProcessNotificationCenter bus{scheduler};
    platform::InProcessNotificationCenter local{scheduler};
    platform::RecordingWorkspace workspace;
    platform::RecordingAlert alert;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<Interface> interface;
    std::unique_ptr<AppDelegate> app;
    int terminateCalls = 0;
    int activateCalls = 0;           // requests to bring the application to the front
    bool statusAreaAvailable = true; // what the desktop says about its status area

    QString suiteFolder() const;
    QString mainBundle() const; // <suite>/Kalu TAVI.app
    QString helpPage() const;   // in the main bundle's resources
    // awakeFromNib, then the launch sequence.
    void launch();
    void advance(double seconds) { scheduler.advance(seconds); }

    void writeStore(const platform::Dictionary &dictionary) const;
    void writeEmptyStore() const;
    std::optional<platform::Dictionary> store() const;
    // The names of the requests posted on the bus so far, in order.
    QStringList postedNames() const;
};

// A control or widget of the loaded windows by its objectName; null when there is none of that kind.
template <typename T = QWidget> T *findNamed(const Interface &ui, const char *name)
{
    for (QWidget *root : ui.roots()) {
        if (root->objectName() == QLatin1String(name))
            return qobject_cast<T *>(root);
        if (T *found = root->findChild<T *>(QLatin1String(name)))
            return found;
    }
    return nullptr;
}
