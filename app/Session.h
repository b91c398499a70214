// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few facts several of the window's features read: owned by the controller, handed to each feature by
// reference. A fact only one feature needs stays in that feature.
struct Session
{
    // --- the one-click selection and its run ---

    // --- automatic runs ---
    bool popUpAuto = false;     // a scheduled run is asked for or under way
    bool doTAVIOnCloud = false; // an online run is asked for or under way
    bool applySender = false;   // the scan or fix-issues run under way is an automatic run's
    bool scanUnderWay = false;  // a scan has started and not yet ended: automatic triggers wait

    // --- the scan and its counts ---

    // --- cleans ---
};
