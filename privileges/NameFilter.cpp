#include "privileges/NameFilter.h"

void TNameFilter::SetNames(const QStringList &list)
{
    names.clear();
    names.reserve(list.size());
    for (const QString &name : list)
        names << name.toCaseFolded();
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
    return folded.isEmpty() || names[index].contains(folded);
}
