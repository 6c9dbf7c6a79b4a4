// Program entry: creates the application and the main window.
#include <QApplication>
#include <QMainWindow>

#include "ProgramPath.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromStdString(platform::BaseName()));
    window.show();
    return QApplication::exec();
}
