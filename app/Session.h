// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PropertyList.h"

#include <QString>
#include <QtGlobal>

#include <optional>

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
    bool scanSkipped = false;   // the scan under way, or the last one, was skipped: its results are not shown
    bool scanPerformed = false; // a scan ran since the launch: the pages show this run's figures
    // The results store as the last presentation read it: what the cleans and the run measure against.
    std::optional<platform::Dictionary> savedStock;
    // The issues the presentation counted, less what the ticked categories take off.
    quint64 totalissues = 0;

    // --- cleans ---
    // A junk or trash clean was posted from its page and is neither answered nor released: its start
    // control cannot post it again.
    bool junkCleanRunning = false;
    bool trashCleanRunning = false;

    // --- the window and its navigation ---
    // The window was closed, or a launch of the schedule helper left it unshown: runs report only through
    // the status item and the pop-ups.
    bool windowisclosed = false;
    // The link file's addresses (URL.dat): the links open them, the pop-ups' like control the first.
    QString Facebookstring, Googleplusstring, FAQstring, CloudControlstring, Twitterstring, Helpstring,
        Supportstring;
    // The one-click page's skip mark: an underlined "skip" in the colour scheme's blue, as markup.
    QString attrString;
    // The application junk clean was posted from its page and has not ended: the next press of its control
    // cancels it, and the control says "Cancel". A new scan ends that.
    bool appJunkCleanCancels = false;
    // What the home page counts of internet issues and of system history while their items are cleaned one
    // by one: set when scan results are shown, lowered by each item's answer.
    int internetIssuesLeft = 0;
    int systemHistoryLeft = 0;
};
