/*
 * Paints what a privilege grid shows in a cell: a state picture with its mark, or a small coloured
 * tag at the right. Both can leave the painter's pen and brush changed.
 */
#include "privileges/GridPictures.h"
#include "ui/Images.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

void DrawState(QPainter &painter, const QRect &rect, const TImageList &pictures, int index, TStateMark mark)
{
    // Centres a 32-pixel box and moves 10 to the right: a cell 90 wide starting at 0 gives x = 39.
    const int x = rect.left() + (rect.width() - 32) / 2 + 10;
    const int y = rect.top() + (rect.height() - 16) / 2;
    // Without a valid picture the cell stays empty unless the mark is Faint; a Columns mark draws
    // nothing then.
    if (!pictures.Valid(index)) {
        if (mark == TStateMark::Faint) {
            painter.setOpacity(0.3);
            painter.drawPixmap(x, y, pictures.Picture(0));
            painter.setOpacity(1);
        }
        return;
    }
    painter.drawPixmap(x, y, pictures.Picture(index));
    if (mark != TStateMark::Columns)
        return;
    // A small dark wedge in the picture's lower right: held on some columns only.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(40, 40, 120));
    const QPoint wedge[] = {QPoint(x + 15, y + 9), QPoint(x + 15, y + 15), QPoint(x + 9, y + 15)};
    painter.drawPolygon(wedge, 3);
}

void DrawTag(QPainter &painter, const QRect &rect, const QString &tag, const QColor &colour, bool bold)
{
    if (tag.isEmpty())
        return;
    QFont font = painter.font();
    font.setBold(bold);
    font.setPixelSize(bold ? 10 : 9);
    painter.setFont(font);
    // Short tags get the minimum: a text 5 pixels wide needs 11 and gets 14, one of 20 gets 26.
    const int width = std::max(14, QFontMetrics(font).horizontalAdvance(tag) + 6);
    const QRect badge(rect.right() - width - 2, rect.top() + (rect.height() - 14) / 2, width, 14);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(badge, 3, 3);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, tag);
}
