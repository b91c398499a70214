// The display updates around a clean: before, after, and the idle texts of the clean pages.
#include "AppDelegate.h"

#include "Widgets.h"
#include "logic/ScanLogic.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

using ui::setHidden;

namespace {

void setSkipText(QLabel *field, const QString &text)
{
    ui::setText(field, text);
}

QString stockText(const std::optional<platform::Dictionary> &stock, const char *key)
{
    return stock ? stock->string(QString::fromLatin1(key)) : QString();
}

} // namespace

namespace {

enum class Phase { Before, After };

// Whether an update of a category may act at all.
bool guardHolds(const AppDelegate &d, logic::Category category, Phase phase)
{
    const QAbstractButton *box = nullptr;
    const QLabel *result = nullptr;
    switch (category) {
    case logic::Junk:
        box = d.setJunkCB;
        result = d.JunkFilestf;
        break;
    case logic::Internet:
        box = d.setInternetCB;
        result = d.InternetIssuestf;
        break;
    case logic::SystemHistory:
        box = d.setSysHistoryCB;
        result = d.SystemHistoryFilestf;
        break;
    case logic::Trash:
        box = d.setTrashCB;
        result = d.TrashFilestf;
        break;
    case logic::AppJunk:
        box = d.setAppJunkCB;
        result = d.ApplicationJunkFilestf;
        break;
    default:
        return false;
    }
    if (!box || !box->isChecked())
        return false;
    const QString shown = ui::text(result);
    if (shown == QLatin1String("0") || (category == logic::Junk && shown == QLatin1String("0.00 KB")))
        return false;
    if (category == logic::SystemHistory && stockText(d.savedStock, "RecApps Count") == QLatin1String("0") &&
        stockText(d.savedStock, "RecDocs Count") == QLatin1String("0"))
        return false;
    return phase == Phase::Before || !d.cancelFixIssues;
}

void markCleaning(AppDelegate &d, QLabel *status, QLabel *skipField)
{
    ui::setTextColor(status, ui::cleanGreen());
    ui::setText(status, QStringLiteral("Cleaning"));
    setSkipText(skipField, d.attrString);
}

} // namespace

void AppDelegate::setChangesBeforeJunkClean()
{
    if (guardHolds(*this, logic::Junk, Phase::Before))
        markCleaning(*this, junkfilescountDoTAVItf, skipJunkFilestf);
}

void AppDelegate::setChangesBeforeBrowserClean()
{
    if (guardHolds(*this, logic::Internet, Phase::Before))
        markCleaning(*this, internetissuescountDoTAVItf, skipInternetIssuestf);
}

void AppDelegate::setChangesBeforeSystemHistoryClean()
{
    if (guardHolds(*this, logic::SystemHistory, Phase::Before))
        markCleaning(*this, syshistorycountDoTAVItf, skipSystemHistorytf);
}

void AppDelegate::setChangesBeforeTrashClean()
{
    if (guardHolds(*this, logic::Trash, Phase::Before))
        markCleaning(*this, trashcountDoTAVItf, skipTrashFilestf);
}

void AppDelegate::setChangesBeforeAppJunkClean()
{
    if (guardHolds(*this, logic::AppJunk, Phase::Before))
        markCleaning(*this, appjunkfilescountDoTAVItf, skipAppjunkFilestf);
}

void AppDelegate::setChangesAfterJunkClean()
{
    if (!guardHolds(*this, logic::Junk, Phase::After))
        return;
    setSkipText(skipJunkFilestf, QStringLiteral(" "));
    ui::setTextColor(junkfilescountDoTAVItf, ui::cleanGreen());
    ui::setText(junkfilescountDoTAVItf, QStringLiteral("Cleaned"));
    ui::setText(JunkFilestf, QStringLiteral("0"));
    ui::setText(junkfilessizetf, QStringLiteral("0"));
    setHidden(junkFilesImage, false);
    setHidden(erJunkBox, true);
}

void AppDelegate::setChangesAfterBrowserClean()
{
    if (!guardHolds(*this, logic::Internet, Phase::After))
        return;
    ui::setText(internetissuescountDoTAVItf, QStringLiteral("Cleaned"));
    setSkipText(skipInternetIssuestf, QStringLiteral(" "));
    ui::setText(internetissuessizeDoTAVItf, QStringLiteral("0"));
    setHidden(internetIssuesImage, false);
    ui::setText(InternetIssuestf, QStringLiteral("0"));
    setHidden(erBrowserBox, true);
}

void AppDelegate::setChangesAfterSystemHistoryClean()
{
    if (!guardHolds(*this, logic::SystemHistory, Phase::After))
        return;
    ui::setTextColor(syshistorycountDoTAVItf, ui::cleanGreen());
    ui::setText(syshistorycountDoTAVItf, QStringLiteral("Cleaned"));
    setSkipText(skipSystemHistorytf, QStringLiteral(" "));

    // A fix-issues run leaves the recent places and the server list; what is left stays counted.
    if (stockText(savedStock, "RecServerList Count") == QLatin1String("0") &&
        stockText(savedStock, "RecPlaces Count") == QLatin1String("0")) {
        setHidden(systemHistoryImage, false);
        ui::setText(SystemHistoryFilestf, QStringLiteral("0"));
        setHidden(erSystemHistoryBox, true);
        return;
    }
    const long long remaining =
        ui::integerValue(ui::text(recplacescounttf)) + ui::integerValue(ui::text(recserverlistcounttf));
    ui::setText(SystemHistoryFilestf, QString::number(remaining));
    for (QLabel *count : {recappscounttf, recdocscounttf}) {
        ui::setTextColor(count, ui::cleanGreen());
        ui::setText(count, QStringLiteral("0"));
    }
}

void AppDelegate::setChangesAfterTrashClean()
{
    if (!guardHolds(*this, logic::Trash, Phase::After))
        return;
    ui::setText(trashcountDoTAVItf, QStringLiteral("Cleaned"));
    setSkipText(skipTrashFilestf, QStringLiteral(" "));
    setHidden(trashFilesImage, false);
    ui::setTextColor(TrashFilestf, ui::cleanGreen());
    ui::setText(TrashFilestf, QStringLiteral("0"));
    ui::setTextColor(trashfilessizeDoTAVItf, ui::cleanGreen());
    ui::setText(trashfilessizeDoTAVItf, QStringLiteral("0"));
    setHidden(erTrashBox, true);
}

void AppDelegate::setChangesAfterAppJunkClean()
{
    if (!guardHolds(*this, logic::AppJunk, Phase::After))
        return;
    ui::setTextColor(appjunkfilescountDoTAVItf, ui::cleanGreen());
    ui::setText(appjunkfilescountDoTAVItf, QStringLiteral("Cleaned"));
    setSkipText(skipAppjunkFilestf, QStringLiteral(" "));
    ui::setText(ApplicationJunkFilestf, QStringLiteral("0"));
    setHidden(applicationJunkImage, false);
    ui::setTextColor(appjunkfilessizeDoTAVItf, ui::cleanGreen());
    ui::setText(appjunkfilessizeDoTAVItf, QStringLiteral("0"));
    setHidden(erAppBox, true);
}

void AppDelegate::changeTextColor()
{
    for (QLabel *field : {JunkFilestf, TrashFilestf, SystemHistoryFilestf, ApplicationJunkFilestf,
                          InternetIssuestf, cachecounttf, cookiescounttf, historycounttf, dwnldcounttf})
        ui::setTextColor(field, ui::issueRedPrecise());
}

void AppDelegate::resetIndividualCleanTextValueAndColor()
{
    const QPair<QWidget *, const char *> texts[] = {
        {canceljunkcleantf, "Clean"},
        {junkCleaningtf, " "},
        {junkCleanProgresstf, "Clean Now"},
        {trashCleaningtf, " "},
        {trashCleanProgresstf, "Clean Now"},
        {appCleaningtf, " "},
        {appJunkCleanProgresstf, "Clean Now"},
        {sysHistoryCleaningtf, " "},
        {systemHistoryCleanProgresstf, "Select & Clean"},
        {internetCleaningtf, " "},
        {internetCleanProgresstf, "Select & Clean"},
    };
    for (const auto &[widget, text] : texts)
        ui::setText(widget, QString::fromLatin1(text));
}
