// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few facts several of the window's features read: owned by the controller, handed to each feature by
// reference. A fact only one feature needs stays in that feature.
struct Session
{
    // --- the one-click selection and its run ---

    // --- automatic runs ---

    // --- the scan and its counts ---

    // --- cleans ---
    // A junk or trash clean was posted from its page and is neither answered nor released: its start
    // control cannot post it again.
    bool junkCleanRunning = false;
    bool trashCleanRunning = false;
};
