// One QApplication for the whole test program, created before the first test and destroyed after
// the last.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "callwright_test";
        static char* argv[] = {name, nullptr};
        // As the program starts for a profile whose provider page is a web page: the web view needs it.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

private:
    std::unique_ptr<QApplication> app;
};

// gtest owns registered environments.
const auto* registered = ::testing::AddGlobalTestEnvironment(std::make_unique<QtApplication>().release());

} // namespace
