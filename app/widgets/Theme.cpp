// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Theme.h"

#include <QFile>
#include <QRegularExpression>
#include <QtDebug>

#include <cmath>

namespace theme {

namespace {

// Turns colour names into the colours of the light and dark schemes, and builds the program's
// style sheet and palette from them. Both go through colour(), which looks a name up in one table,
// so a value changed there reaches sheet and palette alike. shown() and textOn() instead pick
// readable colours by measuring contrast(), which rests on luminance(). The one piece of changing
// state is the current scheme: setCurrent() stores it and tells listeners through notifier(),
// while the builders work from the scheme they are passed.
struct Colour
{
    const char *name;
    const char *light;
    const char *dark;
};

// Every text colour here reads at 4.5:1 or more on the grounds it is used on, in its scheme.
constexpr Colour kColours[] = {
    {"ground", "#f4f6f8", "#16191d"},              // the window
    {"surface", "#ffffff", "#1f2328"},             // cards, header bar, menus, pop-ups
    {"surfaceAlt", "#f6f9fc", "#23282e"},          // info boxes, alternate rows
    {"field", "#ffffff", "#272c32"},               // buttons and inputs
    {"rail", "#eaeef2", "#1a1d21"},                // the navigation rail
    {"railHover", "#dfe5eb", "#262b31"},           //
    {"hover", "#eef3f8", "#2c333b"},               // controls under the pointer
    {"iconHover", "#e7ecf1", "#2c333b"},           //
    {"headerDisabled", "#f6f7f9", "#1c2024"},      //
    {"treeHeader", "#f4f6f8", "#1a1d21"},          //
    {"text", "#1f2328", "#e6e9ed"},                // titles, values, controls
    {"text2", "#2b3038", "#d0d6dc"},               // body text, the rail
    {"muted", "#4f5966", "#aeb6bf"},               // subtitles, progress lines
    {"faint", "#5f6875", "#9ea7b1"},               // captions, column heads, units
    {"disabledText", "#9aa3ad", "#6f7883"},        //
    {"greyed", "#8a939d", "#7d8792"},              // refused keep-list lines
    {"line", "#dde2e8", "#343a42"},                // borders of cards
    {"lineSoft", "#e1e6eb", "#2e343b"},            //
    {"lineStrong", "#c9d1da", "#48515b"},          // borders of controls
    {"lineControl", "#d3d9e0", "#434b55"},         //
    {"lineHover", "#c4d6e6", "#3d5a73"},           //
    {"infoLine", "#dbe6f0", "#2b3d4f"},            //
    {"popupLine", "#b8c2cd", "#4d5661"},           //
    {"accent", "#1089d5", "#3b9ae1"},              // focus rings, ticks, the pop-ups' top edge
    {"accentStrong", "#0d78bb", "#2f86c8"},        //
    {"accentText", "#0b5c94", "#79bff0"},          // row buttons, disclosure, the freed line
    {"selection", "#d2e6f7", "#19354d"},           // the current page, a chosen item
    {"selectionText", "#0b5c94", "#9fd0f5"},       //
    {"link", "#0b6fb0", "#6cb6f0"},                //
    {"primary", "#0b72b5", "#0b72b5"},             // the main button of a page, with white text
    {"primaryLine", "#0a66a3", "#0a66a3"},         //
    {"primaryHover", "#0a68a6", "#0d7fc7"},        //
    {"primaryPressed", "#095b91", "#0a66a3"},      //
    {"primaryFocus", "#063f66", "#9fd0f5"},        //
    {"primaryDisabled", "#a9cbe4", "#24425b"},     //
    {"primaryDisabledText", "#eef5fa", "#7f97ab"}, //
    {"onPrimary", "#ffffff", "#ffffff"},           //
    {"onBright", "#0d1117", "#0d1117"},            // text on the bright fills the program gives
    {"tabHeader", "#136090", "#136090"},           //
    {"tileHover", "#f3f8fc", "#252c34"},           //
    {"tileHoverLine", "#9cc8e8", "#3d6a8f"},       //
    {"tilePressed", "#e3eff8", "#203448"},         //
    {"tooltipGround", "#2b3038", "#3a4048"},       //
    {"tooltipText", "#ffffff", "#f0f3f6"},         //
    {"scrollHandle", "#c3cad2", "#4a525c"},        //
    {"progressTrack", "#e3e8ee", "#343a42"},       // the unfilled part of a progress bar
    {"scrollHandleHover", "#a7b0ba", "#5d6772"},   //
    {"indicatorLine", "#8d98a5", "#7d8792"},       //
    {"indicatorDisabled", "#eef1f4", "#23272c"},   //
    {"swatchLine", "#000000", "#c9d1d9"},          // the pie charts' outlines and their legend
    {"glyph", "#3d4550", "#c9d1d9"},               // one-colour icons on buttons
};

// The text colours the program sets, and how the dark scheme shows them.
struct Shown
{
    // Compared with QColor::rgb(), which reports full alpha, so an entry must start with 0xff to
    // match.
    QRgb set;
    const char *dark;
};
constexpr Shown kShown[] = {
    {0xffb80404, "#ff7b72"}, // issue red
    {0xff008400, "#4ac26b"}, // clean green
    {0xff146dad, "#58a6ff"}, // Skipped blue
    {0xff0000ff, "#8ab4ff"}, // the skip link's blue
};

// Written in setCurrent() alone, so that a change and its signal stay together.
Scheme g_current = Scheme::Light;

// Matches the whole name, case included, and gives null for an unknown one. The pointer leads into
// the constant table, so it stays valid.
const Colour *find(const QString &name)
{
    for (const Colour &c : kColours)
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace

// Judges a palette by whether its window is darker than its text, not by fixed values. Dark's own
// ground and text have lightness of about 0.10 and 0.92, hence Dark; equal lightness counts as
// Light.
Scheme schemeOfPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
               ? Scheme::Dark
               : Scheme::Light;
}

Scheme current()
{
    return g_current;
}

void setCurrent(Scheme scheme)
{
    if (scheme == g_current)
        return;
    // Stored before the signal goes out, so a slot that calls current() already gets the new
    // scheme.
    g_current = scheme;
    emit notifier().changed(scheme);
}

Notifier &notifier()
{
    // Made on first use, so it does not depend on the order in which static objects are set up.
    static Notifier n;
    return n;
}

// An unknown name gives an invalid colour, which styleSheet() tests for to tell colour words from
// other text.
QColor colour(const QString &name, Scheme scheme)
{
    const Colour *c = find(name);
    if (!c)
        return {};
    return QColor(QLatin1String(scheme == Scheme::Dark ? c->dark : c->light));
}

// Copies the sheet piece by piece, putting the scheme's value in place of each "@name". A resource
// that does not open gives an empty sheet.
QString styleSheet(Scheme scheme)
{
    QFile file(QStringLiteral(":/style/tavi.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString sheet = QString::fromUtf8(file.readAll());
    // The match is greedy, so "@text2" is read whole and not as "@text" followed by a 2.
    static const QRegularExpression word(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)"));
    QString out;
    out.reserve(sheet.size());
    // End of the last word replaced; the text from here to the next match is copied unchanged.
    qsizetype last = 0;
    for (auto it = word.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        // Stands for a picture, not a colour, so it is settled before the table is asked. The
        // light arrow goes on the dark scheme.
        if (name == QLatin1String("chevron")) {
            out += scheme == Scheme::Dark ? QLatin1String("url(:/images/Action-ChevronDownLight.png)")
                                          : QLatin1String("url(:/images/Action-ChevronDown.png)");
        } else if (const QColor c = colour(name, scheme); c.isValid()) {
            out += c.name();
        } else {
            // Left in the sheet as written, since a word after "@" need not be one of ours; the
            // warning makes a misspelt name show up.
            qWarning().noquote() << "tavi.qss: no colour" << name;
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    // The rest after the last word, or the whole sheet when there was none.
    out += QStringView(sheet).mid(last);
    return out;
}

QPalette palette(Scheme scheme)
{
    const auto c = [scheme](const char *name) { return colour(QLatin1String(name), scheme); };
    QPalette p;
    const QColor text = c("text"), surface = c("surface"), field = c("field");
    // Each group is filled explicitly. Only the three text roles differ when disabled; grounds and
    // borders are the same in all groups.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor shownText = disabled ? c("disabledText") : text;
        p.setColor(group, QPalette::Window, c("ground"));
        p.setColor(group, QPalette::WindowText, shownText);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, c("surfaceAlt"));
        p.setColor(group, QPalette::Text, shownText);
        p.setColor(group, QPalette::Button, field);
        p.setColor(group, QPalette::ButtonText, shownText);
        p.setColor(group, QPalette::BrightText, c("onPrimary"));
        p.setColor(group, QPalette::Highlight, c("selection"));
        p.setColor(group, QPalette::HighlightedText, c("selectionText"));
        p.setColor(group, QPalette::ToolTipBase, c("tooltipGround"));
        p.setColor(group, QPalette::ToolTipText, c("tooltipText"));
        p.setColor(group, QPalette::PlaceholderText, c("faint"));
        p.setColor(group, QPalette::Link, c("link"));
        p.setColor(group, QPalette::LinkVisited, c("link"));
        p.setColor(group, QPalette::Light, scheme == Scheme::Dark ? c("lineStrong") : surface);
        p.setColor(group, QPalette::Midlight, c("lineSoft"));
        p.setColor(group, QPalette::Mid, c("lineStrong"));
        p.setColor(group, QPalette::Dark, c("indicatorLine"));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

// Light returns the colour as set, and so does an invalid one. In Dark the fixed table comes
// first, so 0xffb80404 gives #ff7b72 without any measuring.
QColor shown(const QColor &set, Scheme scheme)
{
    if (scheme == Scheme::Light || !set.isValid())
        return set;
    for (const Shown &s : kShown)
        if (set.rgb() == s.set)
            return QColor(QLatin1String(s.dark));
    // Any other colour keeps its hue and gets lighter until it reads on the cards.
    const QColor ground = colour(QStringLiteral("surface"), scheme);
    QColor c = set.toHsl();
    // Raises lightness by 0.02 a step until the contrast with the cards reaches 4.5. Black, for
    // example, stops as a grey at about 0.54. The cap at 1.0 ends the loop whatever the colour.
    for (float l = c.lightnessF(); contrast(c, ground) < 4.5 && l < 1.0f;) {
        l = std::min(1.0f, l + 0.02f);
        c.setHslF(c.hslHueF(), c.hslSaturationF(), l);
    }
    return c.toRgb();
}

// White wins whenever it reaches 4.5:1, even if dark text would contrast more. On pure yellow
// white gets only about 1.07, so the dark colour is taken; "onBright" is the same in both schemes,
// so asking for Light serves either.
QColor textOn(const QColor &fill)
{
    const QColor white(Qt::white);
    return contrast(white, fill) >= 4.5 ? white : colour(QStringLiteral("onBright"), Scheme::Light);
}

// Relative luminance as WCAG defines it: each channel is made linear, then weighted by how bright
// the eye finds it. The weights add up to 1, so black gives 0 and white 1.
double luminance(const QColor &colour)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // shown() passes colours in HSL form, so the conversion is done once before the channels are
    // read.
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, as the lighter one is always divided by the darker.
// The 0.05 keeps the divisor above zero for black: black and white give 1.05 / 0.05 = 21, and two
// equal colours give 1.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace theme
