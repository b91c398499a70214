// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/core/Engine.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <thread>

// A fixture home with the engine pointed at it and its own stand-ins for the system folders.
struct EngineFixture
{
    TempHome home;
    engine::Environment env =
        engine::Environment::forHome(home.home(), home.tmp(), home.varTmp(), home.varCrash());

    engine::Engine engine() const { return engine::Engine(env); }
    engine::ScanResult scan(const engine::RunControl &control = {}) const { return engine().scan(control); }
    engine::ItemResult clean(engine::Item item, const engine::RunControl &control = {}) const
    {
        return engine().clean({item}, control).value(item);
    }

    // A file of size bytes (relative paths from home).
    QString file(const QString &path, int size = 100) const
    {
        return home.write(path, QByteArray(size, 'x'));
    }
    QString dir(const QString &path) const { return home.mkdir(path); }
    QString path(const QString &rel) const { return home.absolute(rel); }
    bool exists(const QString &rel) const
    {
        struct stat st;
        return lstat(QFile::encodeName(path(rel)).constData(), &st) == 0;
    }
    // Allocated bytes as du counts them.
    qint64 blocks(const QString &rel) const
    {
        struct stat st;
        return lstat(QFile::encodeName(path(rel)).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    }
    void symlink(const QString &target, const QString &rel) const
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(rel)).constData());
    }
    void age(const QString &rel, int seconds) const
    {
        const struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        utimensat(AT_FDCWD, QFile::encodeName(path(rel)).constData(), times, AT_SYMLINK_NOFOLLOW);
    }
};

// Runs fn on a thread that lacks the capabilities overriding file permissions, so that permission bits
// hold even when the tests run as root. Threads the engine starts from there inherit that.
template <class F> void withoutPermissionOverride(F fn)
{
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            data[0].effective &=
                ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            syscall(SYS_capset, &header, data);
        }
        fn();
    });
    worker.join();
}

// Runs fn in a child process as an ordinary user (nobody), after giving the fixture's folders to that user;
// fn's return value is the child's exit status, which this returns (-1: the child did not end normally).
// Needs root.
template <class F> int asOrdinaryUser(EngineFixture &f, F fn)
{
    constexpr uid_t kNobody = 65534;
    nftw(
        QFile::encodeName(f.home.root()).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            return lchown(path, kNobody, kNobody) == 0 ? 0 : 0;
        },
        64, FTW_PHYS);
    f.env.uid = kNobody;
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(100);
        _exit(fn());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
