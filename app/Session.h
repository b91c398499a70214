// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few facts several of the window's features read: owned by the controller, handed to each feature by
// reference. A fact only one feature needs stays in that feature.
struct Session
{
    // --- the one-click selection and its run ---
    // Recomputed from the pages by the selection's checks (checkValuesOfAllItems, checkBoxSelection,
    // isNothingSelected): every category's result is zero or was skipped; the same for the ticked ones;
    // no category is ticked.
    bool allValuesZeroOrSkipped = false;
    bool allValuesZeroOrSkippedWithCB = false;
    bool nothingSelected = false;
    // The one-click run: stopped by the user, and the weight of the engine's groups still to report.
    bool fixIssuesCancelled = false;
    int fixIssuesAwaited = 0;

    // --- automatic runs ---
    bool popUpAuto = false;     // a scheduled run is asked for or under way
    bool doTAVIOnCloud = false; // an online run is asked for or under way
    bool applySender = false;   // the scan or fix-issues run under way is an automatic run's
    bool scanUnderWay = false;  // a scan has started and not yet ended: automatic triggers wait

    // --- the scan and its counts ---

    // --- cleans ---
    // A junk or trash clean was posted from its page and is neither answered nor released: its start
    // control cannot post it again.
    bool junkCleanRunning = false;
    bool trashCleanRunning = false;
    // The application junk clean was posted from its page and has not ended: the next press of its control
    // cancels it, and the control says "Cancel". A new scan ends that.
    bool appJunkCleanCancels = false;
    // What the home page counts of internet issues and of system history while their items are cleaned one
    // by one: set when scan results are shown, lowered by each item's answer.
    int internetIssuesLeft = 0;
    int systemHistoryLeft = 0;
};
