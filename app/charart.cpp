// charart: the window.

#include "application.h"
#include "main.h"

int main(int argc, char** argv)
{
    charart::ui::Application application(argc, argv);
    TForm1 Form1;
    Form1.show();
    return application.exec();
}
