// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"

#include "contract/Identifiers.h"
#include "platform/Bundle.h"
#include "platform/Files.h"

#include <QDir>

namespace {
// Lays out a throwaway suite under the temporary home and builds the front end's controller on top
// of it. The constructor writes an Info.plist for the main bundle and the companions, points
// bundle lookups at that tree, and only then creates the defaults, the windows and the controller.
// Tests seed the results store if they need one, call launch, move the virtual clock, and read
// back the store, the posted names or the counters.
void writeInfo(const QString &bundle, const contract::Program &program)
{
    QDir().mkpath(bundle + "/Contents/MacOS");
    platform::Dictionary info;
    info.set("CFBundleIdentifier", program.identifier);
    info.set("CFBundleExecutable", program.name);
    info.set("CFBundleName", program.name);
    platform::plist::writeAtomically(bundle + "/Contents/Info.plist", info);
}
} // namespace

AppFixture::AppFixture()
{
    const QString macos = mainBundle() + "/Contents/MacOS";
    writeInfo(mainBundle(), contract::frontEnd);
    for (const contract::Program &program :
         {contract::engine, contract::onlineAgent, contract::scheduleHelper})
        writeInfo(platform::bundle::innerPath(program.bundle, mainBundle()), program);
    // The suite's help page, as the build installs it.
    home.write(helpPage(), "<!DOCTYPE html><title>Kalu TAVI Help</title>");
    platform::bundle::setMainBundlePathForTesting(mainBundle());

    defaults = std::make_unique<platform::UserDefaults>();
    interface = std::make_unique<Interface>();
    // The fields are filled by position, so the order here must follow Services. The lambdas
    // capture this, so a test can change statusAreaAvailable after construction and the next query
    // sees it.
    Services services{scheduler,
                      bus,
                      local,
                      workspace,
                      alert,
                      *defaults,
                      [this] { ++terminateCalls; },
                      [this] { ++activateCalls; },
                      false,
                      [this] { return statusAreaAvailable; }};
    app = std::make_unique<AppDelegate>(services, *interface);
}

AppFixture::~AppFixture()
{
    // Members would be destroyed in this order anyway; the explicit resets make the controller,
    // then the windows it was given, go while the bundle path still points at the temporary suite.
    app.reset();
    interface.reset();
    platform::bundle::setMainBundlePathForTesting(QString());
}

QString AppFixture::suiteFolder() const
{
    return home.root() + "/suite";
}

QString AppFixture::mainBundle() const
{
    return suiteFolder() + "/" + contract::frontEnd.bundle;
}

QString AppFixture::helpPage() const
{
    return mainBundle() + "/Contents/Resources/Help/index.html";
}

void AppFixture::launch()
{
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
}

void AppFixture::writeStore(const platform::Dictionary &dictionary) const
{
    // A fresh home may have no data directory yet; mkpath also succeeds when it already exists.
    QDir().mkpath(home.dataDirectory());
    platform::plist::writeAtomically(home.resultsStore(), dictionary);
}

void AppFixture::writeEmptyStore() const
{
    home.write(home.resultsStore());
}

std::optional<platform::Dictionary> AppFixture::store() const
{
    return platform::plist::readDictionary(home.resultsStore());
}

QStringList AppFixture::postedNames() const
{
    QStringList names;
    for (const auto &post : bus.posts())
        names << post.notification.name;
    return names;
}
