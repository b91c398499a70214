// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logic/Category.h"
#include "platform/PropertyList.h"
#include "platform/Scheduler.h"
#include "scan/ScanTexts.h"
#include "window/Pages.h"

#include <QCoreApplication>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QTime;
struct Session;

namespace platform {
struct Notification;
} // namespace platform

// The scan: its start and request, the scanning page and its skip, the engine's answer, and the
// presentation of the results on the home, one-click and clean pages (or of the stored ones at a later
// start), with what an automatic run does next.
class ScanFeature
{
    // The window's texts share the controller's translation context.
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)
public:
    // A category with results in the store: its home row, its one-click copy and its recommendation.
    struct CategoryRow
    {
        Category index;
        QLatin1String resultKey; // the store's count (the junk size for junk files)
        QLabel *result = nullptr;
        QLabel *countCopy = nullptr;
        QFrame *recommendationBox = nullptr;
        QAbstractButton *recommendationLabel = nullptr;
    };
    struct Controls
    {
        ScanTexts::Controls texts;
        QLabel *animation = nullptr; // the scanning page's moving image
        QAbstractButton *allTools = nullptr, *settings = nullptr;
        QLabel *status = nullptr;   // the home page's headline
        QLabel *subtitle = nullptr; // the home page's subtitle: when the scan shown ran
        QFrame *binaryBox = nullptr, *extensionBox = nullptr; // recommendations without results
        QList<CategoryRow> rows;                              // in category order
        std::array<QLabel *, CategoryCount> results{};        // the home page's result fields
        // The clean pages' item counts.
        QLabel *caches = nullptr, *cookies = nullptr, *history = nullptr, *downloads = nullptr;
        QLabel *recentApps = nullptr, *recentDocs = nullptr, *recentPlaces = nullptr, *serverList = nullptr;
        QLabel *junkCount = nullptr; // the junk clean page's
    };
    // The marks of the home page's four areas, shown as the scan goes on.
    enum class Mark { Manage, Enhance, Recover, Optimize };
    // What the scan needs from the controller: the engine channel, the results store and the work of the
    // other areas, each named by the operation it calls.
    struct Callbacks
    {
        // The engine channel.
        std::function<void()> askEngine;          // holds the scan's observations, then asks for the scan
        std::function<void()> tellEngineSkipped;  // the engine is told the scan was skipped
        std::function<void()> stopAwaitingAnswer; // the scan's answer is no longer awaited
        std::function<void()> bringToFront;       // the window, unless no front end is there
        // The results store: its path as set at launch, a fresh read, a change written back.
        std::function<QString()> storeFile;
        std::function<std::optional<platform::Dictionary>()> readResults;
        std::function<bool(const std::function<void(platform::Dictionary &)> &)> changeResults;
        // The other areas.
        std::function<void()> releaseCleans; // clean controls whose answer never came
        std::function<void()> resetPages;    // the one-click, clean and mark images as a scan starts
        std::function<void(MainPage)> showPage;
        std::function<void(Mark)> showMark;
        std::function<void()> showDetails;   // the details lists of the results presented
        std::function<void()> colourResults; // the results of the categories that clean, in red
        std::function<void()> showUnits;     // the home rows' units for their counts
        std::function<void(Category)> markNothingToClean;
        std::function<void()> nameRecommendations;
        std::function<void()> deselectCleanChecks; // the internet and system history pages' ticks
        std::function<void()> showHomeTexts;       // the home page's two texts for the selection
        std::function<bool()> storeSelection;      // the one-click selection and settings, stored
        std::function<void()> showSelection;       // the one-click page's status of each category
        // The selection's checks, kept in the session.
        std::function<void()> checkResults;
        std::function<void()> checkTicked;
        std::function<bool()> checkNothingTicked;
        std::function<void()> fixTicked; // the fix-issues run of the ticked categories
        // Automatic runs: a key of "infoTransactional.plist", the end of a run in its pop-up, and an online
        // run's outcome in its completed pop-up.
        std::function<bool(const QString &key, const QString &value)> storeTransactional;
        std::function<void(const QString &countText, const QString &failure)> automaticRunEnded;
        std::function<void(const QString &countText)> onlineRunEnded;
        std::function<QString(const QTime &)> timeText; // to the minute
    };

    ScanFeature(Controls controls, Session &session, platform::Scheduler &scheduler, Callbacks callbacks);
    ScanFeature(const ScanFeature &) = delete;
    ScanFeature &operator=(const ScanFeature &) = delete;

    // The launch values.
    void reset();

    // A new scan: what an earlier one left pending is dropped, the scanning page shows, and the request
    // follows one second later.
    void start();
    void sendRequest();
    // The engine's answers: the whole scan (results shown 4 s later) and its three parts.
    void completed(const platform::Notification &notification);
    enum class Part { System, Browser, Recents };
    void partCompleted(Part part);
    // The scanning page's skip: the engine is told, the store's figures shown as they are.
    void skipOnPage();
    // A skip that stores the selection and ends an online run as skipped.
    void skipRun();
    void skipPressed();
    // No later step, mark or presentation of this scan's is shown.
    void stopTimers();
    void showStep(int step) { texts_.showStep(step); }
    void startTexts() { texts_.start(); }
    // The home page after the optimize mark; an online run that found nothing to fix ends there.
    void showHomePage();
    void showHomePageSoon(); // 2 s on; a new scan cancels it
    // The engine answered: the results store's figures are shown, once the store can be read.
    void presentResults();
    void presentSkipped();
    // At a later start: the last scan's stored figures, writing nothing and starting nothing.
    void presentStored();
    // After a clean, the figures the pages show go into the results store: a later start shows what is
    // left, not the scan's figures from before the clean.
    void storeShown();
    // The engine went away before it answered: the window is the user's again, and says so.
    void engineStopped();
    // The issues of the categories shown, for the runs' counts.
    quint64 totalIssues();

    // What the scanning page and the engine's answers left.
    int scanStringCount() const { return texts_.step(); }
    const QList<QLabel *> &scanTextFields() const { return texts_.resultFields(); }
    const platform::Timer &skippedOptimizeTimer() const { return skippedOptimizeTimer_; }
    bool systemScanCompleted() const { return systemScanCompleted_; }
    bool browserScanCompleted() const { return browserScanCompleted_; }
    bool recentsScanCompleted() const { return recentsScanCompleted_; }

private:
    // Shared body of presenting a scan's results, a skipped scan's and, at a later start, the stored ones.
    enum class Presentation { Scan, Skipped, Stored };
    void present(Presentation kind);
    // The engine scanned but the results store holds no results of it (not written, or unreadable): no new
    // scan is shown, and the user is told why.
    void resultsNotShown(const QString &headline, const QString &why);
    void showLastScanTime();
    void enableTools(bool enabled);
    QString storedText(const QString &key) const;

    Controls c_;
    Session &session_;
    platform::Scheduler &scheduler_;
    Callbacks cb_;
    ScanTexts texts_;
    bool systemScanCompleted_ = false;
    bool browserScanCompleted_ = false;
    bool recentsScanCompleted_ = false;
    // The marks' timers: manage, enhance and recover while scanning, optimize after a skip.
    platform::Timer manageTimer_, enhanceTimer_, recoverTimer_, skippedOptimizeTimer_;
    platform::Timer presentationTimer_; // the results shown 4 s after the engine's answer
    platform::Timer optimizeTimer_;     // the optimize mark of a presentation not skipped
    platform::Timer homePageTimer_;     // the home page after the optimize mark
    platform::Timer storeRetryTimer_;   // the store looked for again while it is missing
    int storeRetries_ = 0;
};
