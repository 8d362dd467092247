// The reference for start-up: a bare Qt program with the same two windows,
// the main window shown at once and the dialog 200 ms later.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kandrell :: Vostmark"));
    window.resize(634, 361);
    QDialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Połączenie"));
    dialog.resize(333, 142);
    window.show();
    QTimer::singleShot(200, &dialog, [&dialog] { dialog.exec(); });
    return app.exec();
}
