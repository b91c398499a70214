// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/Categories.h"

#include "controller/Protocol.h"

#include "contract/ResultsStore.h"

// Builds one fixed table that ties each issue category to its widgets, store keys, overlay page,
// group completion and detail items, and hands out a reference to it. The widgets are stored as
// pointers to AppDelegate members, so a row holds no instance and a caller applies it to a
// delegate of its own. Callers such as AppDelegate::showCleanPage index the table by Category, so
// a row's position must equal its enumerator's value. The item lists are declared ahead of the
// table because its rows copy them during construction.
const std::array<CategoryInfo, CategoryCount> &categories()
{
    using A = AppDelegate;
    namespace key = contract::store;
    // The items of the details files each category shows.
    static const QStringList junk{QStringLiteral("junk")}, trash{QStringLiteral("trash")},
        appJunk{QStringLiteral("appjunk")},
        internet{QStringLiteral("cache"), QStringLiteral("cookies"), QStringLiteral("history"),
                 QStringLiteral("downloads")},
        history{QStringLiteral("recentapps"), QStringLiteral("recentdocs"), QStringLiteral("recentplaces"),
                QStringLiteral("recentservers")},
        none;
    // The initialisers are positional and several neighbours share a type: swapping the label
    // members of the one-click page within a row still compiles but puts text in the wrong field.
    // A missing row compiles too and leaves a last entry of null pointers. Junk files, system
    // history and trash share systemCleanCompleted, so that completion alone does not tell which
    // of them was cleaned. Binary cutter and extensions have no clean page, so cleanPage, group,
    // countCopy and detailsView need a test before use.
    static const std::array<CategoryInfo, CategoryCount> table{{
        {JunkFiles, QT_TRANSLATE_NOOP("AppDelegate", "Junk Files"), &A::JunkFilestf, &A::junkFilesImage,
         &A::setJunkCB, &A::homeJunkTick, key::junkFilesCheck, &A::junkfilescountDoTAVItf,
         &A::junkfilessizeDoTAVItf, &A::skipJunkFilestf, &A::erJunkBox, &A::erJunkCleantf, key::junkFilesSize,
         OverlayPage::JunkClean, &protocol::systemCleanCompleted, &A::junkDetailsView, junk},
        {InternetIssues, QT_TRANSLATE_NOOP("AppDelegate", "Internet Issues"), &A::InternetIssuestf,
         &A::internetIssuesImage, &A::setInternetCB, &A::homeInternetTick, key::internetIssuesCheck,
         &A::internetissuescountDoTAVItf, &A::internetissuessizeDoTAVItf, &A::skipInternetIssuestf,
         &A::erBrowserBox, &A::erBrowserCleantf, key::internetIssuesCount, OverlayPage::InternetClean,
         &protocol::browserCleanCompleted, &A::internetDetailsView, internet},
        {SystemHistory, QT_TRANSLATE_NOOP("AppDelegate", "System History"), &A::SystemHistoryFilestf,
         &A::systemHistoryImage, &A::setSysHistoryCB, &A::homeHistoryTick, key::systemHistoryCheck,
         &A::syshistorycountDoTAVItf, &A::syshistorysizeDoTAVItf, &A::skipSystemHistorytf,
         &A::erSystemHistoryBox, &A::erSystemHistoryCleantf, key::systemHistoryCount,
         OverlayPage::SystemHistoryClean, &protocol::systemCleanCompleted, &A::historyDetailsView, history},
        {TrashFiles, QT_TRANSLATE_NOOP("AppDelegate", "Trash Files"), &A::TrashFilestf, &A::trashFilesImage,
         &A::setTrashCB, &A::homeTrashTick, key::trashFilesCheck, &A::trashcountDoTAVItf,
         &A::trashfilessizeDoTAVItf, &A::skipTrashFilestf, &A::erTrashBox, &A::erTrashCleantf,
         key::trashFilesCount, OverlayPage::TrashClean, &protocol::systemCleanCompleted, &A::trashDetailsView,
         trash},
        {ApplicationJunk, QT_TRANSLATE_NOOP("AppDelegate", "Application Junk Files"),
         &A::ApplicationJunkFilestf, &A::applicationJunkImage, &A::setAppJunkCB, &A::homeAppJunkTick,
         key::appsJunkCheck, &A::appjunkfilescountDoTAVItf, &A::appjunkfilessizeDoTAVItf,
         &A::skipAppjunkFilestf, &A::erAppBox, &A::erAppJunkCleantf, key::applicationJunksCount,
         OverlayPage::AppJunkClean, &protocol::recentsCleanCompleted, &A::appJunkDetailsView, appJunk},
        {BinaryCutter, QT_TRANSLATE_NOOP("AppDelegate", "Binary Cutter"), &A::BinaryCutterFilestf,
         &A::binaryCutterFilesImage, &A::setBinaryCB, &A::homeBinaryTick, key::binaryFilesCheck,
         &A::binarycuttercountDoTAVItf, nullptr, &A::skipBinaryCuttertf, &A::erBinaryBox,
         &A::erBinaryJunkCleantf, QLatin1String(), std::nullopt, nullptr, nullptr, none},
        {ExtensionIssues, QT_TRANSLATE_NOOP("AppDelegate", "Extension Issues"), &A::ExtensionIssuestf,
         &A::extensionIssuesImage, &A::setExtensionCB, &A::homeExtensionTick, key::extensionFilesCheck,
         &A::extensionissuescountDoTAVItf, nullptr, &A::skiExtensionIssuestf, &A::erExtensionBox,
         &A::erExtionFilesCleantf, QLatin1String(), std::nullopt, nullptr, nullptr, none},
    }};
    // The table is static, so the reference stays valid after the call and repeated calls return
    // the same object.
    return table;
}
