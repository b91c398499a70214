// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderWatch.h"

#include <QDir>

// Turns a burst of folder signals into at most one call of changed_: the first signal starts the
// settle_ timer, later ones are ignored while it is pending, and settled() then compares fresh
// stamps with seen_.
FolderWatch::FolderWatch(platform::Scheduler &scheduler, QString folder, QStringList names,
                         std::function<void()> changed, QObject *parent)
    : QObject(parent), scheduler_(scheduler), folder_(std::move(folder)), names_(std::move(names)),
      changed_(std::move(changed))
{
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::folderChanged);
}

FolderWatch::~FolderWatch()
{
    settle_.invalidate();
}

void FolderWatch::start()
{
    // QFileSystemWatcher cannot watch a path that does not exist, so the folder is made first.
    QDir().mkpath(folder_);
    watcher_.addPath(folder_);
    seen_ = stamps();
}

void FolderWatch::folderChanged()
{
    if (!settle_.isPending())
        settle_ = scheduler_.after(settleDelay, [this] { settled(); });
}

QList<std::optional<platform::files::FileStamp>> FolderWatch::stamps() const
{
    QList<std::optional<platform::files::FileStamp>> list;
    for (const QString &name : names_)
        list << platform::files::stamp(folder_ + QLatin1Char('/') + name);
    return list;
}

void FolderWatch::settled()
{
    auto now = stamps();
    if (now == seen_)
        return;
    // Stored before the callback runs, so the next comparison starts from the state now being
    // announced.
    seen_ = std::move(now);
    changed_();
}
