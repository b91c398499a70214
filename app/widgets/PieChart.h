// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

// Geometry of the tilted pie, in a coordinate system whose y axis grows upwards (the widget flips its
// painter to match), so that angles grow anticlockwise on screen.
namespace pie {

struct Geometry
{
    QRectF bottom; // the rim's ellipse
    QRectF top;    // the face, the bottom raised by 10
    QRectF hub;    // one fifth of the face, centred in it
    QRectF hubFloor;
    QPointF center; // of the face
    double a = 0;   // horizontal radius of the face
    double b = 0;   // vertical radius of the face
};

// `bounds` is the area being drawn; the chart keeps 2 points clear on every side.
Geometry geometry(const QRectF &bounds);
// Angle at which the value wedge ends; the wedge starts at 9 o'clock (-3.1415926535).
double wedgeEndAngle(float fraction);
// The wedge as a fan of triangles 0.005 radians wide; empty for a fraction of 0 or an end angle at or before
// the start.
QPainterPath wedge(const Geometry &g, float fraction);

} // namespace pie

// A single value between 0 and 1 as a three-dimensional pie: a blue face, a green wedge for the value and
// a hub in the centre.
class PieChart : public QWidget
{
    Q_OBJECT
public:
    explicit PieChart(QWidget *parent = nullptr);

    float fraction() const { return fraction_; }
    // Stores the value and redraws the whole chart at once.
    void setFraction(float fraction);

    static QPointF getPointOnEllipseForCenterXYMajorRadiusMinorRadiusAngle(double cx, double cy, double a,
                                                                           double b, double angle);

    QSize sizeHint() const override { return {420, 260}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    float fraction_ = 0;
};

// The drive chart: the same drawing under its own name.
class PieChartForDriveUtilization : public PieChart
{
    Q_OBJECT
public:
    using PieChart::PieChart;
};
