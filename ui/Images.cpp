/*
 * Paints the program's small pictures in code and gathers them into image lists. Draw prepares a
 * transparent tile and passes its painter to a Drawer; drawers that differ only in colour or gap
 * share a helper such as Ball or Plug. MakeDisabledLook derives a pale list with the same indexes,
 * and MakeIcon joins one picture from each list into a QIcon. QPixmap needs the application
 * object, so the lists can be made only after it exists.
 */
#include "ui/Images.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

QPixmap Blank()
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, which would show around the shape.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

using Drawer = void (*)(QPainter &);

QPixmap Draw(Drawer drawer)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawer(painter);
    return pixmap;
}

void Plug(QPainter &p, int gap)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(230, 180, 40));
    // The outer edges stay at 1.5 and 14.5 while the gap eats into the inner ones. Gap 0 gives
    // halves 5 wide, ending at 6.5 and starting at 9.5; gap 4 gives halves 3 wide, ending at 4.5
    // and starting at 11.5.
    p.drawRect(QRectF(1.5, 5.5, 5 - gap / 2.0, 5));
    p.drawRect(QRectF(9.5 + gap / 2.0, 5.5, 5 - gap / 2.0, 5));
    p.drawLine(QPointF(0, 8), QPointF(1.5, 8));
    p.drawLine(QPointF(14.5, 8), QPointF(16, 8));
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    // With gap 0 the prongs span 6.5 to 9.5 and touch both halves. With gap 4 they run from 4.5 to
    // 9.5, 2 short of the right half.
    p.drawLine(QPointF(6.5 - gap / 2.0, 7), QPointF(9.5 + gap / 2.0 - (gap ? 2 : 0), 7));
    p.drawLine(QPointF(6.5 - gap / 2.0, 9), QPointF(9.5 + gap / 2.0 - (gap ? 2 : 0), 9));
}

void Ball(QPainter &p, QColor colour)
{
    // The light centre lies up and left of the ball's own centre (7.5, 7.5). Past the radius of 7
    // the gradient stays at the full colour.
    QRadialGradient shade(QPointF(5.5, 5.5), 7);
    shade.setColorAt(0, colour.lighter(170));
    shade.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(shade);
    p.drawEllipse(QRectF(2, 2, 11, 11));
}

void Square(QPainter &p, QColor colour)
{
    QLinearGradient shade(0, 2, 0, 13);
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    // Without a pen the rectangle fills exactly pixels 2 to 12. The gradient's ends, 2 and 13,
    // match its top and bottom and should move with them.
    p.drawRect(QRectF(2, 2, 11, 11));
}

void Cross(QPainter &p, QColor colour)
{
    // Round caps add half the pen's width, so the strokes reach about 1.3 pixels beyond the end
    // points.
    p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void DrawJoined(QPainter &p) { Plug(p, 0); }
void DrawSeparated(QPainter &p) { Plug(p, 4); }
void DrawAdd(QPainter &p)
{
    p.setPen(QPen(QColor(30, 140, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
    p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
}
void DrawEdit(QPainter &p)
{
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(240, 200, 60));
    QPolygonF pencil;
    pencil << QPointF(11, 1.5) << QPointF(14.5, 5) << QPointF(5, 14.5) << QPointF(1.5, 14.5) << QPointF(1.5, 11);
    p.drawPolygon(pencil);
}
void DrawRedCross(QPainter &p) { Cross(p, QColor(210, 30, 30)); }
void DrawGreenBall(QPainter &p) { Ball(p, QColor(30, 160, 40)); }
void DrawRedSquare(QPainter &p) { Square(p, QColor(200, 20, 20)); }
void DrawTick(QPainter &p)
{
    p.setPen(QPen(QColor(30, 150, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick;
    tick << QPointF(2.5, 8.5) << QPointF(6.5, 12.5) << QPointF(13.5, 3.5);
    p.drawPolyline(tick);
}
void DrawGreyBlueCross(QPainter &p) { Cross(p, QColor(90, 110, 150)); }
void DrawDrum(QPainter &p)
{
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.setBrush(QColor(110, 150, 220));
    p.drawRect(QRectF(2.5, 4, 11, 9));
    p.drawEllipse(QRectF(2.5, 10.5, 11, 4));
    p.setPen(Qt::NoPen);
    // Covers the upper arc of the bottom ellipse, so that only its lower rim shows. The lid comes
    // last to hide the top edge of the body.
    p.drawRect(QRectF(3, 9, 10, 3.5));
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.setBrush(QColor(170, 200, 240));
    p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
}
void DrawTriangle(QPainter &p)
{
    p.setPen(QPen(QColor(20, 110, 30), 1));
    p.setBrush(QColor(40, 180, 50));
    QPolygonF play;
    play << QPointF(4, 2) << QPointF(13.5, 8) << QPointF(4, 14);
    p.drawPolygon(play);
}
void DrawGlobe(QPainter &p)
{
    p.setPen(QPen(QColor(30, 80, 160), 1));
    p.setBrush(QColor(120, 180, 240));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The inner ellipse must be an outline only, or it would fill over the disc.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
}

void DrawUndo(QPainter &p)
{
    // A curved arrow turning back to the left.
    p.setPen(QPen(QColor(40, 90, 170), 2.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath curve;
    curve.moveTo(4, 6.5);
    curve.cubicTo(QPointF(10, 6.5), QPointF(14, 7.5), QPointF(13.5, 11));
    curve.cubicTo(QPointF(13, 13.5), QPointF(10, 14), QPointF(7, 14));
    p.drawPath(curve);
    p.setPen(Qt::NoPen);
    // Set only after drawPath, which would otherwise fill the bend of the curve as well. The
    // arrowhead's tip and the curve's start share y = 6.5, and the head covers the start of the
    // line.
    p.setBrush(QColor(40, 90, 170));
    QPolygonF head;
    head << QPointF(0.5, 6.5) << QPointF(6, 2) << QPointF(6, 11);
    p.drawPolygon(head);
}

} // namespace

TImageList MakeImageList16()
{
    // The position here is the TPicture value: DrawGreenBall stands at 5, as picGreenBall does. A
    // new picture needs its drawer and its enumerator at the same place, best at the end.
    static const Drawer drawers[] = {DrawJoined, DrawSeparated, DrawAdd, DrawEdit, DrawRedCross, DrawGreenBall,
                                     DrawRedSquare, DrawTick, DrawGreyBlueCross, DrawDrum, DrawTriangle, DrawGlobe,
                                     DrawUndo};
    TImageList list;
    for (Drawer drawer : drawers)
        list.Add(Draw(drawer));
    return list;
}

TImageList MakeDisabledLook(const TImageList &source)
{
    TImageList list;
    for (int i = 0; i < source.Count(); ++i) {
        // qRgba writes colours not multiplied by alpha, which is what Format_ARGB32 stores; the
        // cast to QRgb also relies on its 32-bit pixels.
        QImage image = source.Picture(i).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Maps grey 0..255 to 128..255, so black turns mid-grey and white stays white. Red
                // (200, 20, 20) has grey 81 and becomes 128 + 40 = 168. Halving alpha keeps clear
                // pixels clear and edges soft.
                const int grey = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
            }
        }
        list.Add(QPixmap::fromImage(image));
    }
    return list;
}

// Indexes here are the list's own, 0 and 1, not the TPicture values 5 and 6 of the same drawings.
TImageList MakeImageListSG2()
{
    TImageList list;
    list.Add(Draw(DrawGreenBall));
    list.Add(Draw(DrawRedSquare));
    return list;
}

QIcon MakeIcon(const TImageList &normal, const TImageList &disabled, int index)
{
    QIcon icon;
    // Picture throws for an index out of range, so an index such as -1 is skipped and gives an
    // empty icon. With only a normal picture, Qt makes the disabled look itself.
    if (normal.Valid(index))
        icon.addPixmap(normal.Picture(index), QIcon::Normal);
    if (disabled.Valid(index))
        icon.addPixmap(disabled.Picture(index), QIcon::Disabled);
    return icon;
}
