// The reference for start-up: a bare Qt program with the same windows, made
// of plain Qt widgets and nothing else (no server library, no pictures drawn,
// no actions): the main window with its toolbar buttons, grid and status bar,
// shown at once, and the login dialog's controls 200 ms later. Built also
// with BARE_EMPTY: the two windows without any controls. With --resident it
// shows both windows at once, paints them, prints its resident memory in MiB
// and ends: the reference for the program's own memory.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kandrell :: Vostmark"));
    window.resize(634, 361);
    QDialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Połączenie"));
    dialog.resize(333, 142);
#ifndef BARE_EMPTY
    auto *layout = new QVBoxLayout(&window);
    auto *toolbar = new QHBoxLayout;
    for (const char *caption : {"Połącz", "Rozłącz", "Dodaj", "Edytuj", "Usuń", "Uprawnienia"}) {
        auto *button = new QToolButton(&window);
        button->setText(QString::fromUtf8(caption));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    auto *grid = new QTableWidget(1, 6, &window);
    grid->setHorizontalHeaderLabels({"User Name", "First Name", "Middle Name", "Last Name", "User ID", "Group ID"});
    layout->addWidget(grid, 1);
    layout->addWidget(new QStatusBar(&window));

    auto *form = new QVBoxLayout(&dialog);
    auto *name = new QComboBox(&dialog);
    name->setEditable(true);
    name->addItem(QStringLiteral("SYSDBA"));
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    form->addWidget(name);
    form->addWidget(password);
    form->addWidget(new QCheckBox(QStringLiteral("Pokaż"), &dialog));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
    buttons->addWidget(new QPushButton(QStringLiteral("Anuluj"), &dialog));
    form->addLayout(buttons);
#endif

    window.show();
    if (app.arguments().contains(QStringLiteral("--resident"))) {
        dialog.show();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            window.repaint();
            dialog.repaint();
        }
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                std::printf("%.1f\n", line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0);
        return 0;
    }
    QTimer::singleShot(200, &dialog, [&dialog] { dialog.exec(); });
    return app.exec();
}
