// SPDX-License-Identifier: GPL-3.0-or-later
#include "navigation/NavigationFeature.h"

#include "Session.h"
#include "widgets/Theme.h"
#include "widgets/Widgets.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <QWindow>

// Keeps the overlay window's lower-left corner on the main window's while the main window moves.
class NavigationFeature::OverlayFollower : public QObject
{
public:
    // The filter lets this object see the main window's events without subclassing it. Qt drops
    // the filter when either object is destroyed.
    OverlayFollower(QWidget *main, QWidget *overlay) : main_(main), overlay_(overlay)
    {
        main_->installEventFilter(this);
    }
    void place()
    {
        // The QPointers turn null when their widget is destroyed, so a late call does nothing.
        if (!main_ || !overlay_)
            return;
        const QRect frame = main_->frameGeometry();
        const int overlayHeight = overlay_->frameGeometry().height();
        // Aligns the bottom edges: with the main frame's top at 100, its height 600 and an overlay
        // 200 high, the overlay's top is 500 and both end at 700. QRect::bottom() would be one
        // pixel less than top plus height.
        overlay_->move(frame.left(), frame.top() + frame.height() - overlayHeight);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize counts too, as it can shift the lower edge without a move. A hidden overlay is
        // left alone, because showOverlay() places it anyway.
        if (watched == main_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            overlay_ && overlay_->isVisible())
            place();
        // The event is only observed: returning true would keep it from the main window.
        return false;
    }

private:
    QPointer<QWidget> main_;
    QPointer<QWidget> overlay_;
};

// The three report functions are called without a test, and calling an empty std::function throws,
// so all of them must be set.
NavigationFeature::NavigationFeature(Controls controls, Session &session, Reports reports)
    : c_(controls), session_(session), reports_(std::move(reports))
{
}

// Defined here, where OverlayFollower is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
NavigationFeature::~NavigationFeature() = default;

void NavigationFeature::selectPage(MainPage page)
{
    ui::selectPage(c_.pages, page);
}

void NavigationFeature::selectPage(OverlayPage page)
{
    reports_.overlayPageChanging(); // the page that refreshes starts its own again
    ui::selectPage(c_.overlayPages, page);
}

void NavigationFeature::openOverlayPage(OverlayPage page)
{
    // The page is chosen before the overlay is shown, so a hidden overlay does not appear with its
    // previous page.
    selectPage(page);
    showOverlay();
}

void NavigationFeature::showOverlay()
{
    QWidget *overlay = c_.overlay;
    // The follower doubles as the mark of a first showing. The flags are set only then and before
    // show(), because setWindowFlags() hides a visible widget.
    if (!overlayFollower_) {
        // First attachment: a frameless tool window above the main window, which the user cannot drag.
        const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
        if ((overlay->windowFlags() & flags) != flags)
            overlay->setWindowFlags(overlay->windowFlags() | flags);
        overlayFollower_ = std::make_unique<OverlayFollower>(c_.window, overlay);
    }
    // Placed before show() so that it appears in position, and again at the end because the
    // frame's size can change once the window is shown.
    overlayFollower_->place();
    overlay->show();
    // The native window exists only after show(). Making the main window its transient parent
    // tells the window manager to keep the overlay above it.
    if (QWindow *window = overlay->windowHandle())
        window->setTransientParent(c_.window->windowHandle());
    overlay->raise();
    overlayFollower_->place();
}

void NavigationFeature::closeOverlay()
{
    // The first report runs while the overlay is still visible, the second once it is hidden;
    // listeners may depend on that order.
    reports_.overlayClosing();
    c_.overlay->hide();
    reports_.overlayClosed();
}

void NavigationFeature::leaveOverlayFor(MainPage page)
{
    closeOverlay();
    selectPage(page);
}

void NavigationFeature::openDataWipe(MainPage from)
{
    // Manage and Enhance both lead here: the back link names the one it returns to.
    dataWipeOpenedFrom_ = from;
    QAbstractButton *back = c_.dataWipeBack;
    const bool manage = from == MainPage::Manage;
    // The visible text is passed on as its English source, only marked for translation, while the
    // accessible name below is translated here.
    ui::setText(back, manage ? QT_TR_NOOP("Manage") : QT_TR_NOOP("Enhance"));
    back->setAccessibleName(manage ? tr("Back to Manage") : tr("Back to Enhance"));
    selectPage(MainPage::DataWipe);
}

void NavigationFeature::backFromDataWipe()
{
    // Before any openDataWipe() this leads to Enhance, the member's initial value.
    selectPage(dataWipeOpenedFrom_);
}

// Starts the animation that markOptimize() stops. The later marks use the image given to
// setMarkImage(), which must therefore be set before the first area is marked.
void NavigationFeature::resetMarks()
{
    ui::setImage(c_.manageMark, QStringLiteral("Mg"));
    ui::setImage(c_.optimizeMark, QStringLiteral("Og"));
    ui::setImage(c_.recoverMark, QStringLiteral("Rg"));
    ui::setImage(c_.enhanceMark, QStringLiteral("Eg"));
    ui::setAnimates(c_.scanning, true);
}

void NavigationFeature::markManage()
{
    ui::setImage(c_.manageMark, markImage_);
}

void NavigationFeature::markOptimize()
{
    ui::setImage(c_.optimizeMark, markImage_);
    ui::setAnimates(c_.scanning, false);
    ui::setEnabled(c_.allTools, true);
    ui::setEnabled(c_.settings, true);
}

void NavigationFeature::markRecover()
{
    ui::setImage(c_.recoverMark, markImage_);
}

void NavigationFeature::markEnhance()
{
    ui::setImage(c_.enhanceMark, markImage_);
}

void NavigationFeature::showHomeTexts(bool scanPerformed)
{
    // The session's flags are only read, so they must be current before this call. Without a scan
    // they are ignored; after one, either flag is enough: if issues remain but none in a ticked
    // category, the action reads "Scan Again".
    if (!scanPerformed) {
        // What the home page shows is from an earlier run: the maintenance starts with a scan.
        ui::setText(c_.homeAction, QT_TR_NOOP("One Click Maintenance"));
        ui::setText(c_.homeStatus, QT_TR_NOOP("Do TAVI"));
    } else if (session_.allValuesZeroOrSkippedWithCB || session_.allValuesZeroOrSkipped) {
        ui::setText(c_.homeAction, QT_TR_NOOP("Scan Again"));
        ui::setText(c_.homeStatus, QT_TR_NOOP("Do TAVI"));
    } else {
        ui::setText(c_.homeAction, QT_TR_NOOP("Fix Issues"));
        ui::setText(c_.homeStatus, QT_TR_NOOP("Scanning Completed - Fix Issues"));
    }
}

// The colour is fixed into the text when it is made, so a change of colour scheme needs another
// call. Escaping keeps a translation containing "<" or "&" from being read as markup.
void NavigationFeature::makeSkipLink()
{
    // Blue, underlined, in the field's own font; the dark scheme shows a lighter blue.
    session_.attrString = QStringLiteral("<span style=\"color:%1; text-decoration:underline;\">%2</span>")
                              .arg(theme::shown(QColor(0, 0, 255)).name(), tr("skip").toHtmlEscaped());
}

void NavigationFeature::setHeaderToolTips()
{
    const std::pair<QLabel *, const char *> tips[] = {
        {c_.junk, QT_TR_NOOP("Junk Files")},
        {c_.trash, QT_TR_NOOP("Trash Files")},
        {c_.history, QT_TR_NOOP("System History")},
        {c_.appJunk, QT_TR_NOOP("Application Junk Files")},
        {c_.internet, QT_TR_NOOP("Internet Issues")},
        {c_.binary, QT_TR_NOOP("Binary Cutter Files")},
        {c_.extension, QT_TR_NOOP("Extension Issues")},
        {c_.memoryWarning, QT_TR_NOOP("System Memory")},
        {c_.memoryInfo, QT_TR_NOOP("System Memory")},
        {c_.defragWarning, QT_TR_NOOP("Last Defrag")},
        {c_.defragInfo, QT_TR_NOOP("Last Defrag")},
        {c_.drive, QT_TR_NOOP("Drive Utilization")},
        {c_.temperatureWarning, QT_TR_NOOP("Processor Temperature")},
        {c_.temperatureInfo, QT_TR_NOOP("Processor Temperature")},
        {c_.processorUsage, QT_TR_NOOP("Processor Usage")},
    };
    // The table holds English sources, translated here at each call, so calling again after a
    // language change renews the tips. Every label must exist, as none is tested for null.
    for (const auto &[label, tip] : tips)
        label->setToolTip(tr(tip));
}
