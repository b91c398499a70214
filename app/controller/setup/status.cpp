// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the memory and drive feature.
#include "AppDelegate.h"
#include "status/StatusFeature.h"

// Hands StatusFeature its widgets, matched by position, and a callback that selects the overlay
// page first and then places the window for it.
void AppDelegate::setUpStatus()
{
    status_ = std::make_unique<StatusFeature>(
        StatusFeature::Controls{piechart, freeMemtf, usedMemtf, wartf1, piechartfordrive, freeSpacetf,
                                usedSpacetf, warValuetf2, testView, cleantabview},
        scheduler(), [this](OverlayPage page) {
            selectPage(page);
            positionHUDWindow();
        });
}
