/*
 * Holds one fixed table that ties a category to its widgets, store keys, clean page and group
 * completion. The widgets are pointers to AppDelegate members, not widgets themselves, so the
 * table needs no controller to exist and a caller applies an entry to the instance at hand. The
 * completions are addresses of constants in the protocol namespace, which last as long as the
 * program.
 */
#include "Categories.h"

#include "Protocol.h"

const std::array<CategoryInfo, 7> &categories()
{
    using A = AppDelegate;
    // Rows stand in the order of CategoryIndex, so position and index agree: TrashFiles is 3 and
    // sits at position 3. The clean page is a separate number that follows OverlayPage; the same
    // row has 4, TrashClean. Check for null and -1 before use: the last two rows have no
    // countCopy, result key, clean page or group.
    static const std::array<CategoryInfo, 7> table{{
        {JunkFiles, "Junk Files", &A::JunkFilestf, &A::junkFilesImage, &A::setJunkCB, "junkFilesCheck",
         &A::junkfilescountDoTAVItf, &A::junkfilessizeDoTAVItf, &A::skipJunkFilestf, &A::erJunkBox,
         &A::erJunkCleantf, "Junk Files", 1, &protocol::systemCleanCompleted},
        {InternetIssues, "Internet Issues", &A::InternetIssuestf, &A::internetIssuesImage, &A::setInternetCB,
         "InternetIssuesCheck", &A::internetissuescountDoTAVItf, &A::internetissuessizeDoTAVItf,
         &A::skipInternetIssuestf, &A::erBrowserBox, &A::erBrowserCleantf, "Internet Issues Count", 3,
         &protocol::browserCleanCompleted},
        {SystemHistory, "System History", &A::SystemHistoryFilestf, &A::systemHistoryImage,
         &A::setSysHistoryCB, "SystemHistoryCheck", &A::syshistorycountDoTAVItf, &A::syshistorysizeDoTAVItf,
         &A::skipSystemHistorytf, &A::erSystemHistoryBox, &A::erSystemHistoryCleantf, "System History Count",
         6, &protocol::systemCleanCompleted},
        {TrashFiles, "Trash Files", &A::TrashFilestf, &A::trashFilesImage, &A::setTrashCB, "TrashFilesCheck",
         &A::trashcountDoTAVItf, &A::trashfilessizeDoTAVItf, &A::skipTrashFilestf, &A::erTrashBox,
         &A::erTrashCleantf, "Trash Files Count", 4, &protocol::systemCleanCompleted},
        {ApplicationJunk, "Application Junk Files", &A::ApplicationJunkFilestf, &A::applicationJunkImage,
         &A::setAppJunkCB, "AppsJunkCheck", &A::appjunkfilescountDoTAVItf, &A::appjunkfilessizeDoTAVItf,
         &A::skipAppjunkFilestf, &A::erAppBox, &A::erAppJunkCleantf, "Application Junks Count", 5,
         &protocol::recentsCleanCompleted},
        {BinaryCutter, "Binary Cutter", &A::BinaryCutterFilestf, &A::binaryCutterFilesImage, &A::setBinaryCB,
         "binaryFilesCheck", &A::binarycuttercountDoTAVItf, nullptr, &A::skipBinaryCuttertf, &A::erBinaryBox,
         &A::erBinaryJunkCleantf, nullptr, -1, nullptr},
        {ExtensionIssues, "Extension Issues", &A::ExtensionIssuestf, &A::extensionIssuesImage,
         &A::setExtensionCB, "extensionFilesCheck", &A::extensionissuescountDoTAVItf, nullptr,
         &A::skiExtensionIssuestf, &A::erExtensionBox, &A::erExtionFilesCleantf, nullptr, -1, nullptr},
    }};
    return table;
}
