#pragma once

// The seven issue categories and everything each of them has on the pages, in the store and on the
// engine channel. Operations that treat the categories alike walk this table instead of naming outlets.

#include "AppDelegate.h"

#include <array>

namespace protocol {
struct Observation;
struct Request;
} // namespace protocol

struct CategoryInfo
{
    int index;
    const char *progressText;          // on the scanning page
    QLabel *AppDelegate::*resultField; // home page
    QLabel *AppDelegate::*tickImage;
    QAbstractButton *AppDelegate::*checkBox; // one-click selection
    const char *checkKey;                    // its results-store key
    QLabel *AppDelegate::*statusLabel;       // one-click page
    QLabel *AppDelegate::*countCopy;         // one-click page; null for binary cutter and extensions
    QLabel *AppDelegate::*skipField;         // one-click page
    QFrame *AppDelegate::*recommendationBox;
    QAbstractButton *AppDelegate::*recommendationLabel;
    const char *resultKey;              // results-store count (the junk size for junk files); null if none
    int cleanPage;                      // page of cleantabview; -1 if there is no clean flow
    const protocol::Observation *group; // fix-issues group completion; null if none
};

enum CategoryIndex {
    JunkFiles,
    InternetIssues,
    SystemHistory,
    TrashFiles,
    ApplicationJunk,
    BinaryCutter,
    ExtensionIssues
};

const std::array<CategoryInfo, 7> &categories();
