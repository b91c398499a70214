// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace platform {
class Workspace;
} // namespace platform

// The suite's tools: starting one, and what its tiles offer when it is not installed (Tools.h).
class ToolsFeature
{
    Q_DECLARE_TR_FUNCTIONS(AppDelegate)

public:
    // Every tile of a tool, by the tool's bundle name ("Kalu Packer.app").
    using Tiles = QHash<QString, QList<QWidget *>>;
    // `suiteBundlePath` gives where a bundle of the suite is, by its name.
    ToolsFeature(Tiles tiles, platform::Workspace &workspace,
                 std::function<QString(const QString &)> suiteBundlePath);

    // Starts one of the suite's tools from <suite>/Kalu TAVI.app/Contents/MacOS, or, when it is not
    // installed, the desktop's own program for its job.
    void launch(const QString &bundleName, int options);
    // Each tool's tiles: enabled when the tool or a program in its place is installed, and otherwise
    // disabled with the reason as their tool tip and accessible description.
    void showTools();

private:
    Tiles tiles_;
    platform::Workspace &workspace_;
    std::function<QString(const QString &)> suiteBundlePath_;
};
