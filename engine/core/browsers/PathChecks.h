// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Small checks on paths that never follow a symbolic link.
namespace engine::paths {

// lstat; false when the path does not exist or cannot be examined.
bool lstatPath(const QString &path, struct stat *st);
bool isRealDirectory(const QString &path);
bool isRegularFile(const QString &path);
// base/relative is a folder and no component below base is a link.
bool isRealDirectoryBelow(const QString &base, const QString &relative);
// Names of the real folders (no links) directly inside path, sorted.
QStringList realSubfolders(const QString &path);
// The entries of folder (links on the way to it followed) that are links to folders, as paths: what they
// name belongs to the folder that holds them (a profile or a program's settings kept elsewhere).
QStringList linkedFolders(const QString &folder);

enum class Read { Ok, Missing, Refused };
// Reads a whole regular file, never through a link. *st receives the file's status when read, so a
// later rewrite can tell whether the file was replaced in between.
Read readFile(const QString &path, QByteArray *contents, QString *reason, struct stat *st = nullptr);

} // namespace engine::paths
