/*
 * Decides which account tags may be sent to the server, and explains the server's error when a tag
 * already stored cannot be read. A list is checked tag by tag, the key before the value, and the
 * first problem found is returned as a sentence for the user. On the reading side the error text
 * is first recognised, then the offending line is cut out of it, and both go into the report. The
 * functions keep no state, and an empty string means no problem or nothing to report.
 */
#include "accounts/TagRules.h"
#include <QSet>
#include <algorithm>

QString FoldedTagKey(const QString &key)
{
    // Only a to z are changed, as the server does not tell just these apart: "kolor" becomes
    // "KOLOR", but "żona" becomes "żONA". QString::toUpper would change the ż too and make two
    // different keys look alike.
    QString folded = key;
    for (QChar &c : folded)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return folded;
}

bool SameTagKey(const QString &a, const QString &b)
{
    return FoldedTagKey(a) == FoldedTagKey(b);
}

namespace {

bool HasControl(const QString &text)
{
    // This Unicode category takes in line breaks and tabs, not only the rarer control codes.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// The server drops blanks at either end of a key or a value.
bool HasOuterBlank(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

QString KeyProblem(const QString &key)
{
    // Trimmed first, so a key of nothing but spaces is called empty and not reported for its outer
    // blanks.
    if (key.trimmed().isEmpty())
        return QStringLiteral("Klucz znacznika nie może być pusty");
    // Counted in UTF-8 bytes, not characters: ten letters "ą" take 20 bytes.
    if (key.toUtf8().size() > MaxTagKeyBytes)
        return QStringLiteral("Klucz znacznika %1 jest za długi: serwer przyjmuje najwyżej %2 bajtów "
                              "(„Name longer than database column size”)")
            .arg(key)
            .arg(MaxTagKeyBytes);
    if (HasControl(key))
        return QStringLiteral("Klucz znacznika %1 zawiera znak sterujący").arg(key);
    // An "=" would move the split of the key=value line.
    if (key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('"')))
        return QStringLiteral("Klucz znacznika %1 nie może zawierać znaku „=” ani cudzysłowu").arg(key);
    // A tab at the end has already been refused as a control character, so what reaches this test
    // is a space or another blank.
    if (HasOuterBlank(key))
        return QStringLiteral("Klucz znacznika „%1” nie może zaczynać się ani kończyć spacją: serwer ją pomija").arg(key);
    return QString();
}

QString ValueProblem(const TAccountTag &tag)
{
    // A value of spaces alone passes here and is refused by the outer blank test below.
    if (tag.Value.isEmpty())
        return QStringLiteral("Wartość znacznika %1 jest pusta: serwer takiego znacznika nie zapisze").arg(tag.Key);
    // A line break would start a tag of its own.
    if (HasControl(tag.Value))
        return QStringLiteral("Wartość znacznika %1 zawiera znak sterujący (np. koniec wiersza)").arg(tag.Key);
    if (HasOuterBlank(tag.Value))
        return QStringLiteral("Wartość znacznika %1 nie może zaczynać się ani kończyć spacją: serwer ją pomija")
            .arg(tag.Key);
    // The parser drops quotes or, where a quoted word ends the value, cannot
    // read the line back at all, and then no account of the server is read.
    if (tag.Value.contains(QLatin1Char('"')))
        return QStringLiteral("Wartość znacznika %1 nie może zawierać cudzysłowu („\"”): serwer nie odczytałby "
                              "jej z powrotem, a wtedy żadne narzędzie nie odczyta listy kont")
            .arg(tag.Key);
    if (tag.Value.toUtf8().size() > MaxTagValueBytes)
        return QStringLiteral("Wartość znacznika %1 jest za długa: najwyżej %2 bajtów UTF-8 (ą, ż… zajmują po 2, "
                              "€ 3); dłuższej serwer nie odczyta, a wtedy żadne narzędzie nie odczyta listy kont")
            .arg(tag.Key)
            .arg(MaxTagValueBytes);
    return QString();
}

} // namespace

QString TagProblem(const TAccountTag &tag)
{
    // The messages about a value name the tag by its key, so the key has to be in order first.
    const QString problem = KeyProblem(tag.Key);
    return problem.isEmpty() ? ValueProblem(tag) : problem;
}

QString TagsProblem(const std::vector<TAccountTag> &tags, const std::vector<TAccountTag> &stored)
{
    QSet<QString> keys;
    for (const TAccountTag &tag : tags) {
        // A tag stored with exactly this key and value is not judged again, so one written by
        // another tool does not block changes to the rest of the account. Once either part is
        // edited, the rules apply.
        if (std::find(stored.begin(), stored.end(), tag) == stored.end()) {
            const QString problem = TagProblem(tag);
            if (!problem.isEmpty())
                return problem;
        }
        // Stored tags take part in this test as well. "Kolor" and "KOLOR" both fold to KOLOR, so
        // the second is refused.
        const QString folded = FoldedTagKey(tag.Key);
        if (keys.contains(folded))
            return QStringLiteral("Klucz znacznika %1 podano dwa razy (serwer nie odróżnia w kluczach małych "
                                  "i wielkich liter łacińskich)")
                .arg(tag.Key);
        keys.insert(folded);
    }
    return QString();
}

bool IsIdTag(const QString &key, const char *id)
{
    // Both sides are folded, so the constant may be written in either case.
    return FoldedTagKey(key) == FoldedTagKey(QLatin1String(id));
}

namespace {
const QLatin1String IllegalLine("illegal line <");
}

bool IsUnreadableTagError(const QString &serverMessage)
{
    // The first wording is enough by itself. The general record error counts only together with
    // one of the two causes, because alone it does not point to a tag.
    return serverMessage.contains(IllegalLine) ||
           (serverMessage.contains(QLatin1String("find/display record error")) &&
            (serverMessage.contains(QLatin1String("Malformed string")) ||
             serverMessage.contains(QLatin1String("string right truncation"))));
}

QString UnreadableTagLine(const QString &serverMessage)
{
    // Gives an empty string for the errors that quote no line, which the report below relies on.
    const qsizetype start = serverMessage.indexOf(IllegalLine);
    if (start < 0)
        return QString();
    const qsizetype from = start + IllegalLine.size();
    // The line may hold ">" itself: it ends at the last one of the message's line.
    qsizetype lineEnd = serverMessage.indexOf(QLatin1Char('\n'), from);
    if (lineEnd < 0)
        lineEnd = serverMessage.size();
    // Searched backwards from the end of the line: for "illegal line <a=b>c>" the result is a=b>c,
    // where the first ">" would have cut it to a=b.
    const qsizetype end = serverMessage.lastIndexOf(QLatin1Char('>'), lineEnd - 1);
    // With no closing ">" after the start, the rest of the line is taken. The comparison also
    // turns down a ">" standing before the quoted part.
    return end >= from ? serverMessage.mid(from, end - from) : serverMessage.mid(from, lineEnd - from);
}

QString UnreadableAccountsReport(const QString &serverMessage, const QString &account)
{
    // An empty report tells the caller that the error has another cause and should be shown in its
    // own words.
    if (!IsUnreadableTagError(serverMessage))
        return QString();
    const QString line = UnreadableTagLine(serverMessage);
    // When the server quoted no line, the tag can only be described by the length limit.
    const QString what = line.isEmpty()
                             ? QStringLiteral("znacznika o wartości dłuższej niż %1 bajtów UTF-8").arg(MaxTagValueBytes)
                             : QStringLiteral("wiersza znaczników „%1”").arg(line);
    // An empty `account` means the owner is not known; the report then speaks of one of the
    // accounts, and the repair is worded to match.
    const QString whose = account.isEmpty() ? QStringLiteral("jednego z kont") : QStringLiteral("konta %1").arg(account);
    const QString repair = account.isEmpty()
                               ? QStringLiteral("usunięcie konta, które go ma (DROP USER)")
                               : QStringLiteral("usunięcie konta %1 (DROP USER)").arg(account);
    // All four texts go into a single arg call, which fills the places in one pass, so a "%1"
    // inside the server's message or the tag stays as it is.
    return QStringLiteral("Serwer nie może odczytać %1 %2, zapisanego przez inne narzędzie. Dopóki to konto "
                          "istnieje, żadne narzędzie nie odczyta kont tego serwera. Firebird 3 nie pozwala tego "
                          "znacznika poprawić ani usunąć: jedyną naprawą jest %3.\n\nSerwer: %4")
        .arg(what, whose, repair, serverMessage);
}
