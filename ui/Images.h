#pragma once
#include <QIcon>
#include <QPixmap>
#include <vector>

// A row of equal-sized pictures addressed by index.
class TImageList {
public:
    int Count() const { return static_cast<int>(pictures.size()); }
    const QPixmap &Picture(int index) const { return pictures.at(static_cast<size_t>(index)); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    void Add(QPixmap picture) { pictures.push_back(std::move(picture)); }

private:
    std::vector<QPixmap> pictures;
};

// The 16x16 pictures of the program, by their index in ImageList16.
enum TPicture : int {
    picJoinedPlug = 0,
    picSeparatedPlug = 1,
    picAdd = 2,
    picEdit = 3,
    picRedCross = 4,
    picGreenBall = 5,
    picRedSquare = 6,
    picGreenTick = 7,
    picGreyBlueCross = 8,
    picDatabaseDrum = 9,
    picGreenTriangle = 10,
    picGlobe = 11,
    picUndo = 12,
};
TImageList MakeImageList16();
// The same pictures in their disabled look.
TImageList MakeDisabledLook(const TImageList &source);
// The matrix pictures: 0 green ball, 1 red square, in pixels 2..12 of the tile.
TImageList MakeImageListSG2();

QIcon MakeIcon(const TImageList &normal, const TImageList &disabled, int index);
