// SPDX-License-Identifier: GPL-3.0-or-later
#include "navigation/Tools.h"

#include "platform/Bundle.h"

#include <QFileInfo>

namespace {

// Turns plain names into desktop-file ids, "baobab" into "baobab.desktop". The order is kept, and
// it matters: the ids of a tool are listed with the preferred program first.
QStringList desktopIds(std::initializer_list<const char *> names)
{
    QStringList ids;
    for (const char *name : names)
        ids << QString::fromLatin1(name) + QStringLiteral(".desktop");
    return ids;
}

} // namespace

// The one table that the lookups below and the tools page share. It is built on the first call and
// lives until the program ends, so references and pointers to its rows stay valid. A new tool
// needs a row here, with its bundle name spelt exactly as the callers pass it.
const std::vector<ToolInfo> &tools()
{
    static const QStringList monitors =
        desktopIds({"org.gnome.SystemMonitor", "gnome-system-monitor", "org.kde.plasma-systemmonitor",
                    "org.kde.ksysguard", "mate-system-monitor", "xfce4-taskmanager", "lxtask", "qps"});
    // One set of two categories, so a program has to carry both to match. The archive manager's
    // row has two sets of one category each, where either is enough.
    static const QList<QStringList> monitorCategories{{QStringLiteral("System"), QStringLiteral("Monitor")}};
    // Names and jobs are stored in English and only marked for translation, under the context
    // "AppDelegate"; whoever shows them translates them. An empty last field means that the tool
    // is matched by its ids alone. Three rows share the system monitors, so without their own
    // bundles they look for the same desktop program.
    static const std::vector<ToolInfo> table{
        {QStringLiteral("folderManagerApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Folder Manager")),
         QStringLiteral("Kalu Folder Desk.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "disk usage analyser")),
         desktopIds({"org.gnome.baobab", "baobab", "org.kde.filelight", "mate-disk-usage-analyzer",
                     "org.kde.k4dirstat", "k4dirstat", "qdirstat"}),
         {}},
        {QStringLiteral("removeDuplicatesApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Remove Duplicates")),
         QStringLiteral("Kalu Twin Finder.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "duplicate file finder")),
         desktopIds({"com.github.qarmin.czkawka", "dupeguru", "shredder", "fslint"}),
         {}},
        {QStringLiteral("zipApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Zip Archiver")),
         QStringLiteral("Kalu Packer.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "archive manager")),
         desktopIds(
             {"org.gnome.FileRoller", "org.kde.ark", "engrampa", "xarchiver", "org.gnome.ArchiveManager"}),
         {{QStringLiteral("Archiving")}, {QStringLiteral("Compression")}}},
        {QStringLiteral("memoryOptimizerApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Memory Optimizer")),
         QStringLiteral("Kalu RAM Booster.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "system monitor")), monitors, monitorCategories},
        {QStringLiteral("powerManagerApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Power Manager")),
         QStringLiteral("Kalu Energy Panel.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "power settings program")),
         desktopIds({"org.gnome.PowerStats", "gnome-power-statistics", "gnome-power-panel",
                     "kcm_powerdevilprofilesconfig", "xfce4-power-manager-settings", "mate-power-preferences",
                     "lxqt-config-powermanagement"}),
         {}},
        {QStringLiteral("systemStatisticsApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "System Statistics")),
         QStringLiteral("Kalu Mac Facts.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "system monitor")), monitors, monitorCategories},
        {QStringLiteral("recoverFilesApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Recover Files")),
         QStringLiteral("Kalu Undelete.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "file recovery program")),
         desktopIds({"qphotorec"}),
         {}},
        {QStringLiteral("privacyCleanerApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Privacy Cleaner")),
         QStringLiteral("Kalu Trace Wiper.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "privacy cleaner")),
         desktopIds({"org.bleachbit.BleachBit", "bleachbit"}),
         {}},
        {QStringLiteral("fileProtectorApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "File Protector")),
         QStringLiteral("Kalu Vault Lock.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "file encryption program")),
         desktopIds({"io.github.mpobaschnig.Vaults", "io.github.mhogomchungu.sirikali", "sirikali",
                     "zulucrypt-gui", "veracrypt", "org.kde.kleopatra"}),
         {}},
        {QStringLiteral("fileEraserApp:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "File Eraser")),
         QStringLiteral("Kalu Shredder.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "file shredder")),
         desktopIds({"com.github.ADBeveridge.Raider"}),
         {}},
        {QStringLiteral("optimizeSystemMemory:"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "Optimize Memory")),
         QStringLiteral("Kalu RAM Booster2.app"),
         QStringLiteral(QT_TRANSLATE_NOOP("AppDelegate", "system monitor")), monitors, monitorCategories},
    };
    return table;
}

// Compares the whole name, case included, so "Kalu RAM Booster.app" and "Kalu RAM Booster2.app"
// find different rows. The result is null for a bundle without a row, which callers must test;
// otherwise it points into the static table and must not be deleted.
const ToolInfo *toolOfBundle(const QString &bundle)
{
    // The loop variable has to be a reference: the address of a copy would be invalid after the
    // return.
    for (const ToolInfo &tool : tools())
        if (tool.bundle == bundle)
            return &tool;
    return nullptr;
}

// Takes the bundle's full path, not the bare name that ToolInfo holds. Nothing is cached, so a
// tool installed or removed while the program runs is noticed at the next call.
bool isInstalled(const QString &bundlePath)
{
    const QFileInfo program(platform::bundle::executablePath(bundlePath));
    // Both tests are needed, because a directory usually has execute permission too. A symbolic
    // link is judged by its target, so a broken one counts as not installed.
    return program.isFile() && program.isExecutable();
}

// Does not check whether the suite's own tool is present; callers do that first. The list of
// installed programs is passed in so that one list can serve many tools, as in showTools(). An
// empty result means that no listed id and no category set matched.
std::optional<platform::DesktopApplication> desktopProgramFor(const ToolInfo &tool,
                                                              const platform::DesktopApplications &installed)
{
    return installed.findFirst(tool.ids, tool.categories);
}
