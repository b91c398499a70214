// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QObject;
struct Session;

namespace platform {
class Workspace;
} // namespace platform

// The addresses of the link file (URL.dat, kept in the session), the controls that open them, the suite's
// own help and the online backup.
class LinksFeature
{
public:
    // The buttons and menu items that open each link.
    struct Controls
    {
        QList<QObject *> help, faq, support, account, facebook, facebookLike, googlePlus, twitter, cloudLogin;
    };
    // `cloudLoginBase` gives the address the pop-ups' account control opens, as its file holds it.
    LinksFeature(Controls controls, Session &session, platform::Workspace &workspace,
                 std::function<QString()> cloudLoginBase);

    // Reads the link file's addresses into the session and shows the controls of those that lead somewhere.
    void load();
    // Shows the controls of the links that lead somewhere and hides the others (placeholders, closed
    // networks), as the link files say.
    void showLinks();
    // The suite's own help page, in the front end's bundle.
    static QString helpPage();
    // The account address with the identifiers of "infoMaster.plist" as its query.
    static QString accountLink(const QString &address);

    void openHelp();
    void openFAQ();
    void openSupport();
    void openAccount(); // the account page, with the identifiers
    void openFacebook();
    void openGooglePlus();
    void openTwitter();
    // The online-backup application, or its page when it is not installed.
    void openOnlineBackup();

private:
    Controls c_;
    Session &session_;
    platform::Workspace &workspace_;
    std::function<QString()> cloudLoginBase_;
};
