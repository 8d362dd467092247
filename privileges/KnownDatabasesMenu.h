#pragma once
#include <QMenu>
#include <functional>

class QAction;

// The drop-down of "Wybór DB": the databases opened before and the
// server's aliases, each one choice away, and the other file's dialog.
class TKnownDatabasesMenu : public QMenu {
    Q_OBJECT
public:
    // `otherFile` opens the file dialog.
    TKnownDatabasesMenu(QWidget *owner, QAction *otherFile);

    // A known database chosen: its path or alias.
    std::function<void(const QString &target)> OnChoose;

    // The entries read again, as they stand now.
    void Fill();

private:
    QAction *otherFile;
};
