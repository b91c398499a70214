// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The seven issue categories and everything each of them has on the pages, in the store and on the
// engine channel. Operations that treat the categories alike walk this table instead of naming outlets.

#include "AppDelegate.h"
#include "logic/Category.h"
#include "window/Pages.h"

#include <QLatin1String>
#include <QStringList>

#include <array>
#include <optional>

namespace protocol {
struct Observation;
} // namespace protocol

struct CategoryInfo
{
    Category index;
    const char *progressText;          // the category's name, untranslated
    QLabel *AppDelegate::*resultField; // home page
    QLabel *AppDelegate::*tickImage;
    QAbstractButton *AppDelegate::*checkBox; // one-click selection
    QAbstractButton *AppDelegate::*homeTick; // the same selection on its home row
    QLatin1String checkKey;                  // its results-store key
    QLabel *AppDelegate::*statusLabel;       // one-click page
    QLabel *AppDelegate::*countCopy;         // one-click page; null for binary cutter and extensions
    QLabel *AppDelegate::*skipField;         // one-click page
    QFrame *AppDelegate::*recommendationBox;
    QAbstractButton *AppDelegate::*recommendationLabel;
    QLatin1String resultKey;              // results-store count (the junk size for junk files); null if none
    std::optional<OverlayPage> cleanPage; // none if there is no clean flow
    const protocol::Observation *group;   // fix-issues group completion; null if none
    DetailsView *AppDelegate::*detailsView; // its clean page's details; null if none
    QStringList detailsItems;               // its items in the scan and clean details files
};

const std::array<CategoryInfo, CategoryCount> &categories();
