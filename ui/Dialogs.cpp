/*
 * Builds the message, question, progress and file-open boxes. Message and question boxes live on
 * the stack and block in exec until answered, with the ordinary cursor guarding that wait.
 * TOpenDialog checks typed names in accept, where HiddenFromUs separates a file that is missing
 * from one that cannot be judged from here.
 */
#include "ui/Dialogs.h"
#include <QProgressDialog>
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

void ShowErrorReport(const QString &tag, const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, TApplication::Instance()->Title,
                    QStringLiteral("Błąd '") + tag + QStringLiteral("':\n") + message, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorReport"));
    TOrdinaryCursor ordinary;
    box.exec();
}

QMessageBox::StandardButton AskQuestion(QWidget *owner, const QString &text, const QString &caption,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, caption, text, buttons, owner);
    box.setObjectName(QStringLiteral("Question"));
    box.setDefaultButton(defaultButton);
    // Escape and the window's close button answer Cancel if it is offered, else No. With neither
    // button, Qt's own rule for the escape button applies.
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    TOrdinaryCursor ordinary;
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

TOpenDialog::TOpenDialog(QWidget *parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    // Qt's existing-file mode disables Open for a name it cannot see; the
    // existence check is ours instead (accept()).
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptOpen);
}

namespace {

// A folder this user may list and enter.
bool Listable(const QFileInfo &folder)
{
    // Reading a folder gives its names, but entering it is needed to query the files inside, so
    // both rights count.
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

} // namespace

QString TOpenDialog::StartFolder(const QString &preferred)
{
    // A missing folder or a path to a file fails Listable and the next candidate is tried. The
    // root folder is the last resort and is not tested.
    for (const QString &folder : {preferred, QDir::homePath(), QDir::currentPath()})
        if (Listable(QFileInfo(folder)))
            return QFileInfo(folder).absoluteFilePath();
    return QDir::rootPath();
}

bool TOpenDialog::HiddenFromUs(const QString &path)
{
    const QFileInfo file(path);
    // A folder that does not exist on this machine is not listable either, so a path in it counts
    // as hidden and accept lets it through.
    return !file.exists() && !Listable(QFileInfo(file.absolutePath()));
}

void TOpenDialog::accept()
{
    const QStringList typed = selectedFiles();
    // Folders are left to the base class, which opens them in the dialog. A refused name returns
    // without closing, so the user can correct it.
    if (typed.size() == 1 && !QFileInfo(typed.first()).isDir() && !QFileInfo::exists(typed.first()) &&
        !HiddenFromUs(typed.first())) {
        // Qt's own words for a missing file, in the user's language.
        QMessageBox::warning(this, windowTitle(),
                             QCoreApplication::translate("QFileDialog", "%1\nFile not found.\nPlease verify the "
                                                                        "correct file name was given.")
                                 .arg(QFileInfo(typed.first()).fileName()));
        return;
    }
    QFileDialog::accept();
}

void PrepareProgress(QProgressDialog &dialog, const QString &objectName, const QString &title, int delayMs)
{
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(delayMs);
    // By default the dialog resets and hides itself on reaching its maximum; with both off, the
    // caller ends it.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // The first value starts the wait for `delayMs`, so it comes after the duration is set.
    dialog.setValue(0);
}

QStringList FirstLines(const QStringList &lines, int shown)
{
    // Five lines with `shown` 3 give three lines and "… i 2 więcej", four entries in all. A
    // shorter list comes back whole.
    QStringList first = lines.mid(0, shown);
    if (lines.size() > shown)
        first << QStringLiteral("… i %1 więcej").arg(lines.size() - shown);
    return first;
}
