#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Which names of a list a filter text shows: those that contain it, letter
// case ignored for every alphabet (ż finds Ż). The names are folded once,
// when set, so a keystroke costs one search per name.
class TNameFilter {
public:
    void SetNames(const QStringList &names);
    void SetText(const QString &text);
    const QString &Text() const { return text; }
    bool Active() const { return !folded.isEmpty(); }
    // Index into the names set; an index outside them is never shown.
    bool Shows(int index) const;
    int Count() const { return static_cast<int>(names.size()); }

private:
    // Folded only once a text asks for it: most lists are never filtered.
    void Fold() const;
    QStringList names;
    mutable QStringList foldedNames;
    mutable bool namesFolded = false;
    QString text, folded;
};
