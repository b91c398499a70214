// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/AppFixture.h"
#include "support/FakeEngine.h"

#include "widgets/Widgets.h"
#include "scan/ScanFeature.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace scantest {

using Pairs = std::initializer_list<std::pair<const char *, const char *>>;

// Scan results with nothing found, changed by the given keys.
inline platform::Dictionary results(Pairs changes = {})
{
    platform::Dictionary d;
    const Pairs zero = {
        {"Junk Files", "0.00 KB"},       {"Junk Files Count", "0"},   {"Internet Issues Count", "0"},
        {"System History Count", "0"},   {"Trash Files Count", "0"},  {"Application Junks Count", "0"},
        {"Caches Count", "0"},           {"Cookies Count", "0"},      {"InternetHistory Count", "0"},
        {"DownloadsHistory Count", "0"}, {"RecApps Count", "0"},      {"RecDocs Count", "0"},
        {"RecPlaces Count", "0"},        {"RecServerList Count", "0"}};
    for (const auto &[k, v] : zero)
        d.set(QString::fromLatin1(k), QString::fromLatin1(v));
    for (const auto &[k, v] : changes)
        d.set(QString::fromLatin1(k), QString::fromUtf8(v));
    return d;
}

// Scan results with something in each of the five categories the engine counts.
inline platform::Dictionary resultsInEveryCategory()
{
    return results({{"Junk Files", "2.00 MB"},
                    {"Junk Files Count", "40"},
                    {"Trash Files Count", "3"},
                    {"Internet Issues Count", "4"},
                    {"Caches Count", "4"},
                    {"System History Count", "2"},
                    {"RecDocs Count", "2"},
                    {"Application Junks Count", "5"}});
}

// A stored selection: the check keys named are "YES", the others "NO".
inline void select(platform::Dictionary &d, std::initializer_list<const char *> ticked)
{
    for (const char *key : {"junkFilesCheck", "InternetIssuesCheck", "SystemHistoryCheck", "TrashFilesCheck",
                            "AppsJunkCheck", "binaryFilesCheck", "extensionFilesCheck"})
        d.set(QString::fromLatin1(key), QStringLiteral("NO"));
    for (const char *key : ticked)
        d.set(QString::fromLatin1(key), QStringLiteral("YES"));
}

constexpr const char *engineId = "Kalu-Software.KaluSweepAgent";

// The controller after a later launch (a results store exists), with a fake engine that answers a scan two
// seconds after the request with `scanResults`.
class ScanFixture : public ::testing::Test
{
protected:
    AppFixture f;
    FakeEngine engine{f.bus, f.scheduler};
    AppDelegate &app() { return *f.app; }

    void launchWith(const platform::Dictionary &stored, const platform::Dictionary &scanResults,
                    double answerDelay = 2.0)
    {
        f.writeStore(stored);
        f.workspace.running << QString::fromLatin1(engineId);
        engine.answer(QStringLiteral("Scan Notification"),
                      {{QStringLiteral("All Scan Completed Notification"), QStringLiteral("AllScanCompleted"),
                        answerDelay, scanResults}});
        engine.answer(QStringLiteral("Scan Skipped Notification"), {}, QStringLiteral("ScanSkipped"));
        f.launch();
        f.advance(0.01);
    }
    // Starts a scan and runs it through to the home page.
    void fullScan()
    {
        app().scanIssues();
        f.advance(20);
    }
    int posted(const QString &name) const { return int(f.postedNames().count(name)); }
    QString text(const QWidget *w) const { return ui::text(w); }
    QColor color(const QWidget *w) const { return ui::textColor(w); }
    int page() const { return f.app->tabview->currentIndex(); }
};

} // namespace scantest
