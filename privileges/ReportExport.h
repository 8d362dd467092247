#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;
class TPrivilegeSession;

// "Raport…": asks where to, settles the pending changes, reads every record
// of the database through the session and has the report writer write them,
// with a progress dialog that can cancel either phase.
class TReportExport : public QObject {
    Q_OBJECT
public:
    TReportExport(QWidget *owner, TPrivilegeSession &session);

    // How long a report runs before its progress dialog shows.
    int ProgressDelayMs = 500;
    // The save dialog: built at its first use, kept afterwards.
    QFileDialog *Dialog();

    // Asks for the file and writes the report of `database`; `commit` runs
    // when the user chooses to commit the pending changes first.
    void Run(const QString &database, const std::function<void()> &commit);
    // Writes the report to `path`; false when cancelled, with no file written.
    bool Write(const QString &path, bool script, const QString &database);

    // Says which records a script leaves out, since no statement gives them back.
    static void ShowUnwritten(QWidget *owner, const QStringList &unwritten);

private:
    QWidget *owner;
    TPrivilegeSession &session;
    QFileDialog *dialog = nullptr;
};
