// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppDelegate.h"
#include "maintenance/FixIssuesRun.h"
#include "maintenance/RecommendationsPage.h"
#include "maintenance/Selection.h"

#include "clean/CleanPanels.h"
#include "clean/CleanProgressFeature.h"
#include "clean/HistoryItemsClean.h"
#include "clean/InternetIssuesClean.h"
#include "clean/JunkAndTrashClean.h"
#include "details/DetailsFeature.h"
#include "navigation/LinksFeature.h"
#include "navigation/NavigationFeature.h"
#include "navigation/ToolsFeature.h"
#include "scan/ScanFeature.h"
#include "status/StatusFeature.h"
#include "window/Interface.h"

#include "ui_MainWindow.h"
#include "ui_OverlayWindow.h"
#include "ui_PopUpAutoScheduleCompleted.h"
#include "ui_PopUpAutoScheduleStarted.h"
#include "ui_PopUpOnlineCompleted.h"
#include "ui_PopUpOnlineStarted.h"
#include "ui_SettingsPage.h"

#include <QDebug>
#include <QFileInfo>

AppDelegate::~AppDelegate()
{
    // The closures registered in observe hold this object as a raw pointer, so they must be gone
    // before its members are destroyed, which happens right after this body.
    services_.distributed.removeObserver(this);
    services_.local.removeObserver(this);
}

void AppDelegate::bindOutlets()
{
// The header expands the same list into null member pointers; here each entry becomes an
// assignment from the loaded forms, so no outlet may be used before this has run.
#define OUTLET(Class, name, form) name = interface_.form().name;
#define OUTLET_WINDOW(Class, name, window) name = interface_.window();
#include "platform/Files.h"
#include "window/Outlets.def"
#undef OUTLET
#undef OUTLET_WINDOW
}

namespace {
// The results store, read as the engine reads it (at most 16 MB); one that is there but refused is said.
std::optional<platform::Dictionary> readStore(const QString &store)
{
    // A missing or zero-length file gives no value silently. A directory, or a damaged file of
    // even 10 bytes, gives no value too but is logged.
    auto dictionary = platform::plist::readDictionary(store);
    if (!dictionary) {
        const QFileInfo info(store);
        if (info.exists() && (!info.isFile() || info.size() > 0))
            qWarning().noquote() << "Results store" << store
                                 << "is no property list of at most 16 MB; not read";
    }
    return dictionary;
}
} // namespace

std::optional<platform::Dictionary> AppDelegate::readResultsStore() const
{
    return readStore(path.isEmpty() ? platform::files::resultsStorePath() : path);
}

// False means either that there was no dictionary, and the change was never called, or that the
// write failed after the change had run on the copy in memory.
bool AppDelegate::updateResultsStore(const std::function<void(platform::Dictionary &)> &change)
{
    // Resolved once, so the read and the write use the same file.
    const QString store = path.isEmpty() ? platform::files::resultsStorePath() : path;
    auto dictionary = readStore(store);
    if (!dictionary)
        return false; // an empty or missing store stays as it is
    change(*dictionary);
    return platform::plist::writeAtomically(store, *dictionary);
}

void AppDelegate::postRequest(const QString &name, const QString &object, const QVariantMap &more)
{
    center = &services_.distributed;
    QVariantMap userInfo = contract::fixedUserInfo();
    // Inserted after the fixed entries, so a key present in both takes the caller's value.
    userInfo.insert(more);
    center->post(name, object, userInfo, true);
}

void AppDelegate::observe(const QString &handler, const QString &name, const QString &object,
                          void (AppDelegate::*method)(const platform::Notification &))
{
    // Filled only when still null, whereas postRequest sets it each time.
    if (!center)
        center = &services_.distributed;
    center->addObserver(this, handler, name, object,
                        [this, method](const platform::Notification &n) { (this->*method)(n); });
}

void AppDelegate::stopObserving(const QString &handler, const QString &name, const QString &object)
{
    if (!center)
        center = &services_.distributed;
    // Takes the same handler, name and object as observe; the method pointer plays no part.
    center->removeObserver(this, handler, name, object);
}
