#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Which names of a list a filter text shows: those that contain it, letter
// case ignored for every alphabet (ż finds Ż). The names are folded once,
// when set, so a keystroke costs one search per name.
class TNameFilter {
public:
    void SetNames(const QStringList &names);
    // `count` names asked of `name` (index from 0) only once a text needs
    // them: a list of thousands is not gathered for every reload. The
    // names must stay as they are until the next SetNames.
    using TNameSource = std::function<QString(int index)>;
    void SetNames(int count, TNameSource name);
    void SetText(const QString &text);
    const QString &Text() const { return text; }
    bool Active() const { return !folded.isEmpty(); }
    // Index into the names set; an index outside them is never shown.
    bool Shows(int index) const;
    int Count() const { return count; }

private:
    // Folded only once a text asks for it: most lists are never filtered.
    void Fold() const;
    QStringList names;
    TNameSource source;
    int count = 0;
    mutable QStringList foldedNames;
    mutable bool namesFolded = false;
    QString text, folded;
};
