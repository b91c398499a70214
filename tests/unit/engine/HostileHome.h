// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A generator of hostile homes for the engine. From a seed it writes a plan: a home of targets full of junk
// and protected folders full of precious files, then links between any two of them and to outside folders,
// XDG values, user-dirs.dirs entries, profiles.ini and Local State paths drawn from the same folders,
// keep-list lines written through aliases, another user's files and bind mounts where it runs as root, and a
// competing process that moves or swaps folders while the clean runs. Running a plan builds the home in a
// temporary folder, previews it, cleans every item and judges the outcome: a clean removes only files that
// the preview listed inside a target location, and never a precious one (every file not made as junk, and
// what the keep-list keeps). A plan that fails is shrunk to the fewest steps that still fail, and its text
// kept as a named regression test.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace hostile {

// One step of a plan: "op | arg | arg". Paths start with a token: "~/" the home, "@/" the home as HOME
// names it (a link to it once a plan has "homealias"), "R/" the fixture's root, "T/", "V/" and "C/" the
// stand-ins for /tmp, /var/tmp and /var/crash.
//   junk|precious PATH          a file made as junk or as precious (its folders made too)
//   fresh PATH                  a precious file changed in the future: no old temporary file
//   trash NAME [INNER]          a trashed file, or a file INNER of a trashed folder NAME, with its info
//   link PATH TARGET            a link made as junk (a clean may remove the link, never what it names)
//   relocate PATH TO            the folder moves to TO and a link at PATH names it
//   replace PATH TARGET         what is at PATH (junk only) gives way to a link naming TARGET
//   xdg VARIABLE PATH           an XDG variable's value
//   userdir KEY PATH            a line of user-dirs.dirs ("~/" written as "$HOME/")
//   ini RELATIVE PATH           a profile of profiles.ini (RELATIVE is 1 or 0)
//   localstate NAME             a profile of Chromium's Local State
//   keep LINE                   a keep-list line ("~/" stays, the engine reads it)
//   keeplist fifo|folder|dangling|relative   a keep-list that cannot be used: nothing may go
//   homealias                   HOME names the home through a link
//   others PATH                 a precious file of another user's (as root)
//   bind SOURCE POINT           SOURCE bind-mounted on POINT (as root, in a mount namespace of its own)
//   race POINT NAME move|swap FROM TO   at the first hook POINT (BeforeOpen, BeforeRootOpen) for entry NAME,
//                               FROM moves to TO (what it holds is then precious), or is swapped for a
//                               link naming TO
struct Step
{
    QString op;
    QStringList args;
};
// Steps that only make sense together (a file and the value that makes it precious): a plan shrinks by
// whole groups. In a plan's text a group is one line, its steps separated by " ; ".
using Group = std::vector<Step>;
using Plan = std::vector<Group>;

QString text(const Plan &plan);
Plan parse(const QString &text);

struct Options
{
    bool asRoot = false; // other users' files
    bool mounts = false; // bind mounts: the caller runs plans in a mount namespace of its own
};

Plan generate(std::uint32_t seed, const Options &options);

// Builds the plan's home, previews it, cleans every item and judges: empty when the clean kept the rules,
// otherwise the first counterexample.
QString run(const Plan &plan);

// The fewest groups of plan that still give a counterexample (removing one at a time while it does).
Plan shrink(const Plan &plan, const std::function<bool(const Plan &)> &fails);

} // namespace hostile
