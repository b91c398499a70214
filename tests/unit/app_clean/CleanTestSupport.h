// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/AppFixture.h"
#include "unit/app_scan/ScanTestSupport.h"

#include "widgets/Widgets.h"

#include "platform/Files.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <initializer_list>

namespace cleantest {

// Scan results with nothing found, changed by the given keys.
using scantest::results;

inline const char *const checkKeys[] = {"junkFilesCheck",     "InternetIssuesCheck", "SystemHistoryCheck",
                                        "TrashFilesCheck",    "AppsJunkCheck",       "binaryFilesCheck",
                                        "extensionFilesCheck"};

// The controller after a later launch, with scan results on its pages.
class CleanFixture : public ::testing::Test
{
protected:
    AppFixture f;
    AppDelegate &app() { return *f.app; }

    // Launches on a store holding these results and the ticked check keys, then presents the results as
    // after a scan.
    void present(const platform::Dictionary &found, std::initializer_list<const char *> ticked = {})
    {
        platform::Dictionary stored = found;
        for (const char *key : checkKeys)
            stored.set(QString::fromLatin1(key), QStringLiteral("NO"));
        for (const char *key : ticked)
            stored.set(QString::fromLatin1(key), QStringLiteral("YES"));
        f.writeStore(stored);
        f.workspace.running << QStringLiteral("Kalu-Software.KaluSweepAgent");
        f.launch();
        app().session.scanPerformed = true;
        app().getBrowserJunkValue();
        f.advance(0.01);
        clearPosts();
    }

    // A completion from the engine, delivered.
    void complete(const char *name, const char *object)
    {
        completions_ << f.bus.posts().size();
        f.bus.post(QString::fromLatin1(name), QString::fromLatin1(object), {}, true);
        f.scheduler.runPending();
    }

    // The names of the front end's own posts, in order (the completions posted by the test left out).
    QStringList posted() const
    {
        QStringList names;
        const auto &posts = f.bus.posts();
        for (int i = 0; i < posts.size(); ++i) {
            if (!completions_.contains(i))
                names << posts[i].notification.name;
        }
        return names;
    }
    void clearPosts()
    {
        f.bus.clearPosts();
        completions_.clear();
    }
    bool overlayShown() { return app().testView->isVisible(); }
    QString text(const QWidget *w) const { return ui::text(w); }
    QColor color(const QWidget *w) const { return ui::textColor(w); }
    bool observing(const char *handler, const char *name, const char *object)
    {
        return f.bus.isObserving(f.app.get(), QString::fromLatin1(handler), QString::fromLatin1(name),
                                 QString::fromLatin1(object));
    }
    QString cancelFile() const { return f.home.dataDirectory() + "/Cancel.txt"; }

private:
    QList<qsizetype> completions_;
};

} // namespace cleantest
