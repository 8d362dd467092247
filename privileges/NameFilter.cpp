/*
 * Decides which names of a list contain the typed text, ignoring case. Names come as a list or
 * from a callback; Fold gathers and folds them at the first Shows that has a text to look for, and
 * each SetNames discards that work.
 */
#include "privileges/NameFilter.h"
#include <algorithm>

void TNameFilter::SetNames(const QStringList &list)
{
    names = list;
    source = nullptr;
    count = static_cast<int>(list.size());
    foldedNames.clear();
    namesFolded = false;
}

void TNameFilter::SetNames(int total, TNameSource name)
{
    names.clear();
    source = std::move(name);
    // Without a callback the list is empty, whatever total says.
    count = source ? std::max(total, 0) : 0;
    foldedNames.clear();
    namesFolded = false;
}

void TNameFilter::Fold() const
{
    if (namesFolded)
        return;
    foldedNames.reserve(count);
    for (int i = 0; i < count; ++i)
        foldedNames << (source ? source(i) : names[i]).toCaseFolded();
    namesFolded = true;
}

void TNameFilter::SetText(const QString &typed)
{
    text = typed;
    folded = typed.toCaseFolded();
}

bool TNameFilter::Shows(int index) const
{
    if (index < 0 || index >= count)
        return false;
    if (folded.isEmpty())
        return true;
    Fold();
    return foldedNames[index].contains(folded);
}
