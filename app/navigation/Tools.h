// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The suite's tool applications: the bundle each tool action starts and, where that bundle is not
// installed, the kind of desktop program that does the same job and the ones known to do it.

#include "platform/DesktopApplications.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ToolInfo
{
    QString action;  // the operation its tiles call, as the wiring names it: "folderManagerApp:"
    QString name;    // as its tiles read: "Folder Manager" (the English source)
    QString bundle;  // in the front end's Contents/MacOS: "Kalu Folder Desk.app"
    QString job;     // what a desktop program in its place does: "disk usage analyser" (the English source)
    QStringList ids; // desktop-file ids of programs that do that job, the best first
    QList<QStringList> categories; // or any application of one of these sets of categories
};

const std::vector<ToolInfo> &tools();
const ToolInfo *toolOfBundle(const QString &bundle);

// Whether the tool's bundle is installed: its executable is there and can run.
bool isInstalled(const QString &bundlePath);
// The desktop program that does the tool's job, when one is installed.
std::optional<platform::DesktopApplication> desktopProgramFor(const ToolInfo &tool,
                                                              const platform::DesktopApplications &installed);
