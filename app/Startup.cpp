#include "app/Startup.h"
#include "accounts/Unit_EdycjaUsera.h"
#include "accounts/Unit_Polaczenie.h"
#include "app/Unit1.h"
#include "privileges/Unit_Uprawnienia.h"
#include "ui/Application.h"

void CreateForms()
{
    Form1 = new TForm1();
    Form_Polaczenie = new TForm_Polaczenie(Form1);
    Form_EdycjaUsera = new TForm_EdycjaUsera(Form1);
    Form_Uprawnienia = new TForm_Uprawnienia(Form1);
}

void DestroyForms()
{
    // The dialogs are children of the main window and go with it.
    delete Form1;
    Form1 = nullptr;
    Form_Polaczenie = nullptr;
    Form_EdycjaUsera = nullptr;
    Form_Uprawnienia = nullptr;
}

int RunKandrell(int argc, char **argv)
{
    TApplication app(argc, argv);
    try {
        app.Title = QStringLiteral("Kandrell");
        app.setApplicationName(app.Title);
        CreateForms();
        Form1->show();
        app.exec();
    } catch (const Exception &e) {
        app.ShowException(e);
    } catch (...) {
        app.ShowException(Exception(QString()));
    }
    DestroyForms();
    return 0;
}
