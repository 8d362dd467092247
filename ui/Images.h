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

// The twelve 16x16 pictures of the program: 0 joined plug, 1 separated plug,
// 2 add, 3 edit, 4 red cross, 5 green ball, 6 red square, 7 green tick,
// 8 grey-blue cross, 9 database drum, 10 green triangle, 11 globe.
TImageList MakeImageList16();
// The same pictures in their disabled look.
TImageList MakeDisabledLook(const TImageList &source);
// The matrix pictures: 0 green ball, 1 red square, in pixels 2..12 of the tile.
TImageList MakeImageListSG2();

QIcon MakeIcon(const TImageList &normal, const TImageList &disabled, int index);
