/*
 * Matches names against a typed text by comparing case-folded copies of both; setting a new list
 * discards the folded names, and the next search with a text rebuilds them.
 */
#include "privileges/NameFilter.h"

void TNameFilter::SetNames(const QStringList &list)
{
    names = list;
    foldedNames.clear();
    namesFolded = false;
}

void TNameFilter::Fold() const
{
    if (namesFolded)
        return;
    foldedNames.reserve(names.size());
    for (const QString &name : names)
        foldedNames << name.toCaseFolded();
    namesFolded = true;
}

void TNameFilter::SetText(const QString &typed)
{
    text = typed;
    folded = typed.toCaseFolded();
}

bool TNameFilter::Shows(int index) const
{
    if (index < 0 || index >= names.size())
        return false;
    // An empty text hides nothing and costs no folding.
    if (folded.isEmpty())
        return true;
    Fold();
    return foldedNames[index].contains(folded);
}
