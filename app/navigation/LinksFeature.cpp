// SPDX-License-Identifier: GPL-3.0-or-later
#include "navigation/LinksFeature.h"

#include "Session.h"
#include "widgets/Widgets.h"
#include "contract/DataFiles.h"
#include "logic/Links.h"
#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace {

// Opened when the online-backup application is not installed.
const QString onlineBackupLink = QStringLiteral("https://www.example.com/kalu-software/online-backup");

// An address the link file left empty opens nothing. TolerantMode lets QUrl repair small mistakes
// in a hand-written address, such as an unencoded space.
void openAddress(platform::Workspace &workspace, const QString &address)
{
    if (!address.isEmpty())
        workspace.openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace

// No address is read here: until load() runs, the open methods use whatever the session already
// holds. The session and the workspace are kept by reference and must outlive this object.
LinksFeature::LinksFeature(Controls controls, Session &session, platform::Workspace &workspace,
                           std::function<QString()> cloudLoginBase)
    : c_(std::move(controls)), session_(session), workspace_(workspace),
      cloudLoginBase_(std::move(cloudLoginBase))
{
}

void LinksFeature::load()
{
    const QString file = platform::bundle::innerPath(QStringLiteral("URL.dat"));
    const std::optional<platform::Dictionary> links = platform::plist::readDictionary(file);
    const auto link = [&links](const char *key) {
        // When the file cannot be read, each address becomes a null string and replaces what the
        // session held before.
        return links ? links->string(QString::fromLatin1(key)) : QString();
    };
    session_.Facebookstring = link("Facebook");
    session_.Googleplusstring = link("G+");
    session_.FAQstring = link("FAQ");
    session_.CloudControlstring = link("CloudControl");
    session_.Twitterstring = link("Twitter");
    session_.Helpstring = link("Help");
    session_.Supportstring = link("Support");
    // Must follow the assignments, since showLinks() reads the addresses back from the session.
    showLinks();
}

void LinksFeature::showLinks()
{
    using logic::isRealAddress;
    const Session &s = session_;
    // The same two conditions as in openHelp(), so a visible help control has something to open.
    const bool help = QFileInfo(helpPage()).isFile() || isRealAddress(s.Helpstring);
    // Each row pairs a list of controls with whether to show it. The Facebook address governs two
    // lists, and the cloud login's address is asked for anew on each call instead of being read
    // from the session.
    const std::pair<const QList<QObject *> &, bool> links[] = {
        {c_.help, help},
        {c_.faq, isRealAddress(s.FAQstring)},
        {c_.support, isRealAddress(s.Supportstring)},
        {c_.account, isRealAddress(s.CloudControlstring)},
        {c_.facebook, isRealAddress(s.Facebookstring)},
        {c_.facebookLike, isRealAddress(s.Facebookstring)},
        {c_.googlePlus, isRealAddress(s.Googleplusstring)},
        {c_.twitter, isRealAddress(s.Twitterstring)},
        {c_.cloudLogin, isRealAddress(cloudLoginBase_())},
    };
    for (const auto &[controls, shown] : links) {
        for (QObject *control : controls) {
            // A QAction is not a QWidget, so each kind needs its own cast and call; an object that
            // is neither is passed over.
            if (auto *item = qobject_cast<QAction *>(control))
                item->setVisible(shown);
            else if (auto *button = qobject_cast<QWidget *>(control))
                ui::setHidden(button, !shown);
        }
    }
}

QString LinksFeature::helpPage()
{
    return platform::bundle::mainBundlePath() + QStringLiteral("/Contents/Resources/Help/index.html");
}

QString LinksFeature::accountLink(const QString &address)
{
    const QString master = platform::files::dataFile(contract::files::infoMaster);
    qInfo().noquote() << QStringLiteral("cloudStr=%1").arg(master);
    const std::optional<platform::Dictionary> info = platform::plist::readDictionary(master);
    // The identifiers are query values: encoded, so they cannot change what the address points to.
    const auto value = [&info](const QString &key) {
        // Only a null value becomes "(null)"; one that is present but empty stays empty, giving
        // "UID=". The last argument exempts the parentheses from encoding, while a value such as
        // "A&B" becomes "A%26B".
        const QString v = info ? info->string(key) : QString();
        return QString::fromLatin1(QUrl::toPercentEncoding(v.isNull() ? QStringLiteral("(null)") : v, "()"));
    };
    namespace keys = contract::files::keys;
    // The three texts go in with a single arg() call: chained calls would take the "%26" of an
    // encoded value for another placeholder.
    return QStringLiteral("%1?UID=%2&DID=%3").arg(address, value(keys::uid), value(keys::did));
}

void LinksFeature::openHelp()
{
    // The suite's own help, installed with it; the link file's address only where the page is missing.
    const QString page = helpPage();
    if (QFileInfo(page).isFile())
        workspace_.openUrl(QUrl::fromLocalFile(page));
    else if (logic::isRealAddress(session_.Helpstring))
        openAddress(workspace_, session_.Helpstring);
}

void LinksFeature::openFAQ()
{
    openAddress(workspace_, session_.FAQstring);
}

void LinksFeature::openSupport()
{
    openAddress(workspace_, session_.Supportstring);
}

void LinksFeature::openAccount()
{
    // Tested before the page name is appended, because the joined text is never empty and a later
    // test would not catch this.
    if (session_.CloudControlstring.isEmpty())
        return; // no account address: nothing to open
    const QString address = accountLink(session_.CloudControlstring + QStringLiteral("/clogin.aspx"));
    workspace_.openUrl(QUrl(address, QUrl::TolerantMode));
}

void LinksFeature::openFacebook()
{
    openAddress(workspace_, session_.Facebookstring);
}

void LinksFeature::openGooglePlus()
{
    openAddress(workspace_, session_.Googleplusstring);
}

void LinksFeature::openTwitter()
{
    openAddress(workspace_, session_.Twitterstring);
}

void LinksFeature::openOnlineBackup()
{
    // The web page is opened only when the launch reports false, so one press does not open both.
    if (!workspace_.launchApplication(QStringLiteral("JustCloud")))
        openAddress(workspace_, onlineBackupLink);
}
