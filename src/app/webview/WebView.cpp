// The browser engine, in a module of its own that the window loads the first time it shows a web page:
// the engine's libraries are large, and an idle program that never shows a page never maps them.
#include <QWebEngineView>

extern "C" __attribute__((visibility("default"))) QWidget* callwright_CreateWebView(QWidget* parent) {
    return new QWebEngineView(parent);
}
