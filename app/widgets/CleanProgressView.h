// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QProgressBar;
namespace logic::progress {
class Run;
}

// How far a clean is, under the control that started it: a bar that fills as the engine reports, and a
// line with the items done of the scan's count and the category being cleaned. Hidden while no clean runs.
class CleanProgressView : public QWidget
{
    Q_OBJECT
public:
    explicit CleanProgressView(QWidget *parent = nullptr);

    void show(const logic::progress::Run &run);
    void clear();
    // The page's own line about a running clean, which the bar's line takes the place of while shown. In a
    // column both keep their place while hidden, so nothing on the page moves when a clean starts; in a row
    // the bar takes the line's place.
    enum class Place { Column, Row };
    void setStandsFor(QWidget *line, Place place);
    QSize sizeHint() const override;

    QProgressBar *bar() const { return bar_; }
    ElidedLabel *caption() const { return caption_; }

private:
    QProgressBar *bar_;
    ElidedLabel *caption_;
    QPointer<QWidget> standsFor_;
};
