#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

// "Błąd '<tag>':" and the message on the next line; caption the title,
// OK only, no icon, centred on the screen.
void ShowErrorReport(const QString &tag, const QString &message);

// The first `shown` of `lines`, and "… i N więcej" for the rest: a long
// list in a box or a hint stays readable.
QStringList FirstLines(const QStringList &lines, int shown);

// A question box owned by `owner`, with the question icon.
QMessageBox::StandardButton AskQuestion(QWidget *owner, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);

class QProgressDialog;

// A progress dialog for a long run over `owner`: modal to its window, shown
// only after `delayMs` so a quick run never flashes one, and left open to
// the end, whatever the values say.
void PrepareProgress(QProgressDialog &dialog, const QString &objectName, const QString &title, int delayMs);

#include <QFileDialog>

// The file-open dialog for database files. The server, not this program,
// opens the file, so a typed path in a folder that this user cannot list is
// accepted as it stands: the server decides whether it exists. Where the
// folder can be seen, the file must exist, as in any open dialog.
class TOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget *parent);
    // The folder to start in: `preferred` when this user can list it, else
    // the home folder, else the current one.
    static QString StartFolder(const QString &preferred);
    // True when nothing can be said about `path` from here: it is not seen,
    // and neither is the content of its folder.
    static bool HiddenFromUs(const QString &path);

public slots:
    void accept() override;
};
