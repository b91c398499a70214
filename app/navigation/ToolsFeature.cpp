// SPDX-License-Identifier: GPL-3.0-or-later
#include "navigation/ToolsFeature.h"

#include "widgets/Widgets.h"
#include "navigation/Tools.h"
#include "platform/DesktopApplications.h"
#include "platform/Workspace.h"

#include <QVariant>
#include <QWidget>

// Starts the suite's tools and keeps their tiles in step with what is installed. Both methods
// resolve a bundle name to a path, prefer the suite's own program and otherwise look for a desktop
// program that does the job. launch() decides afresh at each press, so it does not depend on an
// earlier showTools().
ToolsFeature::ToolsFeature(Tiles tiles, platform::Workspace &workspace,
                           std::function<QString(const QString &)> suiteBundlePath)
    : tiles_(std::move(tiles)), workspace_(workspace), suiteBundlePath_(std::move(suiteBundlePath))
{
}

void ToolsFeature::launch(const QString &bundleName, int options)
{
    // A tool this installation lacks opens the desktop's own program for its job, where there is one.
    const QString bundle = suiteBundlePath_(bundleName);
    // The table is searched by name, but the installation is checked by path. A bundle without a
    // row skips the substitute and is launched directly.
    if (const ToolInfo *tool = toolOfBundle(bundleName); tool && !isInstalled(bundle)) {
        if (const auto program = desktopProgramFor(*tool, platform::DesktopApplications())) {
            workspace_.launchDesktopApplication(*program);
            return;
        }
    }
    // Also reached when a missing tool has no substitute.
    workspace_.launchApplicationAtPath(bundle, options);
}

void ToolsFeature::showTools()
{
    // One list serves the whole loop instead of being built again for each tool.
    const platform::DesktopApplications installed;
    for (const ToolInfo &tool : tools()) {
        const bool inSuite = isInstalled(suiteBundlePath_(tool.bundle));
        const auto program = inSuite ? std::nullopt : desktopProgramFor(tool, installed);
        const QString note =
            inSuite   ? QString()
            : program ? tr("Opens %1, the %2 of this computer").arg(program->name, tr(qPrintable(tool.job)))
                      : tr("%1 is not installed, and no %2 was found on this computer")
                            .arg(tr(qPrintable(tool.name)), tr(qPrintable(tool.job)));
        for (QWidget *tile : tiles_.value(tool.bundle)) {
            // What the layout says of a tile, for when its own tool is installed again.
            if (!tile->property("taviToolTip").isValid()) {
                // Saved only once: a second call would otherwise store the note as the layout's
                // own text.
                tile->setProperty("taviToolTip", tile->toolTip());
                tile->setProperty("taviDescription", tile->accessibleDescription());
            }
            ui::setEnabled(tile, inSuite || program);
            tile->setToolTip(note.isEmpty() ? tile->property("taviToolTip").toString() : note);
            tile->setAccessibleDescription(note.isEmpty() ? tile->property("taviDescription").toString()
                                                          : note);
        }
    }
}
