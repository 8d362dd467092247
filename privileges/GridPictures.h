#pragma once
// The small pictures the privileges window and its views draw over grid
// cells: a privilege's state, and a kind's tag.
#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class TImageList;

// How a state cell is drawn beyond its picture.
enum class TStateMark { None, Columns, Faint };

// The state's picture (0 the ball, 1 the square) centred in `rect`; none for
// any other index, unless `mark` is Faint: then a faint ball (reached some
// other way). Columns adds the wedge of a privilege held on some columns only.
void DrawState(QPainter &painter, const QRect &rect, const TImageList &pictures, int index, TStateMark mark);
// A short rounded tag with white text at the right end of `rect`.
void DrawTag(QPainter &painter, const QRect &rect, const QString &tag, const QColor &colour, bool bold = false);
