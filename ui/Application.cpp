#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTranslator>
#include <malloc.h>

namespace {

// Password edits mask every character with an asterisk.
class TAsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace {

// A matrix of tens of thousands of objects, or a long account list, is read
// again at every reload into blocks of the same size. The allocator's
// defaults hand such blocks back to the kernel when they are freed (mapped
// apart, or trimmed off the heap), so every reload faulted megabytes of
// fresh zeroed pages in again. Kept in the heap, a reload reuses them.
void KeepFreedMemoryForReuse()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    KeepFreedMemoryForReuse();
    setStyle(new TAsteriskStyle);
    setFont(ProgramFont());
    // Every window shows the program's own icon.
    setWindowIcon(ProgramIcon());
    LoadPolishTranslations();
}

TApplication *TApplication::Instance()
{
    return static_cast<TApplication *>(QCoreApplication::instance());
}

bool TApplication::LoadPolishTranslations()
{
    // The program speaks Polish, so Qt's own buttons and dialogs must too.
    auto *translator = new QTranslator(this);
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installTranslator(translator);
    return true;
}

static void LoadIconResources()
{
    // The pictures live in a static library: register them by hand.
    Q_INIT_RESOURCE(icons);
}

const std::initializer_list<int> TApplication::WindowIconSizes = {16, 22, 24, 32, 48};

QIcon TApplication::ProgramIcon()
{
    LoadIconResources();
    QIcon icon;
    for (int size : WindowIconSizes)
        icon.addFile(QStringLiteral(":/icons/kandrell-%1.png").arg(size), QSize(size, size));
    return icon;
}

QFont TApplication::ProgramFont()
{
    // Tahoma 8 pt where it is installed, else the system's own sans serif at
    // 8 pt: naming the second family spares the search for a substitute of a
    // missing one, which costs about as much again as the windows themselves.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Tahoma"), font.family()});
    font.setPointSize(8);
    return font;
}

QString ExceptionBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + '.';
    return message;
}

void TApplication::ShowException(const Exception &e)
{
    QMessageBox box(QMessageBox::Critical, Title, ExceptionBoxText(e.Message), QMessageBox::Ok, activeWindow());
    box.setObjectName(QStringLiteral("ExceptionBox"));
    TOrdinaryCursor ordinary;
    box.exec();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowException(e);
    } catch (const std::exception &e) {
        ShowException(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        ShowException(Exception(QString()));
    }
    return false;
}

void RunHandler(const std::function<void()> &handler, const std::function<void(const Exception &)> &onFailure)
{
    auto report = [&](const Exception &e) {
        if (onFailure) {
            try {
                onFailure(e);
            } catch (...) {
                // The report below still goes out.
            }
        }
        TApplication::Instance()->ShowException(e);
    };
    try {
        handler();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        report(e);
    } catch (const std::exception &e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(Exception(QString()));
    }
}
