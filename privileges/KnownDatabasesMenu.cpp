/*
 * Builds the drop-down from scratch on each Fill: the known databases, the notes on what could not
 * be read, a submenu to forget recent ones, and the file dialog's action. Choosing a database only
 * calls OnChoose.
 */
#include "privileges/KnownDatabasesMenu.h"
#include "databases/KnownDatabases.h"
#include <QAction>

TKnownDatabasesMenu::TKnownDatabasesMenu(QWidget *owner, QAction *otherFile) : QMenu(owner), otherFile(otherFile)
{
    setObjectName(QStringLiteral("popmenuBazy"));
}

void TKnownDatabasesMenu::Fill()
{
    clear();
    TKnownDatabases known;
    known.Load();
    for (const TKnownDatabase &entry : known.Entries()) {
        QAction *open = addAction(entry.Label());
        // Copied because known is local to Fill and gone by the time the action is triggered; the
        // lambda must not hold a reference to entry.
        const QString target = entry.Target;
        connect(open, &QAction::triggered, this, [this, target] {
            if (OnChoose)
                OnChoose(target);
        });
    }
    if (known.Entries().empty())
        addAction(QStringLiteral("(nie ma jeszcze znanych baz)"))->setEnabled(false);
    // A configuration that could not be read is said here, never in an error box.
    for (const QString &note : known.Notes())
        addAction(note)->setEnabled(false);
    const QStringList recent = TKnownDatabases::Recent();
    if (!recent.isEmpty()) {
        QMenu *forget = addMenu(QStringLiteral("Zapomnij"));
        for (const QString &target : recent) {
            QAction *entry = forget->addAction(target);
            connect(entry, &QAction::triggered, this, [target] { TKnownDatabases::Forget(target); });
        }
    }
    addSeparator();
    addAction(QStringLiteral("Inny plik…"), otherFile, &QAction::trigger);
}
