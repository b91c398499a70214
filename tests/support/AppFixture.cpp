#include "AppFixture.h"

#include "platform/Bundle.h"
#include "platform/Files.h"

#include <QDir>

namespace {
void writeInfo(const QString &bundle, const QString &identifier, const QString &executable)
{
    QDir().mkpath(bundle + "/Contents/MacOS");
    platform::Dictionary info;
    info.set("CFBundleIdentifier", identifier);
    info.set("CFBundleExecutable", executable);
    info.set("CFBundleName", executable);
    platform::plist::writeAtomically(bundle + "/Contents/Info.plist", info);
}
} // namespace

AppFixture::AppFixture()
{
    const QString macos = mainBundle() + "/Contents/MacOS";
    writeInfo(mainBundle(), "Kalu-Software.KaluTAVI", "Kalu TAVI");
    writeInfo(macos + "/Kalu Sweep Agent.app", "Kalu-Software.KaluSweepAgent", "Kalu Sweep Agent");
    writeInfo(macos + "/OnlineCommunication.app", "Kalu-Software.OnlineCommunication", "OnlineCommunication");
    writeInfo(macos + "/Kalu TAVI Schedule Helper.app", "Kalu-Software.KaluTAVIScheduleHelper",
              "Kalu TAVI Schedule Helper");
    platform::bundle::setMainBundlePathForTesting(mainBundle());

    defaults = std::make_unique<platform::UserDefaults>();
    interface = std::make_unique<Interface>();
    Services services{scheduler, bus,  local, workspace, alert, *defaults, [this] { ++terminateCalls; },
                      {},        false};
    app = std::make_unique<AppDelegate>(services, *interface);
}

AppFixture::~AppFixture()
{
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
    return suiteFolder() + "/Kalu TAVI.app";
}

void AppFixture::launch()
{
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
}

void AppFixture::writeStore(const platform::Dictionary &dictionary) const
{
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
