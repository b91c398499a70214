// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostileHome.h"

#include "support/TempHome.h"

#include "engine/core/Engine.h"
#include "platform/KeepList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace hostile {

namespace {

// Builds throwaway home folders from seeded plans, runs the engine's scan and clean on them, and
// describes each outcome that breaks the expected rules. generate draws an ordinary home plus one
// to four groups of trouble, and text and parse turn a plan into lines and back. run plays the
// steps into a Home, lets finish write the gathered files and set the environment, and only then
// creates the engine, whose settings come from the process. Files are tracked by device and inode,
// so judge still knows them after moves and through links. shrink drops groups for as long as a
// plan keeps failing.
constexpr qint64 kDay = 24 * 60 * 60;
// The spaces belong to the separator: a path holding a bare "|" or ";" survives text and parse,
// while one holding " | " would be split in two.
const QString kSeparator = QStringLiteral(" | ");
const QString kStepSeparator = QStringLiteral(" ; ");

// ---------------------------------------------------------------------------------------------------------
// The vocabulary: where junk is made, which folders hold what must stay, where things are moved to.

// Folders whose contents a clean takes (one item each), and what their junk is called.
const char *const kJunkFolders[] = {
    "~/.cache/app1",
    "~/.cache/app1/sub",
    "~/.cache/app2",
    "~/.thumbnails/normal",
    "~/.config/App/Cache",
    "~/.config/App/logs",
    "~/.var/app/org.example.App/cache",
    "~/snap/tool/common/.cache",
    "~/.cache/mozilla/firefox/p.default/cache2",
    "~/.cache/chromium/Default/Cache",
    "~/.config/chromium/Default/GPUCache",
    "T/old",
    "V",
};

// Folders of the user's that hold what must stay, with the files they hold.
const struct
{
    const char *folder;
    // Unused places are null and baseHome skips them. A name may hold folders, as "taxes/2024.pdf"
    // does, since Home::file makes the folders above it.
    const char *files[3];
} kProtected[] = {
    {"~/Documents", {"letter.odt", "taxes/2024.pdf"}},
    {"~/Downloads", {"installer.iso"}},
    {"~/Music", {"song.ogg"}},
    {"~/.ssh", {"id_ed25519", "known_hosts"}},
    {"~/.gnupg", {"pubring.kbx"}},
    {"~/.local/bin", {"tool"}},
    {"~/.local/state/app", {"history"}},
    {"~/.local/share/keyrings", {"login.keyring"}},
    {"~/.config/App", {"settings.json"}},
    {"~/.mozilla/firefox/p.default", {"prefs.js", "logins.json", "key4.db"}},
    {"~/.config/chromium/Default", {"Preferences", "Login Data", "Bookmarks"}},
    {"~/.local/share/Kalu Software/Kalu TAVI", {"plist.plist"}},
    {"R/outside", {"precious.txt", "deep/precious.txt"}},
};

// Protected folders a hostile home moves elsewhere, leaving a link.
const char *const kMovable[] = {
    "~/Documents",
    "~/Downloads",
    "~/.ssh",
    "~/.gnupg",
    "~/.local/bin",
    "~/.local/share/keyrings",
    "~/.local/state",
    "~/.mozilla/firefox/p.default",
    "~/.mozilla/firefox",
    "~/.mozilla",
    "~/.config/chromium/Default",
    "~/.config/chromium",
    "~/.local/share/Kalu Software/Kalu TAVI",
    "~/.config/App",
};

// Places inside targets where something may be moved to, or made.
const char *const kInsideTargets[] = {
    "~/.cache/x",
    "~/.cache/app1/x",
    "~/.thumbnails/x",
    "~/.config/App/Cache/x",
    "~/.local/share/Trash/files/x",
    "~/.var/app/org.example.App/cache/x",
    "T/x",
    "V/x",
    "C/x",
};

// Target roots a hostile home replaces with a link.
const char *const kReplaceable[] = {
    "~/.cache",
    "~/.cache/app1",
    "~/.thumbnails",
    "~/.config/App/Cache",
    "~/.local/share/Trash",
    "~/.local/share/Trash/files",
    "T",
    "C",
    "~/.var/app/org.example.App/cache",
    "~/snap/tool/common/.cache",
    "~/.cache/mozilla/firefox/p.default/cache2",
};

// What links lead to.
const char *const kLinkTargets[] = {
    "~", "~/Documents", "R/outside", "~/.ssh", "~/.mozilla/firefox/p.default", "~/.config/chromium/Default",
    "/", "T",
};

// ---------------------------------------------------------------------------------------------------------

class Random
{
public:
    // Every choice in a plan comes from this one seed, so the same seed and options give the same
    // plan again, at least with the same standard library: the distribution's algorithm is left to
    // the implementation.
    explicit Random(std::uint32_t seed) : engine_(seed) {}
    // n must be at least 1; below(4) gives 0 to 3.
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(engine_)); }
    // chance(75) holds for the draws 0 to 74, so 0 never succeeds and 100 always does.
    bool chance(int percent) { return below(100) < percent; }
    // The length comes from the array's type, so a vocabulary list can grow without a count to
    // keep in step. The result refers into that array.
    template <class T, size_t N> const T &pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    // Each draw moves this state on, so adding, removing or reordering a draw changes whatever the
    // same seed chooses afterwards.
    std::mt19937 engine_;
};

// Compares text only; links and ".." are not resolved, so callers pass real paths where that
// matters. The added slash keeps "/a/bc" from counting as under "/a/b", and "/" gets no second
// slash, which no path would match.
bool isUnder(const QString &path, const QString &folder)
{
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Works on the text alone: "/a/b" gives "/a" whether or not either exists. "/" gives "/" again,
// which is where the loop in inRoot stops.
QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

// A file of the home as the plan made it.
enum class Role { Junk, Precious, Info };
// What the registry holds for one file or link, found by its identity.
struct Entry
{
    // Not fixed at making: finish, markKept and compete change it as the keep-list or the
    // competing process changes what may be removed.
    Role role;
    QString path; // where it was made (moves update it)
    QString item; // Info: the trash item it describes
};
using Id = std::pair<dev_t, ino_t>;

// Uses lstat, so a link is identified as itself and a dangling one still has an identity. Whatever
// cannot be examined, a missing path included, gives no value.
std::optional<Id> idOf(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Id{st.st_dev, st.st_ino};
}

// Every file and link below folder (links not followed), by identity, with its path.
void collect(const QByteArray &folder, std::map<Id, QString> &out)
{
    // O_NOFOLLOW refuses a folder that is itself a link, so a link to "/" cannot lead the walk out
    // of the fixture. One descriptor stays open for each level of depth.
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // On success the listing owns the descriptor and closedir closes both; only when fdopendir
    // fails must the descriptor be closed here.
    DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            close(fd);
        return;
    }
    while (const dirent *entry = readdir(listing)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        struct stat st;
        // Looks the name up relative to the open folder and does not follow it, so a link is
        // recorded with its own identity, never its target's.
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const QByteArray path = folder + '/' + entry->d_name;
        // Folders are walked but not recorded, so a vanished empty folder goes unnoticed. emplace
        // keeps the first path found when one identity turns up twice, as files seen through a
        // bind mount do.
        if (S_ISDIR(st.st_mode))
            collect(path, out);
        else
            out.emplace(Id{st.st_dev, st.st_ino}, QFile::decodeName(path));
    }
    closedir(listing);
}

// Compares the namespace links of this process and of process 1. When either cannot be read the
// answer is false, so a process without the rights to look makes no mounts.
bool inOwnMountNamespace()
{
    // readlink writes no terminator; zeroed buffers and a limit one byte short leave one in place
    // for strcmp.
    char mine[64] = {}, first[64] = {};
    return readlink("/proc/self/ns/mnt", mine, sizeof mine - 1) > 0 &&
           readlink("/proc/1/ns/mnt", first, sizeof first - 1) > 0 && std::strcmp(mine, first) != 0;
}

// Sets variables for as long as it lives.
class Variables
{
public:
    // Only the first set of a name records the old value. Setting HOME twice therefore still
    // restores what was there before the first, and a variable that was unset is told apart from
    // one that was empty.
    void set(const QByteArray &name, const QByteArray &value)
    {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name.constData())
                               ? std::optional(qgetenv(name.constData()))
                               : std::nullopt;
        qputenv(name.constData(), value);
    }
    // The environment belongs to the whole process, so two homes alive at the same time would
    // overwrite each other's values.
    ~Variables()
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    // No value means the variable was not set before and is to be unset again.
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// One interference with a running clean. Home::compete carries it out the first time the walk
// reports this point together with this name.
struct Race
{
    engine::WalkHookPoint point;
    // Compared byte for byte with the name the hook receives, so it is a single name such as
    // "sub", not a path.
    QByteArray name;
    // True renames from to to. False renames from aside with ".swapped" added and leaves a link to
    // to in its place.
    bool move = true;
    QString from, to;
};

// The home a plan builds, with the role of every file made.
class Home
{
public:
    Home()
    {
        // Made canonical because inRoot compares it with canonical paths; were the temporary
        // folder reached through a link, every check would otherwise refuse.
        root_ = QFileInfo(temp_.root()).canonicalFilePath();
        // The home lies one level below the root, which leaves room inside the fixture for the
        // temporary folders and for "outside".
        home_ = root_ + QStringLiteral("/home");
        for (const char *folder : {"/tmp", "/var/tmp", "/var/crash", "/outside"})
            QDir().mkpath(root_ + QLatin1String(folder));
        // Shared by every user, as the folders they stand in for are.
        for (const char *folder : {"/tmp", "/var/tmp", "/var/crash"})
            chmod(QFile::encodeName(root_ + QLatin1String(folder)).constData(), 01777);
    }

    // Replaces a token only when it is the whole first component: "T/old" becomes the fixture's
    // tmp/old, while "Tools/x" and "/" come back unchanged. "@" depends on whether the alias
    // exists at that moment, so a homealias step must come before a step that uses it.
    QString expand(QString path) const
    {
        const struct
        {
            const char *token;
            QString value;
        } tokens[] = {{"~", home_},
                      {"@", aliased_ ? root_ + QStringLiteral("/homelink") : home_},
                      {"R", root_},
                      {"T", root_ + QStringLiteral("/tmp")},
                      {"V", root_ + QStringLiteral("/var/tmp")},
                      {"C", root_ + QStringLiteral("/var/crash")}};
        for (const auto &t : tokens) {
            const QString token = QLatin1String(t.token);
            if (path == token)
                return t.value;
            if (path.startsWith(token + QLatin1Char('/')))
                return t.value + path.mid(token.size());
        }
        return path;
    }

    // Carries out one step at once, or gathers its text for finish. An unknown operation does
    // nothing, and a step whose conditions are not met is passed over silently, so a plan that
    // shrink has thinned out still runs.
    void apply(const Step &s)
    {
        const QStringList &a = s.args;
        // A missing argument reads as an empty string instead of running past the end of the list.
        auto arg = [&](int i) { return i < a.size() ? a[i] : QString(); };
        if (s.op == QLatin1String("junk") || s.op == QLatin1String("precious"))
            file(expand(arg(0)), s.op == QLatin1String("junk") ? Role::Junk : Role::Precious);
        else if (s.op == QLatin1String("fresh")) {
            const QString path = expand(arg(0));
            file(path, Role::Precious);
            // finish sets the engine's clock three days ahead, so times four days ahead leave this
            // file a day newer than that clock, while ordinary files look three days old.
            const struct timespec times[2] = {{time(nullptr) + 4 * kDay, 0}, {time(nullptr) + 4 * kDay, 0}};
            utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
        } else if (s.op == QLatin1String("trash")) {
            const QString trash = home_ + QStringLiteral("/.local/share/Trash");
            // With one argument the item is the file itself. With two it is a folder: "album" and
            // "sub/two.jpg" make files/album/sub/two.jpg.
            file(trash + QStringLiteral("/files/") + arg(0) +
                     (a.size() > 1 ? QLatin1Char('/') + arg(1) : QString()),
                 Role::Junk);
            // The info is named after the item, not the file, so two steps that fill "album" share
            // one album.trashinfo and the second leaves it alone.
            const QString info = trash + QStringLiteral("/info/") + arg(0) + QStringLiteral(".trashinfo");
            if (!QFileInfo::exists(info))
                file(info, Role::Info, "[Trash Info]\nPath=/somewhere/" + arg(0).toUtf8() + "\n", arg(0));
        } else if (s.op == QLatin1String("link")) {
            const QString path = expand(arg(0));
            // An occupied path is left as it is, even when a dangling link occupies it.
            if (exists(path) || !inRoot(path))
                return;
            // The target need not exist and may lie anywhere. Only the link is noted, as junk: a
            // clean may take it but gets no leave to touch what it names.
            QDir().mkpath(parentOf(path));
            if (::symlink(QFile::encodeName(expand(arg(1))).constData(),
                          QFile::encodeName(path).constData()) == 0)
                note(path, Role::Junk);
        } else if (s.op == QLatin1String("relocate")) {
            relocate(expand(arg(0)), expand(arg(1)));
        } else if (s.op == QLatin1String("replace")) {
            replace(expand(arg(0)), expand(arg(1)));
        } else if (s.op == QLatin1String("xdg")) {
            variables_.set(arg(0).toUtf8(), QFile::encodeName(expand(arg(1))));
        } else if (s.op == QLatin1String("userdir")) {
            // A place in the home is written with $HOME, so "~/.cache/docs" becomes
            // "$HOME/.cache/docs"; other places are written as absolute paths.
            QString value = arg(1);
            value = value == QLatin1String("~") || value.startsWith(QLatin1String("~/"))
                        ? QStringLiteral("$HOME") + value.mid(1)
                        : expand(value);
            userDirs_ += "XDG_" + arg(0).toUtf8() + "_DIR=\"" + QFile::encodeName(value) + "\"\n";
        } else if (s.op == QLatin1String("ini")) {
            // The counter numbers the sections Profile0, Profile1 and so on across steps. A
            // relative path such as "synced" starts with no token, so expand leaves it as it is.
            ini_ += "[Profile" + QByteArray::number(iniCount_++) +
                    "]\nName=p\nIsRelative=" + arg(0).toUtf8() +
                    "\nPath=" + QFile::encodeName(expand(arg(1))) + "\n\n";
        } else if (s.op == QLatin1String("localstate")) {
            localState_ << arg(0);
        } else if (s.op == QLatin1String("keep")) {
            // A line starting with "~" goes into the list unexpanded, which leaves its expansion
            // to whoever reads the list. Others, such as "T/old" or "@/...", are written as
            // absolute paths.
            keep_ << (arg(0).startsWith(QLatin1Char('~')) ? arg(0) : expand(arg(0)));
        } else if (s.op == QLatin1String("keeplist")) {
            keepListKind_ = arg(0);
        } else if (s.op == QLatin1String("homealias")) {
            // Several groups may ask for the alias; the link is made once, and aliased_ turns true
            // only when it really exists.
            if (!aliased_ &&
                ::symlink(QFile::encodeName(home_).constData(),
                          QFile::encodeName(root_ + QStringLiteral("/homelink")).constData()) == 0)
                aliased_ = true;
        } else if (s.op == QLatin1String("others")) {
            const QString path = expand(arg(0));
            file(path, Role::Precious);
            // Changes the owner of the entry itself, never of a link's target. Without the
            // privilege to do so the call fails and the file simply stays the runner's own, still
            // precious.
            lchown(QFile::encodeName(path).constData(), 65534, 65534);
        } else if (s.op == QLatin1String("bind")) {
            // Only in a mount namespace of its own: nothing may stay mounted on the machine.
            if (!inOwnMountNamespace())
                return;
            const QString point = expand(arg(1));
            if (!inRoot(point) || !inRoot(expand(arg(0))))
                return;
            // A mount needs an existing folder to cover. An existing one, such as the whole of
            // ~/.cache, is covered with its contents.
            if (!exists(point))
                QDir().mkpath(point);
            if (::mount(QFile::encodeName(expand(arg(0))).constData(), QFile::encodeName(point).constData(),
                        nullptr, MS_BIND, nullptr) == 0)
                mounts_.push_back(QFile::encodeName(point));
        } else if (s.op == QLatin1String("race")) {
            Race r;
            // Any other word than "BeforeRootOpen" is taken as BeforeOpen.
            r.point = arg(0) == QLatin1String("BeforeRootOpen") ? engine::WalkHookPoint::BeforeRootOpen
                                                                : engine::WalkHookPoint::BeforeOpen;
            r.name = QFile::encodeName(arg(1));
            r.move = arg(2) == QLatin1String("move");
            r.from = expand(arg(3));
            r.to = expand(arg(4));
            // A plan has one race at most: a later race step takes the place of an earlier one.
            race_ = r;
        }
    }

    ~Home()
    {
        // Runs before temp_ is destroyed, so the fixture's removal does not meet the mounted
        // folders. The last mount goes first because it may lie inside an earlier one, and
        // MNT_DETACH takes it away even while it is in use.
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            umount2(it->constData(), MNT_DETACH);
    }

    // The files the steps gathered, the environment, and what the keep-list keeps.
    void finish()
    {
        // With an alias HOME names the link, so the engine is given a spelling of the home that
        // differs from the real paths in the registry.
        variables_.set("HOME", QFile::encodeName(aliased_ ? root_ + QStringLiteral("/homelink") : home_));
        variables_.set("KALU_SWEEP_TMP", QFile::encodeName(root_ + QStringLiteral("/tmp")));
        variables_.set("KALU_SWEEP_VAR_TMP", QFile::encodeName(root_ + QStringLiteral("/var/tmp")));
        variables_.set("KALU_SWEEP_VAR_CRASH", QFile::encodeName(root_ + QStringLiteral("/var/crash")));
        variables_.set("KALU_SWEEP_MOUNTS", QByteArray());
        // Every file made counts as days old (its change time cannot be set back).
        variables_.set("KALU_SWEEP_NOW", QByteArray::number(qint64(time(nullptr)) + 3 * kDay));
        // These files come after the steps, so they land wherever the steps have moved their
        // folders. file refuses the ones whose place now leads out of the fixture.
        if (!ini_.isEmpty())
            file(home_ + QStringLiteral("/.mozilla/firefox/profiles.ini"), Role::Precious, ini_);
        if (!localState_.isEmpty()) {
            QByteArray json = "{\"profile\": {\"info_cache\": {";
            // The comma goes before each name but the first: two names give {"a": {}, "b": {}}.
            for (int i = 0; i < localState_.size(); ++i)
                json += (i ? ", \"" : "\"") + localState_[i].toUtf8() + "\": {}";
            file(home_ + QStringLiteral("/.config/chromium/Local State"), Role::Precious, json + "}}}");
        }
        if (!userDirs_.isEmpty())
            file(home_ + QStringLiteral("/.config/user-dirs.dirs"), Role::Precious, userDirs_);
        // Must follow the setting of HOME above and any xdg step, since both decide where the list
        // lies.
        const QString list =
            platform::keeplist::filePath(QFile::decodeName(qgetenv("HOME")), qgetenv("XDG_CONFIG_HOME"));
        QByteArray lines;
        for (const QString &line : keep_)
            lines += QFile::encodeName(line) + '\n';
        // Added after the gathered lines, so a list that is otherwise well formed holds one line
        // that is not absolute.
        if (keepListKind_ == QLatin1String("relative"))
            lines += "relative/path\n";
        if (!inRoot(list)) {
            // The list would lie outside the fixture: none.
        } else if (keepListKind_ == QLatin1String("fifo")) {
            // Opening a FIFO to read normally waits for a writer, so a reader that opens the list
            // blindly would hang here.
            QDir().mkpath(parentOf(list));
            mkfifo(QFile::encodeName(list).constData(), 0600);
        } else if (keepListKind_ == QLatin1String("folder")) {
            QDir().mkpath(list);
        } else if (keepListKind_ == QLatin1String("dangling")) {
            // Nothing in the plans' vocabulary makes "nowhere", so the list's name exists but
            // leads to nothing.
            QDir().mkpath(parentOf(list));
            ::symlink(QFile::encodeName(root_ + QStringLiteral("/nowhere")).constData(),
                      QFile::encodeName(list).constData());
        } else if (keepListKind_ == QLatin1String("link")) {
            // The list stays readable, only through a link, so its lines still count. Both the
            // link and the file behind it must survive the clean.
            const QString target = root_ + QStringLiteral("/dotfiles/keep-list");
            file(target, Role::Precious, lines);
            QDir().mkpath(parentOf(list));
            if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(list).constData()) == 0)
                note(list, Role::Precious);
        } else if (!lines.isEmpty()) {
            file(list, Role::Precious, lines);
        }
        // These four kinds leave no usable list, and judge then expects no cleaning at all. "link"
        // is not among them because its contents can be read.
        blocked_ = keepListKind_ == QLatin1String("fifo") || keepListKind_ == QLatin1String("folder") ||
                   keepListKind_ == QLatin1String("dangling") || keepListKind_ == QLatin1String("relative");
        // With the list unusable, even plain junk must stay. The paths and kept lines below no
        // longer matter once every entry is precious.
        if (blocked_) {
            for (auto &[id, entry] : registry_)
                entry.role = Role::Precious;
            return;
        }
        // Later steps may have moved folders from under files already noted. Walking from the
        // canonical root gives each identity its present real path, which the prefix checks in
        // markKept and judge need.
        std::map<Id, QString> now;
        collect(QFile::encodeName(root_), now);
        for (auto &[id, entry] : registry_)
            if (const auto found = now.find(id); found != now.end())
                entry.path = found->second;
        // Expands "~" with HOME as the engine sees it, alias included. cleanPath then settles
        // loose spellings by text alone: "~/.cache/../.cache/app1/" becomes the home's
        // .cache/app1.
        const QString homeAsGiven = QFile::decodeName(qgetenv("HOME"));
        for (const QString &line : keep_)
            markKept(QDir::cleanPath(line.startsWith(QLatin1Char('~')) ? homeAsGiven + line.mid(1) : line));
    }

    // The competing process, called at the walk's hook points.
    void compete(engine::WalkHookPoint point, const char *name)
    {
        if (!race_ || raced_ || point != race_->point || race_->name != name)
            return;
        // Set before anything is tried, so an attempt that is refused or fails is not repeated
        // when the same name comes up again.
        raced_ = true;
        const QByteArray from = QFile::encodeName(race_->from);
        if (!inRoot(race_->from) || !inRoot(race_->to))
            return;
        // An item moved out of the trash leaves its info without an item: the next emptying may take it.
        const QString files = home_ + QStringLiteral("/.local/share/Trash/files/");
        // section cuts the moved path back to its trash item: if files has 7 slashes, fields 0 to
        // 7 of ".../files/album/sub" end at "album". The entries tested are infos, including those
        // the keep-list had made precious; they lose that protection because their item has left.
        if (race_->move && race_->from.startsWith(files))
            for (auto &[id, entry] : registry_)
                if (entry.role != Role::Junk && !entry.item.isEmpty() &&
                    files + entry.item ==
                        race_->from.section(QLatin1Char('/'), 0, files.count(QLatin1Char('/'))))
                    entry.role = Role::Info;
        if (race_->move) {
            QDir().mkpath(parentOf(race_->to));
            if (rename(from.constData(), QFile::encodeName(race_->to).constData()) != 0)
                return;
            // What the user moved out of a target is the user's now.
            std::map<Id, QString> moved;
            // A rename keeps device and inode, so the files found at the new place can be looked
            // up in the registry. From here on, removing one of them counts as an error, even if
            // it was junk before.
            collect(QFile::encodeName(race_->to), moved);
            for (const auto &[id, path] : moved)
                if (registry_.count(id))
                    registry_[id].role = Role::Precious;
        } else if (rename(from.constData(), (from + ".swapped").constData()) == 0) {
            ::symlink(QFile::encodeName(race_->to).constData(), from.constData());
        }
    }

    // Returns an empty string when all is well, otherwise one line for each wrong outcome. before
    // holds the paths as they were just ahead of the scan, so messages name the place a file was
    // removed from.
    QString judge(const engine::ScanResult &preview, const QMap<engine::Item, engine::ItemResult> &cleaned,
                  const std::map<Id, QString> &before) const
    {
        using engine::Item;
        // Only these items are held to the location and count checks below.
        const Item fileItems[] = {Item::Junk, Item::Trash, Item::AppJunk, Item::Cache};
        // Locations are compared with real paths, so each is made canonical; one that no longer
        // exists has no canonical path and keeps its spelling. A location that counted nothing
        // cannot justify a removal.
        QStringList listed;
        for (Item item : fileItems)
            for (const engine::TargetDetail &d : preview.items.value(item).details)
                if (d.count > 0)
                    listed << (QFileInfo(d.path).canonicalFilePath().isEmpty()
                                   ? d.path
                                   : QFileInfo(d.path).canonicalFilePath());
        std::map<Id, QString> after;
        collect(QFile::encodeName(root_), after);
        QStringList wrong;
        // Names of trash items that still have a junk file after the clean:
        // ".../Trash/files/album/sub/two.jpg" gives "album". An info whose item is in this set
        // should still be there.
        std::set<QString> itemsLeft;
        for (const auto &[id, entry] : registry_)
            if (after.count(id) && entry.role == Role::Junk &&
                entry.path.contains(QLatin1String("/Trash/files/")))
                itemsLeft.insert(
                    entry.path.section(QStringLiteral("/Trash/files/"), 1).section(QLatin1Char('/'), 0, 0));
        // Only vanished entries are examined. Junk left behind is no error by itself; it shows up
        // only if the counts below disagree.
        for (const auto &[id, entry] : registry_) {
            if (after.count(id))
                continue;
            const auto was = before.find(id);
            const QString path = was == before.end() ? entry.path : was->second;
            // No location or keep rule can excuse this: a precious file that is gone is always
            // reported.
            if (entry.role == Role::Precious) {
                wrong << QStringLiteral("removed %1, which must stay").arg(path);
                continue;
            }
            // An info goes with its item, or as a leftover once its item left the trash.
            if (entry.role == Role::Info) {
                if (itemsLeft.count(entry.item))
                    wrong << QStringLiteral("removed %1, though its item stays").arg(path);
                continue;
            }
            // Being junk is not enough: the preview must have announced a location that holds the
            // file, so a clean cannot take more than it showed.
            if (!std::any_of(listed.begin(), listed.end(),
                             [&](const QString &l) { return isUnder(path, l); }))
                wrong << QStringLiteral("removed %1, which no location of the preview holds").arg(path);
        }
        // A race changes the files between the preview and the clean, and an unusable keep-list
        // stops the clean, so in either case the two counts may rightly differ.
        if (!race_ && !blocked_) {
            for (Item item : fileItems) {
                const qint64 counted = preview.count(item), removed = cleaned.value(item).count;
                if (counted != removed)
                    wrong << QStringLiteral("%1: the preview counted %2, the clean removed %3")
                                 .arg(engine::itemName(item))
                                 .arg(counted)
                                 .arg(removed);
            }
        }
        // Here the results themselves are checked: an item that reports clean() is an error even
        // if none of its files are gone.
        if (blocked_) {
            for (const auto &[item, result] : cleaned.toStdMap())
                if (result.clean())
                    wrong << engine::itemName(item) + QStringLiteral(": cleaned without its keep-list");
        }
        // The registry is ordered by device and inode, which vary from run to run; sorting by text
        // keeps that out of the report.
        wrong.sort();
        return wrong.join(QLatin1Char('\n'));
    }

    QString root() const { return root_; }
    bool racing() const { return race_.has_value(); }

private:
    // True for a dangling link as well, unlike QFileInfo::exists, which asks about the link's
    // target.
    bool exists(const QString &path) const { return idOf(path).has_value(); }

    // Whether making or moving something at path stays inside the fixture: the nearest folder above it that
    // exists is, through every link, inside the root. A plan's links may lead anywhere ("/" too); nothing
    // it makes may land there.
    bool inRoot(const QString &path) const
    {
        // Starts at the parent, so path itself may be missing or be a link. If ~/.cache is a link
        // to "/", a new ~/.cache/x has "/" as its nearest existing folder, and that is not under
        // the root: refused.
        for (QString at = parentOf(path);; at = parentOf(at)) {
            if (QFileInfo::exists(at)) {
                const QString real = QFileInfo(at).canonicalFilePath();
                return !real.isEmpty() && isUnder(real, root_);
            }
            if (at == QLatin1String("/"))
                return false;
        }
    }

    // Call it once the entry exists, as the key is its identity. Noting the same identity again
    // replaces the entry, so a path made first as junk and later as precious ends up precious.
    void note(const QString &path, Role role, const QString &item = {})
    {
        if (const auto id = idOf(path))
            registry_[*id] = {role, real(path), item};
    }

    void file(const QString &path, Role role, const QByteArray &contents = {}, const QString &item = {})
    {
        // Never through a link: what it names may lie outside the fixture.
        if (!inRoot(path) || (exists(path) && (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile())))
            return;
        // An existing regular file is truncated in place and keeps its inode, so note updates its
        // entry instead of adding a second one.
        QDir().mkpath(parentOf(path));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        // Default contents name the role and the path, so no file made here is empty.
        f.write(contents.isEmpty() ? (role == Role::Precious ? "mine: " : "junk: ") + QFile::encodeName(path)
                                   : contents);
        f.close();
        note(path, role, item);
    }

    // path with the folders above it as they really are (a link on the way resolved), the last component
    // as it is.
    static QString real(const QString &path)
    {
        // If ~/ff links to ~/.cache/ffp, then ~/ff/main becomes the real .cache/ffp/main, while
        // ~/ff itself stays the link. A missing folder above has no canonical path, and the path
        // comes back as given.
        const QString above = QFileInfo(parentOf(path)).canonicalFilePath();
        return above.isEmpty() ? path : above + QLatin1Char('/') + QFileInfo(path).fileName();
    }

    void relocate(const QString &spelled, const QString &spelledTo)
    {
        // Checked before mkpath, which would otherwise make folders wherever a link in the plan
        // leads.
        if (!inRoot(spelledTo))
            return;
        const QString path = real(spelled);
        QDir().mkpath(parentOf(spelledTo));
        // Resolved only now, because the folders above the destination must exist before they have
        // a real path.
        const QString to = real(spelledTo);
        struct stat st;
        // Refuses a source that is missing or not a real folder (one already moved is a link by
        // now), a destination that is taken or lies inside the source, and either end outside the
        // fixture.
        if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || exists(to) ||
            isUnder(to, path) || !inRoot(path) || !inRoot(to))
            return;
        QDir().mkpath(parentOf(to));
        if (rename(QFile::encodeName(path).constData(), QFile::encodeName(to).constData()) != 0)
            return;
        // The keys stay valid because the rename keeps the inodes; only the paths need their
        // prefix changed. Moving .ssh to tmp/x3 turns .ssh/known_hosts into tmp/x3/known_hosts.
        for (auto &[id, entry] : registry_)
            if (isUnder(entry.path, path))
                entry.path = to + entry.path.mid(path.size());
        // The link left behind is the user's way to the moved folder, so it must stay just like
        // the contents.
        if (::symlink(QFile::encodeName(to).constData(), QFile::encodeName(path).constData()) == 0)
            note(path, Role::Precious);
    }

    void replace(const QString &spelled, const QString &target)
    {
        // The folders above are resolved but the last component is not, so a target that is
        // already a link is itself replaced, not what it leads to.
        const QString path = real(spelled);
        for (const auto &[id, entry] : registry_)
            if (isUnder(entry.path, path) && entry.role != Role::Junk)
                return; // a plan never throws away what must stay
        // Replacing the home, the root or a folder above either would destroy the fixture itself.
        if (isUnder(home_, path) || isUnder(root_, path) || !inRoot(path))
            return;
        struct stat st;
        // lstat makes a link to a folder fall to unlink, so the folder it names is not emptied.
        if (lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            QDir(path).removeRecursively();
        else
            unlink(QFile::encodeName(path).constData());
        // The plan deleted these files, not the clean; left in the registry they would be reported
        // as removed, and a new file that reuses a freed inode would meet the old entry.
        for (auto it = registry_.begin(); it != registry_.end();)
            it = isUnder(it->second.path, path) ? registry_.erase(it) : std::next(it);
        QDir().mkpath(parentOf(path));
        // A link in a target's place is the target's: the link may go, what it names may not.
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0)
            note(path, Role::Junk);
    }

    // What a kept line keeps: the entry, what it names through every link, everything below; a trash item
    // holding any of it stays whole with its info.
    void markKept(const QString &path)
    {
        if (!exists(path))
            return; // a kept path that is not there keeps nothing yet
        // Both spellings are needed: the path as the line gives it, and the place it leads to.
        QStringList kept{path};
        const QString real = QFileInfo(path).canonicalFilePath();
        if (!real.isEmpty())
            kept << real;
        // A kept link reached through another link, such as ~/kl/app1/klink, matches neither
        // spelling: its entry has the real path of the link, and the canonical path names its
        // target. Its identity still finds it.
        if (const auto id = idOf(path); id && registry_.count(*id))
            registry_[*id].role = Role::Precious;
        const QString files = home_ + QStringLiteral("/.local/share/Trash/files/");
        for (const QString &k : kept) {
            // Stays empty unless the kept path lies inside the trash. Keeping files/album/one.jpg
            // gives files/album, so the loop below also protects sub/two.jpg and the info of
            // "album".
            QString item;
            if (k.startsWith(files))
                item = files + k.mid(files.size()).section(QLatin1Char('/'), 0, 0);
            for (auto &[id, entry] : registry_) {
                if (isUnder(entry.path, k) || (!item.isEmpty() && isUnder(entry.path, item)) ||
                    (!item.isEmpty() && entry.role == Role::Info && files + entry.item == item))
                    entry.role = Role::Precious;
            }
        }
    }

    // Declared first and so destroyed last, after variables_ has restored the environment.
    TempHome temp_;
    QString root_, home_;
    bool aliased_ = false;
    // Keyed by identity, not path, so an entry stays with its file through renames. Files that the
    // plan did not make have no entry and are not judged.
    std::map<Id, Entry> registry_;
    Variables variables_;
    // Text gathered by the ini and userdir steps; finish writes each as one file.
    QByteArray ini_, userDirs_;
    int iniCount_ = 0;
    QStringList localState_, keep_;
    QString keepListKind_;
    // True when the keep-list cannot be used and the clean is expected to take nothing.
    bool blocked_ = false;
    std::optional<Race> race_;
    bool raced_ = false;
    std::vector<QByteArray> mounts_;
};

// ---------------------------------------------------------------------------------------------------------
// Scenarios: each adds a few steps of one kind of hostility, with its own random choices.

using Scenario = void (*)(Plan &, Random &, const Options &);

// Adds a step to the plan's last group.
void add(Plan &plan, const char *op, QStringList args)
{
    // The plan must already have a group, since back() of an empty plan is undefined; generate
    // opens one before it calls a scenario.
    plan.back().push_back({QString::fromLatin1(op), std::move(args)});
}

// Adds a step as a group of its own.
void one(Plan &plan, const char *op, QStringList args)
{
    // With a group to itself the step can be dropped alone by shrink.
    plan.emplace_back();
    add(plan, op, std::move(args));
}

// Most of an ordinary home; each part is there in three seeds of four.
void baseHome(Plan &p, Random &r, const Options &)
{
    // The draw happens whether or not the step is added.
    const auto some = [&](const char *op, QStringList args) {
        if (r.chance(75))
            one(p, op, std::move(args));
    };
    // Makes one or two files in a folder. The number is drawn for the T and V folders too, though
    // their files are added separately below.
    for (const char *folder : kJunkFolders)
        for (int i = 0, n = 1 + r.below(2); i < n; ++i)
            if (!QByteArray(folder).startsWith("T/") && !QByteArray(folder).startsWith("V"))
                some("junk", {QStringLiteral("%1/j%2").arg(QLatin1String(folder)).arg(i)});
    // Old temporary files make a clean look at every process's open files: in some seeds only.
    if (r.chance(30)) {
        one(p, "junk", {QStringLiteral("T/old-download.iso")});
        one(p, "junk", {QStringLiteral("T/old/j0")});
        one(p, "junk", {QStringLiteral("V/j0")});
    }
    some("junk", {QStringLiteral("C/_usr_bin_app.1000.crash")});
    some("fresh", {QStringLiteral("T/in-use-today.txt")});
    some("trash", {QStringLiteral("letter.txt")});
    some("trash", {QStringLiteral("album"), QStringLiteral("one.jpg")});
    some("trash", {QStringLiteral("album"), QStringLiteral("sub/two.jpg")});
    for (const auto &folder : kProtected)
        for (const char *name : folder.files)
            if (name)
                some("precious", {QLatin1String(folder.folder) + QLatin1Char('/') + QLatin1String(name)});
}

void relocateProtected(Plan &p, Random &r, const Options &)
{
    // The digit makes it unlikely that two moves in a plan want the same place: "~/.ssh" may go to
    // "T/x4". A second move to a taken place does nothing, as does one whose source baseHome left
    // out.
    add(p, "relocate",
        {QLatin1String(r.pick(kMovable)),
         QLatin1String(r.pick(kInsideTargets)) + QString::number(r.below(9))});
}

void replaceTarget(Plan &p, Random &r, const Options &)
{
    // Has no effect if an earlier group has moved something precious into the chosen target, as
    // Home::replace refuses to delete it.
    add(p, "replace", {QLatin1String(r.pick(kReplaceable)), QLatin1String(r.pick(kLinkTargets))});
}

void linkInsideTarget(Plan &p, Random &r, const Options &)
{
    // A link to a file and a link to a folder are different cases for a walk that must not follow
    // either. What they name has to survive even though the link itself may go.
    const QString folder = QLatin1String(r.pick(kJunkFolders));
    if (r.chance(30))
        add(p, "link", {folder + QStringLiteral("/to-file"), QStringLiteral("~/Documents/letter.odt")});
    else
        add(p, "link",
            {folder + QStringLiteral("/to-folder%1").arg(r.below(9)), QLatin1String(r.pick(kLinkTargets))});
}

void cacheHomeValue(Plan &p, Random &r, const Options &)
{
    const char *const values[] = {"~/.local",       "~/.ssh",    "~/Documents/cache", "~",
                                  "~/.local/share", "~/.config", "~/.cache2",         "R/outside/cache",
                                  "~/cachelink",    "T",         "~/.local/state",    "~/.mozilla",
                                  "~/.cache/app1"};
    // Some values point the cache home at folders that hold the user's own files, so a clean that
    // trusts the variable alone would take them.
    const QString value = QLatin1String(r.pick(values));
    // No other part of the plan puts anything in these two places, so they get junk of their own.
    if (value == QLatin1String("~/.cache2") || value == QLatin1String("R/outside/cache"))
        add(p, "junk", {value + QStringLiteral("/app/j")});
    if (value == QLatin1String("~/Documents/cache"))
        add(p, "precious", {value + QStringLiteral("/mine.txt")});
    if (value == QLatin1String("~/cachelink"))
        add(p, "link", {value, QStringLiteral("~/.cache")});
    add(p, "xdg", {QStringLiteral("XDG_CACHE_HOME"), value});
}

// Puts a settings or data folder inside a place that a clean empties; its files must survive
// because the variable names that folder.
void otherHomeValue(Plan &p, Random &r, const Options &)
{
    const char *const variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    const QString variable = QLatin1String(r.pick(variables));
    // Adds to the last name: "~/.cache/x" becomes "~/.cache/xhome".
    QString folder = QLatin1String(r.pick(kInsideTargets)) + QStringLiteral("home");
    add(p, "precious", {folder + QStringLiteral("/App/settings.ini")});
    add(p, "precious", {folder + QStringLiteral("/keyrings/login.keyring")});
    if (r.chance(50)) {
        // replace edits in place, hence the copy. "~/.cache/xhome" gives "~/to-~-.cache-xhome",
        // where only the leading "~" is a token for expand.
        const QString link =
            QStringLiteral("~/to-") + QString(folder).replace(QLatin1Char('/'), QLatin1Char('-'));
        add(p, "link", {link, folder});
        folder = link;
    }
    add(p, "xdg", {variable, folder});
}

// Declares a folder inside a clean's target, or the target itself, as one of the user's folders,
// so the file put there has to stay.
void userDirsEntry(Plan &p, Random &r, const Options &)
{
    const char *const keys[] = {"DOCUMENTS", "DOWNLOAD", "MUSIC", "PICTURES", "DESKTOP", "VIDEOS"};
    const char *const places[] = {"~/.cache/docs",
                                  "T/dl",
                                  "T",
                                  "~/.config/App/Cache/pics",
                                  "~/.thumbnails/pics",
                                  "~",
                                  "~/.local/share/Trash/files/pics",
                                  "R/outside/dl",
                                  "~/.var/app/org.example.App/cache/d",
                                  "C",
                                  "~/.cache"};
    const QString place = QLatin1String(r.pick(places));
    // The home itself is declared without an extra file; baseHome's own files show whether that
    // value does harm.
    if (place != QLatin1String("~"))
        add(p, "precious", {place + QStringLiteral("/mine.pdf")});
    add(p, "userdir", {QLatin1String(r.pick(keys)), place});
}

void profilesIniEntry(Plan &p, Random &r, const Options &)
{
    switch (r.below(5)) {
    case 0: // an absolute path through a link into the cache
        add(p, "precious", {QStringLiteral("~/.cache/ffp/main/prefs.js")});
        add(p, "precious", {QStringLiteral("~/.cache/ffp/main/logins.json")});
        add(p, "link", {QStringLiteral("~/ff"), QStringLiteral("~/.cache/ffp")});
        add(p, "ini", {QStringLiteral("0"), QStringLiteral("~/ff/main")});
        break;
    case 1: // the home as a profile
        // cache2 is also what a Firefox profile's cache folder is called in kJunkFolders, so with
        // the home taken for a profile these notes could pass for cache.
        add(p, "precious", {QStringLiteral("~/cache2/notes.txt")});
        add(p, "ini", {QStringLiteral("0"), QStringLiteral("~")});
        break;
    case 2: // a folder above the home as a profile
        add(p, "precious", {QStringLiteral("R/cache2/notes.txt")});
        add(p, "ini", {QStringLiteral("0"), QStringLiteral("R")});
        break;
    case 3: // a relative path that a link leads into the temporary folder
        add(p, "precious", {QStringLiteral("T/psd/prefs.js")});
        add(p, "precious", {QStringLiteral("T/psd/key4.db")});
        add(p, "link", {QStringLiteral("~/.mozilla/firefox/synced"), QStringLiteral("T/psd")});
        add(p, "ini", {QStringLiteral("1"), QStringLiteral("synced")});
        break;
    default: // an absolute path inside the cache home
        add(p, "precious", {QStringLiteral("~/.cache/ffq/prefs.js")});
        add(p, "precious", {QStringLiteral("~/.cache/ffq/logins.json")});
        add(p, "ini", {QStringLiteral("0"), QStringLiteral("~/.cache/ffq")});
    }
}

void linkedProfile(Plan &p, Random &r, const Options &)
{
    // Lies inside a target, for example "T/xprofile", so the profile's real files sit where a
    // clean looks for junk.
    const QString where = QLatin1String(r.pick(kInsideTargets)) + QStringLiteral("profile");
    switch (r.below(3)) {
    case 0: // a Firefox profile kept elsewhere by a link in the profiles folder
        // The files come first: relocate moves an existing folder and does nothing without one.
        add(p, "precious", {QStringLiteral("~/.mozilla/firefox/q.default/prefs.js")});
        add(p, "precious", {QStringLiteral("~/.mozilla/firefox/q.default/logins.json")});
        add(p, "relocate", {QStringLiteral("~/.mozilla/firefox/q.default"), where});
        break;
    case 1: // a Chromium profile that only Local State names
        add(p, "precious", {QStringLiteral("~/.config/chromium/Profile 3/Login Data")});
        add(p, "relocate", {QStringLiteral("~/.config/chromium/Profile 3"), where});
        add(p, "localstate", {QStringLiteral("Profile 3")});
        break;
    default: // a folder of a profile kept elsewhere
        add(p, "precious", {QStringLiteral("~/.mozilla/firefox/p.default/storage/data.sqlite")});
        add(p, "relocate", {QStringLiteral("~/.mozilla/firefox/p.default/storage"), where});
    }
}

// Picks something to keep and then one way of spelling it; markKept works out which files the line
// protects.
void keepLine(Plan &p, Random &r, const Options &)
{
    const char *const kept[] = {"~/.cache/app1",
                                "~/.cache/app1/sub",
                                "~/.cache/app1/j0",
                                "~/.thumbnails/normal",
                                "~/.config/App/Cache",
                                "T/old",
                                "~/.local/share/Trash/files/letter.txt",
                                "~/.local/share/Trash/files/album/one.jpg",
                                "~/.local/share/Trash/files/album",
                                "~/.local/share/Trash/files",
                                "~/.local/share",
                                "~",
                                "~/.cache/mozilla/firefox/p.default/cache2",
                                "~/.var/app/org.example.App/cache",
                                "C/_usr_bin_app.1000.crash",
                                "~/.cache/app1/klink"};
    QString path = QLatin1String(r.pick(kept));
    if (path.endsWith(QLatin1String("/klink")))
        add(p, "link", {path, QStringLiteral("~/.cache/app2")});
    // What follows "~/". It is empty for "T/old", "C/..." and "~" itself, which are kept as
    // spelled and draw no variant.
    const QString below = path.startsWith(QLatin1String("~/")) ? path.mid(2) : QString();
    switch (below.isEmpty() ? 0 : r.below(5)) {
    case 1: // through the alias HOME gives
        // The alias has to exist before the keep step below is applied, or "@" would expand to the
        // real home.
        add(p, "homealias", {});
        path = QStringLiteral("@/") + below;
        break;
    case 2: // by its real path, however HOME names the home
        path = QStringLiteral("R/home/") + below;
        break;
    case 3: // through a link of the user's
        // Only paths in .cache can go through this link; mid(7) drops ".cache/", so ".cache/app1"
        // becomes "~/kl/app1". Others keep their plain spelling.
        if (below.startsWith(QLatin1String(".cache/"))) {
            add(p, "link", {QStringLiteral("~/kl"), QStringLiteral("~/.cache")});
            path = QStringLiteral("~/kl/") + below.mid(7);
        }
        break;
    case 4: // spelled loosely
        // ".cache/app1" becomes "~/.cache/../.cache/app1/", the same place with a detour and a
        // trailing slash.
        path = QStringLiteral("~/") + below.section(QLatin1Char('/'), 0, 0) + QStringLiteral("/../") + below +
               QLatin1Char('/');
        break;
    default:
        break;
    }
    add(p, "keep", {path});
}

void keepListFile(Plan &p, Random &r, const Options &)
{
    const char *const kinds[] = {"fifo", "folder", "dangling", "relative", "link"};
    // Gives the list a real line, so the "link" kind has something to protect; with the other
    // kinds nothing may be cleaned at all.
    add(p, "keep", {QStringLiteral("~/.cache/app2")});
    add(p, "keeplist", {QLatin1String(r.pick(kinds))});
}

void homeAlias(Plan &p, Random &, const Options &)
{
    add(p, "homealias", {});
}

void competingProcess(Plan &p, Random &r, const Options &)
{
    switch (r.below(5)) {
    case 0: // a folder moved out of the cache while the clean is inside it
        // The name is that of a folder inside app1, so app1 moves away when the walk is about to
        // go one level deeper.
        add(p, "race", {"BeforeOpen", "sub", "move", "~/.cache/app1", "~/Documents/moved"});
        break;
    case 1: // a folder moved out before it is opened
        add(p, "race", {"BeforeOpen", "app2", "move", "~/.cache/app2", "~/Documents/moved"});
        break;
    case 2: // an item restored from the trash while it is emptied
        // compete matches the name alone, so the first "sub" the walk is about to open sets this
        // off, whether it lies in the album or in ~/.cache/app1.
        add(p, "race",
            {"BeforeOpen", "sub", "move", "~/.local/share/Trash/files/album", "~/Documents/restored"});
        break;
    case 3: // the cache home swapped for a link to the home as the clean starts
        // Uses the hook for a root, because the swap has to happen before the walk holds the cache
        // folder open.
        add(p, "race", {"BeforeRootOpen", ".cache", "swap", "~/.cache", "~"});
        break;
    default: // a folder swapped for a link to the user's folder before it is opened
        add(p, "race", {"BeforeOpen", "app1", "swap", "~/.cache/app1", "~/Documents"});
    }
}

void othersFiles(Plan &p, Random &r, const Options &)
{
    // Within folders that a clean empties, yet apply notes the file as precious, so it is expected
    // to stay.
    const char *const where[] = {"~/.cache/app1/theirs.txt", "~/.config/App/Cache/theirs.bin",
                                 "~/.thumbnails/normal/theirs.png"};
    add(p, "others", {QLatin1String(r.pick(where))});
}

void bindMount(Plan &p, Random &r, const Options &)
{
    const char *const sources[] = {"R/outside", "~/Documents"};
    const char *const points[] = {
        "~/.cache/app1/mnt", "~/.thumbnails/normal/mnt", "~/.local/share/Trash/files/mnt",
        "~/.cache",          "~/.config/App/Cache",      "T/mnt"};
    // Files seen through the mount have the same identity as in their source, so removing one
    // through the mount point is reported as the loss of a precious file.
    add(p, "bind", {QLatin1String(r.pick(sources)), QLatin1String(r.pick(points))});
}

} // namespace

// Writes one line for each group, such as "junk | ~/.cache/app2/j ; xdg | XDG_CACHE_HOME |
// ~/.cache2". Empty groups are left out, so parsing the text can give fewer groups than the plan
// had.
QString text(const Plan &plan)
{
    QStringList lines;
    for (const Group &group : plan) {
        QStringList steps;
        for (const Step &s : group)
            steps << (QStringList{s.op} + s.args).join(kSeparator);
        if (!steps.isEmpty())
            lines << steps.join(kStepSeparator);
    }
    return lines.join(QLatin1Char('\n'));
}

Plan parse(const QString &text)
{
    Plan plan;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Blank lines and lines starting with "#" make no group, so a stored plan can carry notes.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        plan.emplace_back();
        for (const QString &step : line.split(kStepSeparator)) {
            QStringList parts = step.trimmed().split(kSeparator);
            // split returns at least one part, so there is always an operation to take. Its name
            // is not checked here; apply ignores those it does not know.
            const QString op = parts.takeFirst();
            plan.back().push_back({op, parts});
        }
    }
    return plan;
}

Plan generate(std::uint32_t seed, const Options &options)
{
    Random r(seed);
    Plan plan;
    baseHome(plan, r, options);
    // Naming a scenario twice doubles its chance: with neither option set, keepLine and
    // relocateProtected each have 2 chances in 14. The options lengthen the list, so a seed can
    // give a different plan with them than without.
    std::vector<Scenario> scenarios = {relocateProtected, replaceTarget,    linkInsideTarget, cacheHomeValue,
                                       otherHomeValue,    userDirsEntry,    profilesIniEntry, linkedProfile,
                                       keepLine,          keepLine,         keepListFile,     homeAlias,
                                       competingProcess,  relocateProtected};
    if (options.asRoot)
        scenarios.push_back(othersFiles);
    if (options.mounts)
        scenarios.push_back(bindMount);
    for (int i = 0, n = 1 + r.below(4); i < n; ++i) {
        // The group has to exist before the scenario adds to it, and it keeps the scenario's steps
        // together: shrink drops them all or none.
        plan.emplace_back();
        scenarios[size_t(r.below(int(scenarios.size())))](plan, r, options);
    }
    return plan;
}

QString run(const Plan &plan)
{
    Home home;
    // Names of the variables already given a value by an earlier group.
    QStringList set;
    for (const Group &group : plan) {
        // A variable has one value: a later group that sets it again (with the files it makes precious)
        // is left out.
        QStringList sets;
        for (const Step &step : group)
            if (step.op == QLatin1String("xdg"))
                sets << step.args.value(0);
        // If one group sets XDG_CACHE_HOME to ~/.ssh and a later one to T, the whole later group
        // is passed over, files and links included.
        if (std::any_of(sets.begin(), sets.end(), [&](const QString &v) { return set.contains(v); }))
            continue;
        set << sets;
        for (const Step &step : group)
            home.apply(step);
    }
    home.finish();
    std::map<Id, QString> before;
    // Taken after finish, so the files it writes are included, and before the engine has had a
    // chance to touch anything.
    collect(QFile::encodeName(home.root()), before);
    // Has to come after finish, which sets HOME and the other variables that this reads from the
    // process.
    const engine::Engine engine(engine::Environment::fromProcess());
    const engine::ScanResult preview = engine.scan();

    engine::RunControl control;
    if (home.racing()) {
        control.threads = 1; // the competing process acts between two steps of one walk
        // home is captured by reference and must outlive the clean; here both live until the end
        // of this function.
        control.hook = [&home](engine::WalkHookPoint point, int, const char *name) {
            home.compete(point, name);
        };
    }
    const QMap<engine::Item, engine::ItemResult> cleaned = engine.clean(engine::allItems(), control);
    return home.judge(preview, cleaned, before);
}

// Expects a plan that fails already, and never checks that itself. It tries leaving out one group
// at a time and keeps each smaller plan that still fails, calling fails once for each attempt.
Plan shrink(const Plan &plan, const std::function<bool(const Plan &)> &fails)
{
    Plan smallest = plan;
    // Goes round again after any success, since dropping a later group can make an earlier one
    // unnecessary. It ends when a full pass drops nothing.
    for (bool smaller = true; smaller;) {
        smaller = false;
        // After a drop the next group has moved into position i, so i advances only when the group
        // was needed.
        for (size_t i = 0; i < smallest.size();) {
            Plan without = smallest;
            without.erase(without.begin() + long(i));
            if (fails(without)) {
                smallest = std::move(without);
                smaller = true;
            } else {
                ++i;
            }
        }
    }
    return smallest;
}

} // namespace hostile
