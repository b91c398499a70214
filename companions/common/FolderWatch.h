// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Files.h"
#include "platform/Scheduler.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// Tells when one of a folder's named files changed (appeared, went, or was rewritten or replaced), once the
// writes have settled. Every other change in the folder is let pass, the temporary files of the program's
// own writes among them: a program that writes into the folder it watches is not woken by its own writes.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    FolderWatch(platform::Scheduler &scheduler, QString folder, QStringList names,
                std::function<void()> changed, QObject *parent = nullptr);
    ~FolderWatch() override;

    // Starts watching; the files as they are now count as seen.
    void start();
    // What the folder watcher reports: something in the folder changed.
    void folderChanged();

    static constexpr double settleDelay = 0.2; // seconds: a writer's rename follows its temporary file

private:
    QList<std::optional<platform::files::FileStamp>> stamps() const;
    void settled();

    platform::Scheduler &scheduler_;
    QString folder_;
    QStringList names_;
    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    platform::Timer settle_;
    QList<std::optional<platform::files::FileStamp>> seen_;
};
