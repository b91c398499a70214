// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "engine/core/Background.h"
#include "engine/core/Engine.h"
#include "engine/core/Report.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Parses the arguments, runs one preview, clean or cookie-site listing in this process and prints
// it as a table or as JSON. Arguments are checked completely before the engine is built, so a
// usage error has started no work. Preview and clean hand the engine a RunControl that points to
// the counter of a Progress, which a second thread displays, and runAs adds pacing to it for
// background runs. Results go to standard output, progress and complaints to standard error, so
// the JSON can be piped undisturbed.
const char kUsage[] =
    "Usage: Kalu Sweep Agent --preview [--older-than DAYS] [--background] [--json] [--verbose]\n"
    "       Kalu Sweep Agent --clean ITEM... [--older-than DAYS] [--background] [--json] [--verbose]\n"
    "       Kalu Sweep Agent --cookie-sites [--json]\n"
    "\n"
    "Without options the agent runs as the bus service of Kalu TAVI.\n"
    "\n"
    "  --preview         scan and print every result with its value; nothing is changed\n"
    "  --clean ITEM...   clean the items and print what was removed, kept and skipped\n"
    "                    items: junk trash appjunk cache cookies history downloads\n"
    "                           recentapps recentdocs recentplaces recentservers all\n"
    "  --older-than DAYS the trash: only items trashed more than DAYS days ago (0: all of them)\n"
    "  --background      at idle disk and lowest processor priority, pausing while the disks are busy\n"
    "  --cookie-sites    list the sites the browsers hold cookies of, most first; nothing is changed\n"
    "  --json            print one JSON object instead of a table\n"
    "  --verbose         also print each location with its count, what was kept and everything skipped\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "\n"
    "Paths listed in $XDG_CONFIG_HOME/Kalu Software/keep-list are never counted or cleaned, nor the\n"
    "cookies of a site listed there as site:example.com (and of its subdomains); while that list cannot\n"
    "be read or a line of it understood, nothing is cleaned.\n"
    "Exit status: 0 done, 1 something was skipped or the keep-list cannot be used, 2 usage error.\n"
    "KALU_SWEEP_TMP, KALU_SWEEP_VAR_TMP, KALU_SWEEP_VAR_CRASH and KALU_SWEEP_MOUNTS replace /tmp,\n"
    "/var/tmp, /var/crash and /proc/self/mounts (for sandboxes and tests); KALU_SWEEP_NOW (Unix time,\n"
    "later than the clock only) is the moment temporary files and trashed items are judged old against.\n";

// Gives back the exit status 2, so that a caller can report and leave in one return statement.
int usageError(const QString &message)
{
    fprintf(stderr, "Kalu Sweep Agent: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// "Scanning... 12345 files" on standard error while the work runs, when that is a terminal.
class Progress
{
public:
    // Keeps only the pointer, so verb must outlive the object, as a string literal does. Without a
    // terminal no thread starts, but counter can still be used.
    explicit Progress(const char *verb) : verb_(verb)
    {
        if (!isatty(STDERR_FILENO))
            return;
        // Started in the body, not in the initializer list: thread_ is declared before the mutex,
        // the condition variable and done_, and the thread uses all three at once.
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            // wait_for returns false after 100 ms without done_, which redraws the line, and true
            // as soon as done_ is set, which ends the loop. Work that finishes sooner never shows
            // a count.
            while (!cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
                fprintf(stderr, "\r\033[K%s... %lld files", verb_, static_cast<long long>(counter.load()));
                fflush(stderr);
            }
            // Erases the progress line, leaving the cursor at its start for whatever is printed
            // next.
            fprintf(stderr, "\r\033[K");
            fflush(stderr);
        });
    }
    ~Progress()
    {
        {
            // Set under the mutex because the display thread reads done_ under it. Otherwise the
            // notification could fall between its check and its wait, and the end would be noticed
            // only at the next timeout.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        // Not joinable when no thread was started. A running one must be joined here, since
        // destroying a joinable std::thread terminates the program and the thread uses the members
        // below.
        if (thread_.joinable())
            thread_.join();
    }
    // Atomic because the display thread reads it while the work may be adding to it.
    std::atomic<qint64> counter{0};

private:
    const char *verb_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

// Said whatever the options: what the user keeps is not known, so a clean removes nothing.
void sayWhyNothingIsCleaned(const engine::KeepListState &keepList)
{
    fprintf(stderr, "Kalu Sweep Agent: %s\n", qPrintable(keepList.blockedLine()));
}

void print(const QByteArray &text)
{
    fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Flushed at once so that the result comes out before a later message on standard error.
    fflush(stdout);
}

QByteArray cookieSitesTable(const engine::CookieSites &sites)
{
    QByteArray out;
    for (const engine::CookieSite &s : sites.sites) {
        // Counts are padded to 8 columns: 42 gets six spaces in front. A longer number is not cut,
        // it only shifts its line.
        out += QByteArray::number(s.cookies).rightJustified(8) + "  " + s.site.toUtf8() + "  (" +
               s.browsers.join(QStringLiteral(", ")).toUtf8() + ')';
        if (s.kept)
            out += ", kept " + QByteArray::number(s.kept);
        out += '\n';
    }
    for (const QString &line : sites.skipped)
        out += "skipped: " + line.toUtf8() + '\n';
    return out;
}

QByteArray cookieSitesJson(const engine::CookieSites &sites, const engine::KeepListState &keepList)
{
    QJsonArray list;
    // QJsonValue holds these counts as double, which is exact up to 2^53.
    for (const engine::CookieSite &s : sites.sites)
        list.append(QJsonObject{{"site", s.site},
                                {"cookies", double(s.cookies)},
                                {"kept", double(s.kept)},
                                {"browsers", QJsonArray::fromStringList(s.browsers)}});
    QJsonArray skipped;
    for (const QString &line : sites.skipped) {
        // Splits at the first ": ", so "/a/b: locked" becomes path "/a/b" and reason "locked".
        // Without a separator colon is -1, for which left returns the whole line, and the reason
        // is empty.
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        skipped.append(
            QJsonObject{{"path", line.left(colon)}, {"reason", colon < 0 ? QString() : line.mid(colon + 2)}});
    }
    QJsonObject o{
        {"sites", list}, {"keptSites", QJsonArray::fromStringList(keepList.sites)}, {"skipped", skipped}};
    // The key is present only when the keep-list cannot be used, so a reader can test for its
    // presence.
    if (!keepList.unusable.isEmpty())
        o.insert("keepListUnusable", keepList.unusable);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Runs work as an automatic run does when asked to: at background priority, pausing while the disks are
// busy; otherwise as it is.
void runAs(bool background, const engine::Environment &env, engine::RunControl &control,
           const std::function<void()> &work)
{
    if (!background) {
        work();
        return;
    }
    // Declared before pacer, which refers to it, and therefore destroyed after it.
    platform::QtScheduler clock;
    const QString pressure = env.pressureFile, disks = env.diskStatsFile;
    engine::background::Pacer pacer(
        clock, [pressure, disks] { return engine::background::readPressure(pressure, disks); });
    control.pace = [&pacer] { pacer.pace(); };
    engine::background::run(work);
    // control belongs to the caller and outlives pacer, so a callback left in place would refer to
    // a destroyed object.
    control.pace = nullptr;
}

} // namespace

int runCommandLine(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool preview = false, clean = false, cookieSites = false, json = false, verbose = false,
         background = false;
    int olderThan = -1;
    QList<engine::Item> items;
    // A pass of its own, so that help and version win wherever they stand: "--clean junk --help"
    // prints the text and cleans nothing.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(kUsage);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            print("Kalu Sweep Agent " TAVI_VERSION "\n");
            return 0;
        }
    }
    // Item names are accepted once --clean has been seen, with options allowed in between:
    // "--clean junk --json trash" works, "junk --clean" is a usage error.
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--preview"))
            preview = true;
        else if (arg == QLatin1String("--clean"))
            clean = true;
        else if (arg == QLatin1String("--cookie-sites"))
            cookieSites = true;
        else if (arg == QLatin1String("--background"))
            background = true;
        else if (arg == QLatin1String("--older-than")) {
            bool ok = false;
            // Stepping i consumes the number, which would otherwise be taken for an item or an
            // option. As the last argument the option has no value, ok stays false and the usage
            // error follows.
            olderThan = i + 1 < args.size() ? args[++i].toInt(&ok) : -1;
            if (!ok || olderThan < 0 || olderThan > 36500)
                return usageError(QStringLiteral("--older-than needs a number of days (0 to 36500)"));
        } else if (arg == QLatin1String("--json"))
            json = true;
        else if (arg == QLatin1String("--verbose"))
            verbose = true;
        else if (arg.startsWith(QLatin1Char('-')))
            return usageError(QStringLiteral("unknown option %1").arg(arg));
        else if (!clean)
            return usageError(QStringLiteral("unexpected argument %1").arg(arg));
        else if (arg == QLatin1String("all"))
            items << engine::allItems();
        else if (const auto item = engine::itemFromName(arg))
            items << *item;
        else
            return usageError(QStringLiteral("unknown item %1").arg(arg));
    }
    // Each flag counts as 0 or 1, so this rejects both no mode and several at once. Repeating the
    // same option does no harm.
    if (int(preview) + int(clean) + int(cookieSites) != 1)
        return usageError(QStringLiteral("give one of --preview, --clean ITEM... or --cookie-sites"));
    if (clean && items.isEmpty())
        return usageError(QStringLiteral("--clean needs at least one item"));
    // olderThan starts at -1, so even an explicit 0 is recognised as given and rejected here.
    if (cookieSites && (olderThan >= 0 || background || verbose))
        return usageError(QStringLiteral("--cookie-sites takes --json only"));

    const engine::Engine engine(engine::Environment::fromProcess());
    if (cookieSites) {
        engine::KeepListState keepList;
        const engine::CookieSites sites = engine.cookieSites(&keepList);
        print(json ? cookieSitesJson(sites, keepList) : cookieSitesTable(sites));
        if (!keepList.unusable.isEmpty())
            sayWhyNothingIsCleaned(keepList);
        return sites.skipped.isEmpty() && keepList.unusable.isEmpty() ? 0 : 1;
    }
    if (preview) {
        // Declared outside the block, which ends before the result is printed: leaving it joins
        // the display thread and erases its line, so the two cannot mix on a terminal.
        engine::ScanResult scan;
        {
            Progress progress("Scanning");
            engine::RunControl control;
            control.progress = &progress.counter;
            // Without --older-than the -1 becomes 0, which sets no age limit on the trash. The
            // clean below does the same, so both select by the same age.
            control.trashOlderThanDays = std::max(olderThan, 0);
            runAs(background, engine.environment(), control, [&] { scan = engine.scan(control); });
        }
        print(json ? engine::previewJson(scan, verbose) : engine::previewTable(scan, verbose));
        if (!scan.keepList.unusable.isEmpty()) {
            sayWhyNothingIsCleaned(scan.keepList);
            return 1;
        }
        for (const engine::ItemResult &r : scan.items)
            if (!r.clean())
                return 1;
        return 0;
    }

    // Each item once, in the engine's order.
    QList<engine::Item> order;
    // Walking the engine's list instead of the arguments also removes repeats: "all junk" puts
    // junk into items twice but into order once.
    for (engine::Item item : engine::allItems())
        if (items.contains(item))
            order << item;
    QMap<engine::Item, engine::ItemResult> results;
    engine::KeepListState keepList;
    {
        Progress progress("Cleaning");
        engine::RunControl control;
        control.progress = &progress.counter;
        control.trashOlderThanDays = std::max(olderThan, 0);
        runAs(background, engine.environment(), control,
              [&] { results = engine.clean(order, control, &keepList); });
    }
    print(json ? engine::cleanJson(order, results, keepList, verbose)
               : engine::cleanTable(order, results, keepList, verbose));
    if (!keepList.unusable.isEmpty())
        sayWhyNothingIsCleaned(keepList);
    // The full result is already printed by now; a single item that is not clean() is enough for
    // exit status 1.
    for (const engine::ItemResult &r : results)
        if (!r.clean())
            return 1;
    return 0;
}
