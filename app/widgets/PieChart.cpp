// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PieChart.h"

#include "widgets/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kStart = -3.1415926535;
constexpr double kFullTurn = -6.283185307;
constexpr double kStep = 0.005;

QColor black()
{
    return QColor::fromCmykF(0, 0, 0, 1);
}
QColor white()
{
    return QColor::fromCmykF(0, 0, 0, 0);
}

QPainterPath ellipse(const QRectF &rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// A horizontal gradient from the left to the right end of the rectangle's horizontal diameter, painted
// only inside the current clip and not beyond the two ends.
void drawHorizontalGradient(QPainter &painter, const QRectF &rect, const QColor &left, const QColor &right)
{
    const double middle = rect.center().y();
    QLinearGradient gradient(rect.left(), middle, rect.right(), middle);
    gradient.setColorAt(0, left);
    gradient.setColorAt(1, right);
    painter.fillRect(rect, gradient);
}

} // namespace

namespace pie {

Geometry geometry(const QRectF &bounds)
{
    const QRectF r = bounds.adjusted(2, 2, -2, -2);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    Geometry g;
    g.bottom = QRectF(x, y, w, h - 10);
    g.top = QRectF(x, y + 10, w, h - 10);
    g.center = QPointF(x + w / 2, y + 10 + (h - 10) / 2);
    g.a = w / 2;
    g.b = (h - 10) / 2;
    g.hub = QRectF(x + 2 * w / 5, y + 10 + 2 * (h - 10) / 5, w / 5, (h - 10) / 5);
    g.hubFloor = g.hub.translated(0, -10);
    return g;
}

double wedgeEndAngle(float fraction)
{
    return (1 - fraction) * kFullTurn - kStart;
}

QPainterPath wedge(const Geometry &g, float fraction)
{
    QPainterPath fan;
    fan.setFillRule(Qt::WindingFill);
    if (fraction == 0)
        return fan;
    const double end = wedgeEndAngle(fraction);
    if (!(end > kStart))
        return fan;
    QPointF p(g.top.x(), g.center.y());
    double theta = kStart;
    do {
        theta += kStep;
        const QPointF q = PieChart::getPointOnEllipseForCenterXYMajorRadiusMinorRadiusAngle(
            g.center.x(), g.center.y(), g.a, g.b, theta);
        fan.moveTo(p);
        fan.lineTo(g.center);
        fan.lineTo(q);
        fan.closeSubpath();
        p = q;
    } while (end > theta);
    return fan;
}

} // namespace pie

PieChart::PieChart(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PieChart::setFraction(float fraction)
{
    fraction_ = fraction;
    repaint();
}

QPointF PieChart::getPointOnEllipseForCenterXYMajorRadiusMinorRadiusAngle(double cx, double cy, double a,
                                                                          double b, double angle)
{
    return {cx + a * std::cos(angle), cy + b * std::sin(angle)};
}

void PieChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Draw with the y axis growing upwards.
    painter.translate(0, height());
    painter.scale(1, -1);

    const pie::Geometry g = pie::geometry(QRectF(0, 0, width(), height()));
    // On a dark card the outlines are drawn light, or the chart's edge would vanish.
    const QPen outline(
        theme::current() == theme::Scheme::Dark ? theme::colour(QStringLiteral("swatchLine")) : black(), 1);

    // Rim.
    painter.save();
    painter.strokePath(ellipse(g.bottom), outline);
    painter.setClipPath(ellipse(g.bottom));
    drawHorizontalGradient(painter, g.bottom, white(), black());
    painter.restore();

    // Top face and value wedge. The triangles of the fan are filled as one path so that their shared edges
    // leave no seams.
    painter.save();
    painter.fillPath(ellipse(g.top), QColor(0, 0, 255));
    painter.strokePath(ellipse(g.top), outline);
    const QPainterPath fan = pie::wedge(g, fraction_);
    if (!fan.isEmpty())
        painter.fillPath(fan, QColor(0, 255, 0));
    painter.restore();

    // Hub: a gradient dish whose lower part is covered by its white floor.
    painter.save();
    painter.strokePath(ellipse(g.hub), outline);
    painter.setClipPath(ellipse(g.hub));
    drawHorizontalGradient(painter, g.hub, black(), white());
    painter.fillPath(ellipse(g.hubFloor), white());
    painter.strokePath(ellipse(g.hubFloor), outline);
    painter.restore();
}
