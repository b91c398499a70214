// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the details lists and the keep-list page.
#include "AppDelegate.h"
#include "controller/Categories.h"
#include "details/DetailsFeature.h"
#include "platform/Bundle.h"

// Gathers the list views, count fields, unit labels and settings widgets into one Controls value
// and builds details_ from it. The category lists come from the category table through pointers to
// members, the rest from named members of AppDelegate. The widget pointers are read while this
// runs, so the window's controls have to exist before it is called. The path of the executable is
// asked for through a callback, so it is looked up when it is needed and not at set-up.
void AppDelegate::setUpDetails()
{
    DetailsFeature::Controls controls{};
    // The test asks whether the table row names a details view. Rows without one add no entry, so
    // a position in the list does not give the category: the index stored in the entry does.
    for (const CategoryInfo &c : categories())
        if (c.detailsView)
            controls.categories.append({c.index, this->*c.detailsView, c.detailsItems});
    controls.oneClick = doTaviDetailsView;
    controls.junkField = JunkFilestf;
    controls.internetField = InternetIssuestf;
    controls.historyField = SystemHistoryFilestf;
    controls.trashField = TrashFilestf;
    controls.appJunkField = ApplicationJunkFilestf;
    controls.binaryField = BinaryCutterFilestf;
    controls.extensionField = ExtensionIssuestf;
    controls.junkUnit = junkUnitLabel;
    controls.internetUnit = internetUnitLabel;
    controls.historyUnit = historyUnitLabel;
    controls.trashUnit = trashUnitLabel;
    controls.appJunkUnit = appJunkUnitLabel;
    controls.homeFreed = homeFreedLabel;
    controls.autoFreed = autoFreedLabel;
    controls.onlineFreed = onlineFreedLabel;
    controls.autoKept = autoKeptLabel;
    controls.onlineKept = onlineKeptLabel;
    controls.settingsTabs = settingsTabView;
    controls.settingsBoxes[0] = setBox1;
    controls.settingsBoxes[1] = setBox2;
    controls.settingsBoxes[2] = setBox3;
    controls.settingsBoxes[3] = setBox4;
    controls.settingsHint = settingsHint;
    controls.neverClean = {neverCleanList,   neverCleanRemoveButton, neverCleanScanButton,
                           neverCleanStatus, keepSignedInList,       keepSignedInRemoveButton};
    details_ = std::make_unique<DetailsFeature>(
        std::move(controls), services().defaults,
        [this] { return platform::bundle::executablePath(PrivacyCleanerPath); }, scheduler());
}
