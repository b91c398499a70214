// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;
class QLabel;
class QStackedWidget;

// The system history clean page's items: their ticks and the page's "Select All" / "Deselect All" control.
// Only the recent applications and documents start a clean; places and servers go along when ticked.
class HistoryItemsFeature
{
public:
    struct Controls
    {
        QAbstractButton *recApps, *recDocs, *recPlaces, *recServerList;
        QLabel *recAppsCount, *recDocsCount, *recPlacesCount, *recServerListCount;
        QStackedWidget *selectAllTab;
        QAbstractButton *selectAllCaption;
        QAbstractButton *clean;
    };

    explicit HistoryItemsFeature(Controls controls);

    // An item's tick changed: the select-all control offers the other way.
    void itemToggled();
    // The select-all control pressed (byUser), or the page opened (always selects).
    void selectOrDeselectAll(bool byUser);
    // At launch the control's next press deselects.
    void resetSelectAll() { deselectClicks_ = 1; }
    // 1 while the next press of the select-all control deselects.
    int deselectClicks() const { return deselectClicks_; }

private:
    Controls controls_;
    int deselectClicks_ = 1;
};
