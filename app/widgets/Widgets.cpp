// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Widgets.h"

#include "logic/Numbers.h"
#include "widgets/ImagesOnDemand.h"
#include "widgets/Theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVariant>

#include <climits>

namespace ui {

namespace {
// The colour and the image name are kept on the widget as they were set, as dynamic properties, so
// that what is shown can be worked out from them again after the scheme changes.
const char *const kColorProperty = "taviTextColor";
const char *const kImageProperty = "taviImage";
} // namespace

QColor issueRed()
{
    return QColor::fromRgbF(0.72156862f, 0.0156862f, 0.0156862f);
}

QColor issueRedPrecise()
{
    return QColor::fromRgbF(0.721568627f, 0.015686274f, 0.015686274f);
}

QColor cleanGreen()
{
    return QColor::fromRgbF(0.f, 0.5176f, 0.f);
}

QColor skippedBlue()
{
    return QColor::fromRgbF(0.07843f, 0.4274f, 0.6784f);
}

namespace {
const char *const kSourceProperty = "taviText"; // what the program set
const char *const kShownProperty = "taviShown"; // what was shown for it

QString shownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return {};
}

// Source, shown text and the widget's own text are written together: text() compares the last two
// to tell whether the source still belongs to what the widget shows.
void show(QWidget *w, const QString &source, const QString &shown)
{
    w->setProperty(kSourceProperty, source);
    w->setProperty(kShownProperty, shown);
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(shown);
    else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setText(shown);
        // Icon-only buttons keep their own accessible name.
        if (!button->text().isEmpty())
            button->setAccessibleName(shown);
    }
}
} // namespace

// After setText(label, "3242") the label may show "3,242" while this returns "3242". If the
// label's text is then replaced directly with "Ready", that no longer matches the stored shown
// text, and "Ready" is returned.
QString text(const QWidget *w)
{
    const QString now = shownText(w);
    // A text set past these helpers (by the layout, or directly) is its own source.
    if (w->property(kShownProperty).toString() != now)
        return now;
    return w->property(kSourceProperty).toString();
}

void setText(QWidget *w, const QString &text)
{
    show(w, text, shown(text));
}

void setText(QWidget *w, const char *source)
{
    const QString text = QString::fromUtf8(source);
    const QString data = shown(text);
    // A source that shown() reformats is taken as data and not looked up. Only one that it leaves
    // unchanged goes to the translator, while the untranslated source is what text() gives back.
    show(w, text, data != text ? data : QCoreApplication::translate("AppDelegate", source));
}

void setText(QWidget *w, const QString &source, const QString &shown)
{
    show(w, source, shown);
}

QString count(qlonglong number)
{
    return logic::shownCount(number);
}

QString shown(const QString &data)
{
    return logic::shownData(data);
}

// Tries each day of the year the field now holds, since the widths of day and month names depend
// on language and font. The result is fixed at the time of the call, so font, locale and display
// format must be set before it.
void fitDateField(QDateTimeEdit *field)
{
    const QFontMetrics metrics(field->font());
    const QDate first(field->date().year(), 1, 1);
    int widest = 0;
    for (QDate day = first; day.year() == first.year(); day = day.addDays(1))
        widest = std::max(widest,
                          metrics.horizontalAdvance(field->locale().toString(day, field->displayFormat())));
    // What the frame, the padding and the calendar's arrow take, as the style draws them.
    QStyleOptionComboBox option;
    option.initFrom(field);
    // The width of 1000 is only a measure: if the style leaves 970 of it to the text, 30 go to
    // frame and arrow. With a widest date of 120 and an average character of 8, the minimum
    // becomes 120 + 30 + 8 = 158.
    option.rect = QRect(0, 0, 1000, field->sizeHint().height());
    option.frame = true;
    const QRect text =
        field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, field);
    field->setMinimumWidth(widest + option.rect.width() - text.width() + metrics.averageCharWidth());
}

// Measures all labels before it changes one, so that they end up with the same minimum. It
// measures the texts shown at that moment; longer texts set afterwards need another call.
void fitColumn(const QList<QLabel *> &labels, int least)
{
    int width = least;
    for (const QLabel *label : labels)
        width = std::max(width, label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() +
                                    label->contentsMargins().left() + label->contentsMargins().right());
    for (QLabel *label : labels)
        label->setMinimumWidth(width);
}

QColor textColor(const QWidget *w)
{
    return w->property(kColorProperty).value<QColor>();
}

void setTextColor(QWidget *w, const QColor &color)
{
    w->setProperty(kColorProperty, color);
    showTextColor(w);
}

// Starts from the colour as set, never from the one shown, so repeated scheme changes don't shift
// it further each time. The widget's own style sheet is replaced as a whole; where no colour was
// set it is left alone.
void showTextColor(QWidget *w)
{
    const QColor color = textColor(w);
    if (color.isValid())
        w->setStyleSheet(QStringLiteral("color: %1;").arg(theme::shown(color).name(QColor::HexRgb)));
}

namespace {
// Names the program gives PNG images without their suffix ("Mg"): their files carry it, so that the image
// reader takes the format from the name instead of trying every format plugin on the file.
QString fileOfImage(const QString &name)
{
    return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".png");
}

// A still image as the program sets it: drawn at its display size for the screen's pixel density.
void showStill(QLabel *view)
{
    // The name is read when the image is drawn, not when the drawing was asked for, so a deferred
    // call shows the name the view has by then.
    const QString path = resourcePathOfImage(imageName(view));
    if (path.isEmpty()) {
        view->clear();
        return;
    }
    // Images are drawn at twice their display size; show them sharp on high-density screens.
    QSize size = view->property("taviImageSize").toSize();
    // Without a size of its own the view gets half the file's pixel size: 120 x 80 is shown at 60
    // x 40. If the reader can't tell the size, 32 x 32 is used.
    if (!size.isValid()) {
        QImageReader reader(path);
        takeFormatFromSuffix(reader);
        size = reader.size().isValid() ? reader.size() / 2 : QSize(32, 32);
    }
    const QIcon icon(path);
    view->setPixmap(icon.pixmap(size, view->devicePixelRatioF()));
}

// A form's image as the form gives it: the whole file, which the label scales to its size. Labels that
// show the same file share its pixels.
void showFormImage(QLabel *view)
{
    const QString path = resourcePathOfImage(imageName(view));
    QPixmap pixmap;
    // The key holds the resolved path and not the name, so the light and the dark variant of one
    // image have separate cache entries.
    const QString key = QStringLiteral("taviImage:") + path;
    if (!path.isEmpty() && !QPixmapCache::find(key, &pixmap)) {
        QImageReader reader(path);
        takeFormatFromSuffix(reader);
        pixmap = QPixmap::fromImage(reader.read());
        QPixmapCache::insert(key, pixmap);
    }
    view->setPixmap(pixmap);
}
} // namespace

QString resourcePathOfImage(const QString &name)
{
    if (name.isEmpty())
        return {};
    // The dark file is chosen only if it exists; otherwise the dark scheme falls back to the
    // ordinary image.
    if (theme::current() == theme::Scheme::Dark && hasDarkVariant(name))
        return QStringLiteral(":/images/dark/") + fileOfImage(name);
    const QString path = QStringLiteral(":/images/") + fileOfImage(name);
    return QFile::exists(path) ? path : QString();
}

bool imageExists(const QString &name)
{
    return !resourcePathOfImage(name).isEmpty();
}

void setImage(QLabel *view, const QString &name)
{
    // Stored before anything is drawn, because showStill takes the name from the view, possibly
    // much later.
    view->setProperty(kImageProperty, name);
    images::cancelDecode(view);
    const QString path = resourcePathOfImage(name);
    // The label lets go of the old movie first, so it never points to a deleted one. Deletion
    // waits for the event loop, in case the movie is in the middle of a signal.
    if (QMovie *old = view->movie()) {
        view->setMovie(nullptr);
        old->deleteLater();
    }
    if (path.isEmpty()) {
        view->clear();
        return;
    }
    QImageReader reader(path);
    takeFormatFromSuffix(reader);
    // A file of a format that can animate but with a single frame is treated as a still image.
    if (reader.supportsAnimation() && reader.imageCount() > 1) {
        // The view owns the movie, which is therefore deleted with it at the latest.
        auto *movie = new QMovie(path, QByteArray(), view);
        const QSize size = view->property("taviImageSize").toSize();
        if (size.isValid())
            movie->setScaledSize(size);
        view->setMovie(movie);
        movie->start();
        return;
    }
    if (view->isVisible()) {
        showStill(view);
        return;
    }
    view->clear(); // the image before is not shown again
    images::decodeWhenShown(view, showStill);
}

void setFormImages(QWidget *root)
{
    // Labels that already have a pixmap, a movie or a pending decode are passed over, so an image
    // set through setImage before this call is not replaced by the form's.
    for (QLabel *view : root->findChildren<QLabel *>())
        if (!imageName(view).isEmpty() && view->pixmap().isNull() && !view->movie() &&
            !images::decodePending(view))
            images::decodeWhenShown(view, showFormImage);
}

bool hasDarkVariant(const QString &name)
{
    return !name.isEmpty() && QFile::exists(QStringLiteral(":/images/dark/") + fileOfImage(name));
}

void showImage(QLabel *view)
{
    const QString name = imageName(view);
    if (name.isEmpty())
        return;
    // Has to be read before setImage, which replaces the movie and starts the new one. A paused
    // animation thus stays paused, though at the start of the new movie.
    const bool running = animates(view);
    setImage(view, name);
    setAnimates(view, running);
}

QString imageName(const QLabel *view)
{
    return view->property(kImageProperty).toString();
}

void setAnimates(QLabel *view, bool on)
{
    if (!view->movie())
        return;
    // Starting a paused movie resumes it at the frame where it stopped.
    if (on)
        view->movie()->start();
    else
        view->movie()->setPaused(true); // the frame shown stays
}

bool animates(const QLabel *view)
{
    return view->movie() && view->movie()->state() == QMovie::Running;
}

void setImage(QAbstractButton *button, const QString &name)
{
    button->setProperty(kImageProperty, name);
    const QString path = resourcePathOfImage(name);
    button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
}

QString imageName(const QAbstractButton *button)
{
    return button->property(kImageProperty).toString();
}

// The style rules select by object name, so the box must have its name before this call. The
// background applies to the box alone, while labels and push buttons inside it get only the text
// colour.
void setFillColor(QWidget *box, const QColor &color)
{
    box->setProperty("taviFillColor", color);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, color);
    box->setPalette(palette);
    box->setAutoFillBackground(true);
    // The window's style sheet gives boxes fixed backgrounds, which beat the palette: the box's own sheet
    // carries the fill so that it shows, and a text colour that reads on it.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; } #%1 QPushButton, #%1 QLabel { color: %3; }")
                           .arg(box->objectName(), color.name(), theme::textOn(color).name()));
}

QColor fillColor(const QWidget *box)
{
    return box->property("taviFillColor").value<QColor>();
}

void setEnabled(QWidget *w, bool enabled)
{
    w->setEnabled(enabled);
}

void setHidden(QWidget *w, bool hidden)
{
    w->setHidden(hidden);
}

bool isChecked(const QAbstractButton *button)
{
    return button->isChecked();
}

void setChecked(QAbstractButton *button, bool on)
{
    button->setChecked(on);
}

// An index outside the pages is ignored and the present page stays.
void selectPage(QStackedWidget *tabs, int index)
{
    if (index >= 0 && index < tabs->count())
        tabs->setCurrentIndex(index);
}

// Reads up to the first character that is not a digit: "  -42 MB" gives -42, and "3,242" gives 3,
// so counts must be passed as text() returns them and not as they are shown.
long long integerValue(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value; the limit of 128 ends the number there.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        const int digit = text.at(i).unicode() - '0';
        // Tested before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a 7 still fits and gives LLONG_MAX, while an 8 returns the limit on the
        // side of the sign.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

} // namespace ui
