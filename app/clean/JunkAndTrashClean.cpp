// SPDX-License-Identifier: GPL-3.0-or-later
#include "clean/JunkAndTrashClean.h"

#include "Session.h"
#include "widgets/Widgets.h"
#include "contract/DataFiles.h"
#include "contract/Notifications.h"
#include "platform/Files.h"
#include "platform/Scheduler.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <utility>

using namespace cleaning;

namespace {

// The cancel file lives beside the results store; its existence stops a running application-junk clean.
QString cancelFilePath(const QString &resultsStorePath)
{
    // An empty path stands for the platform's default results store.
    const QString store = resultsStorePath.isEmpty() ? platform::files::resultsStorePath() : resultsStorePath;
    // Only the directory of the store is used: a store at /x/store puts the cancel file in /x.
    return QFileInfo(store).absolutePath() + QLatin1Char('/') + contract::files::cancelAppJunk;
}

} // namespace

// The session and the scheduler are held by reference and must outlive this object. The delayed
// calls below capture this, so the object must in turn still exist when they run.
JunkAndTrashClean::JunkAndTrashClean(Controls controls, Hooks hooks, Session &session,
                                     platform::Scheduler &scheduler)
    : c_(controls), hooks_(std::move(hooks)), session_(session), scheduler_(scheduler)
{
}

// Returns a reference into c_, not a copy. Application junk leaves the switch and is returned at
// the end, so every path returns a page.
JunkAndTrashClean::Page &JunkAndTrashClean::page(Kind kind)
{
    switch (kind) {
    case Kind::Junk:
        return c_.junk;
    case Kind::Trash:
        return c_.trash;
    case Kind::AppJunk:
        break;
    }
    return c_.appJunk;
}

// Each kind returns early when its home result has nothing to clean, so the overlay at the end is
// positioned only for a page that was opened.
void JunkAndTrashClean::open(Kind kind)
{
    const Page &p = page(kind);
    switch (kind) {
    case Kind::Junk:
        if (hasNothingToDo(p.result))
            return;
        ui::setText(p.progress, QT_TRANSLATE_NOOP("AppDelegate", "Clean Now"));
        ui::setImage(p.image, QStringLiteral("Junk Files_60x60"));
        hooks_.page.openPage(JunkFiles);
        // The home page's text is reused in brackets: "1.2 GB" becomes "(1.2 GB)".
        ui::setText(c_.junkSize, QStringLiteral("(") + ui::text(p.result) + QStringLiteral(")"));
        break;
    case Kind::Trash:
        if (hasNothingToDo(p.result))
            return;
        ui::setImage(p.image, QStringLiteral("Trash Files_60x60.png"));
        hooks_.page.openPage(TrashFiles);
        ui::setText(p.count, ui::text(p.result));
        break;
    case Kind::AppJunk:
        // A cancel file left from an earlier clean would stop the next one, so it is removed
        // before the page can start anything. This happens even when there turns out to be nothing
        // to clean.
        platform::files::remove(cancelFilePath(hooks_.resultsStore()));
        ui::setHidden(c_.overlay, true);
        if (hasNothingToDo(p.result))
            return;
        ui::setImage(p.image, QStringLiteral("Program_60x60.png"));
        hooks_.page.openPage(ApplicationJunk);
        // Closed mid-clean and opened again, the control still cancels.
        ui::setText(p.label, session_.appJunkCleanCancels ? QT_TRANSLATE_NOOP("AppDelegate", "Cancel")
                                                          : QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
        ui::setText(p.count, ui::text(p.result));
        break;
    }
    hooks_.page.positionOverlay();
}

// Junk and trash ignore a press while their clean runs. Application junk uses the same control to
// start and to cancel, and appJunkCleanCancels tells which of the two a press means.
void JunkAndTrashClean::start(Kind kind)
{
    Page &p = page(kind);
    switch (kind) {
    case Kind::Junk:
        if (session_.junkCleanRunning)
            return;
        // The session's flag is passed along with the control, so the two change together; the
        // guard above reads that flag on the next press.
        showCleanRunning(p.start, true, &session_.junkCleanRunning);
        ui::setText(p.progress, QT_TRANSLATE_NOOP("AppDelegate", "Please Wait..."));
        ui::setText(p.working, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning..."));
        ui::setText(p.label, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
        ui::setImage(p.image, QStringLiteral("Animation.gif"));
        ui::setAnimates(p.image, true);
        // The observation and the progress come before the post, so that a quick answer is not
        // missed.
        hooks_.holdCompletion(kind);
        hooks_.page.beginProgress(p.bar, {contract::requests::junkClean.name}, {QStringLiteral("junk")});
        hooks_.post(kind);
        break;
    case Kind::Trash:
        if (session_.trashCleanRunning)
            return;
        showCleanRunning(p.start, true, &session_.trashCleanRunning);
        ui::setText(p.progress, QT_TRANSLATE_NOOP("AppDelegate", "Please Wait..."));
        ui::setText(p.working, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning..."));
        ui::setImage(p.image, QStringLiteral("Animation.gif"));
        ui::setAnimates(p.image, true);
        ui::setText(p.label, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
        hooks_.holdCompletion(kind);
        hooks_.page.beginProgress(p.bar, {contract::requests::trashClean.name}, {QStringLiteral("trash")});
        hooks_.post(kind);
        break;
    case Kind::AppJunk:
        if (session_.appJunkCleanCancels) {
            // A second press cancels: the engine watches for the file, nothing is posted.
            session_.appJunkCleanCancels = false;
            hooks_.endWait(kind); // the cancel is the user's: nothing more is awaited
            // Held before the file is created, because the engine may react as soon as the file
            // exists.
            hooks_.holdCancelConfirmation();
            const QString cancelFile = cancelFilePath(hooks_.resultsStore());
            // Removing first makes sure that the file created next is a new one, even if an older
            // one was still there.
            platform::files::remove(cancelFile);
            platform::files::createEmptyFile(cancelFile);
            hooks_.page.closePage();
            ui::setText(p.label, QT_TRANSLATE_NOOP("AppDelegate", "Clean"));
            return;
        }
        startAppJunk();
        // Stays set until a cancelling press, the completion or a release clears it. Meanwhile
        // open() labels the control "Cancel", even if the page was closed in between.
        session_.appJunkCleanCancels = true;
        break;
    }
}

// The start control is not marked as running here, unlike for junk and trash, since it must take
// the cancelling press. The cancel file has to be gone by now, which open() sees to.
void JunkAndTrashClean::startAppJunk()
{
    const Page &p = c_.appJunk;
    ui::setText(p.working, QT_TRANSLATE_NOOP("AppDelegate", "Cleaning... "));
    ui::setText(p.progress, QT_TRANSLATE_NOOP("AppDelegate", "Please Wait..."));
    ui::setText(p.label, QT_TRANSLATE_NOOP("AppDelegate", "Cancel"));
    ui::setImage(p.image, QStringLiteral("Animation.gif"));
    ui::setAnimates(p.image, true);
    hooks_.holdCompletion(Kind::AppJunk);
    hooks_.page.beginProgress(p.bar, {contract::requests::appJunkClean.name}, {QStringLiteral("appjunk")});
    hooks_.post(Kind::AppJunk);
}

// Ends the progress at once, but shows junk and trash as cleaned 2 seconds later. Their running
// flags stay set during that time, so a press on start is still ignored. Application junk is shown
// as cleaned without delay.
void JunkAndTrashClean::completed(Kind kind)
{
    hooks_.page.endProgress(page(kind).bar);
    if (kind == Kind::AppJunk)
        showCleaned(kind);
    else
        scheduler_.after(2.0, [this, kind] { showCleaned(kind); });
}

void JunkAndTrashClean::showCleaned(Kind kind)
{
    Page &p = page(kind);
    // The answer has arrived, so the wait ends before the controls are given back.
    hooks_.endWait(kind);
    switch (kind) {
    case Kind::Junk:
        showCleanRunning(p.start, false, &session_.junkCleanRunning);
        break;
    case Kind::Trash:
        showCleanRunning(p.start, false, &session_.trashCleanRunning);
        break;
    case Kind::AppJunk:
        session_.appJunkCleanCancels = false; // the clean is over: the next press starts one
        break;
    }
    ui::setTextColor(p.count, ui::cleanGreen());
    ui::setText(p.count, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
    ui::setText(p.progress, QT_TRANSLATE_NOOP("AppDelegate", "Cleaned"));
    ui::setAnimates(p.image, false);
    // The result is set to zero outright; nothing is subtracted, because each of these kinds is
    // cleaned as a whole.
    ui::setText(p.result, QStringLiteral("0"));
    // Junk has a second size label on its page, which must not keep the old size.
    if (kind == Kind::Junk)
        ui::setText(c_.junkSize, QStringLiteral("0"));
    ui::setHidden(p.homeImage, false);
    switch (kind) {
    case Kind::Junk:
        // The page stays for another second so that "Cleaned" can be read: it closes about 3
        // seconds after the engine's answer, 2 from completed() and 1 from here.
        scheduler_.after(1.0, [this] { hooks_.page.closePage(); });
        qInfo().noquote() << " Junk Clean Completed";
        break;
    case Kind::Trash:
        scheduler_.after(1.0, [this] { hooks_.page.closePage(); });
        qInfo().noquote() << " Trash Clean Completed";
        break;
    case Kind::AppJunk:
        // Application junk has no delay in either step, so its page closes as soon as the answer
        // is handled.
        hooks_.page.closePage();
        qInfo().noquote() << " App Junk Clean Completed";
        break;
    }
    // For junk and trash this runs before the delayed close, while the page is still showing.
    hooks_.page.cleaned();
    ui::setHidden(p.recommendation, true);
}

// Puts a page back to its idle look without a completed clean: the counts, the home result and the
// done mark are left as they are.
void JunkAndTrashClean::release(Kind kind)
{
    struct Rest
    {
        const char *picture;
        const char *idle;
    };
    // QT_TRANSLATE_NOOP only marks the text for the translation files and yields it unchanged, so
    // it can be kept in a static table.
    static const Rest junk{"Junk Files_60x60", QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")};
    static const Rest trash{"Trash Files_60x60.png", QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")};
    static const Rest appJunk{"Program_60x60.png", QT_TRANSLATE_NOOP("AppDelegate", "Clean Now")};
    Page &p = page(kind);
    hooks_.endWait(kind);
    // Starts at the application junk entry, so the pointer is valid for every kind; junk and trash
    // replace it below.
    const Rest *rest = &appJunk;
    switch (kind) {
    case Kind::Junk:
        rest = &junk;
        showCleanRunning(p.start, false, &session_.junkCleanRunning);
        break;
    case Kind::Trash:
        rest = &trash;
        showCleanRunning(p.start, false, &session_.trashCleanRunning);
        break;
    case Kind::AppJunk:
        // Without this the next press would create the cancel file instead of starting a clean.
        session_.appJunkCleanCancels = false;
        break;
    }
    showPageAtRest(p.image, rest->picture, p.progress, rest->idle, p.working, p.label);
    // The progress is discarded here, whereas completed() ends it.
    hooks_.page.forgetProgress(p.bar);
}
