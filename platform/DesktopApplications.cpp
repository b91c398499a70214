// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopApplications.h"

#include "DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QStandardPaths>

namespace platform {

namespace {

// Finds installed desktop applications by file id or by category. The constructor walks folders()
// and records one file per id in files_ without opening it; entry() has readEntry() parse a file
// on first request and keeps the outcome in read_, rejections included. find() and findFirst()
// both go through entry(), so they apply the same conditions. Lookups are const but fill read_, so
// threads sharing one object need a lock around them.
QStringList list(const QString &value)
{
    QStringList items = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &item : items)
        item = item.trimmed();
    return items;
}

// A program as an Exec or TryExec line names it: an absolute path, or a name looked up on PATH.
QString programPath(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (QDir::isAbsolutePath(program)) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

QString localized(const DesktopEntry &entry, const QString &key)
{
    // With de_DE the order is Name[de_DE], Name[de], then plain Name. An empty translation is
    // passed over like a missing one.
    const QString locale = QLocale::system().name(); // "de_DE"
    for (const QString &suffix : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        const QString value = entry.value(key + QLatin1Char('[') + suffix + QLatin1Char(']'));
        if (!value.isEmpty())
            return value;
    }
    return entry.value(key);
}

} // namespace

// Joins the application handed to callers with the two facts that only findFirst() looks at.
struct DesktopApplications::Entry
{
    DesktopApplication application;
    QStringList categories;
    bool shownInMenus = true;
};

std::optional<DesktopApplications::Entry> DesktopApplications::readEntry(const QString &id,
                                                                         const QString &file)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::read(file);
    if (!entry)
        return std::nullopt;
    // Only the exact text "true" sets a flag; a missing key counts as false.
    const auto flag = [&entry](const char *key) {
        return entry->value(QString::fromLatin1(key)) == QLatin1String("true");
    };
    if (entry->value(QStringLiteral("Type")) != QLatin1String("Application") || flag("Hidden") ||
        flag("Terminal"))
        return std::nullopt;
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QStringList onlyShowIn = list(entry->value(QStringLiteral("OnlyShowIn")));
    const QStringList notShowIn = list(entry->value(QStringLiteral("NotShowIn")));
    const auto meets = [&desktops](const QStringList &names) {
        for (const QString &desktop : desktops)
            if (names.contains(desktop, Qt::CaseInsensitive))
                return true;
        return false;
    };
    // With XDG_CURRENT_DESKTOP=ubuntu:GNOME, "OnlyShowIn=GNOME;" passes and "NotShowIn=GNOME;"
    // rejects. When the variable is empty meets() is false, so any entry with an OnlyShowIn list
    // is dropped and NotShowIn has no effect.
    if ((!onlyShowIn.isEmpty() && !meets(onlyShowIn)) || meets(notShowIn))
        return std::nullopt;
    const QString tryExec = entry->value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && programPath(DesktopEntry::programOfExec(tryExec)).isEmpty())
        return std::nullopt;
    const QStringList exec = DesktopEntry::splitExec(entry->value(QStringLiteral("Exec")));
    const QString program = exec.isEmpty() ? QString() : programPath(exec.first());
    if (program.isEmpty())
        return std::nullopt;

    Entry c;
    c.application.id = id;
    c.application.file = file;
    c.application.name = localized(*entry, QStringLiteral("Name"));
    c.application.program = program;
    c.application.arguments = exec.mid(1);
    c.application.workingDirectory = entry->value(QStringLiteral("Path"));
    c.categories = list(entry->value(QStringLiteral("Categories")));
    // NoDisplay does not reject the entry: it is still found by id and is left out only of the
    // category search.
    c.shownInMenus = !flag("NoDisplay");
    return c;
}

DesktopApplications::DesktopApplications()
{
    // Folders come most important first, so an id already recorded keeps its file. That holds even
    // if readEntry() later rejects the file: a Hidden entry in the user's folder masks the
    // system's entry of the same id.
    for (const QString &folder : folders()) {
        const QDir base(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The id is the path below the folder with "/" replaced by "-".
            const QString id = base.relativeFilePath(file).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!files_.contains(id))
                files_.insert(id, file);
        }
    }
}

// Defined here because read_ holds values of Entry, which the header only declares.
DesktopApplications::~DesktopApplications() = default;

QStringList DesktopApplications::folders()
{
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            folders << dir;
    for (QString &folder : folders)
        folder = QDir::cleanPath(folder + QStringLiteral("/applications"));
    // Cleaning the paths first makes /usr/share and /usr/share/ equal. The first of two equal
    // folders stays, so the higher rank is kept.
    folders.removeDuplicates();
    return folders;
}

const DesktopApplications::Entry *DesktopApplications::entry(const QString &id) const
{
    auto it = read_.find(id);
    if (it == read_.end()) {
        const auto file = files_.constFind(id);
        // An unknown or rejected id is stored as nullopt, so it is not looked up or parsed again.
        it = read_.insert(id, file == files_.cend() ? std::nullopt : readEntry(id, file.value()));
    }
    // Points into read_; the callers copy the application out of it.
    return it->has_value() ? &**it : nullptr;
}

std::optional<DesktopApplication> DesktopApplications::find(const QString &id) const
{
    if (const Entry *e = entry(id))
        return e->application;
    return std::nullopt;
}

std::optional<DesktopApplication> DesktopApplications::findFirst(const QStringList &ids,
                                                                 const QList<QStringList> &categorySets) const
{
    for (const QString &id : ids)
        if (const Entry *e = entry(id))
            return e->application;
    if (categorySets.isEmpty())
        return std::nullopt;
    // QMap iterates in key order, which gives the order by id. Entries not yet read are parsed on
    // the way, so a search without a match reads all the files.
    for (auto it = files_.cbegin(); it != files_.cend(); ++it) {
        const Entry *e = entry(it.key());
        if (!e || !e->shownInMenus)
            continue;
        for (const QStringList &set : categorySets) {
            // The set {System, Monitor} needs both names in Categories, compared with case. An
            // empty set holds for every application, so the first one shown in menus would be
            // taken.
            bool holds = true;
            for (const QString &category : set)
                holds = holds && e->categories.contains(category);
            if (holds)
                return e->application;
        }
    }
    return std::nullopt;
}

} // namespace platform
