/*
 * TLateLibrary opens a shared library by name, and Find looks up a symbol into a typed function
 * pointer. Find returns false and sets the pointer to nullptr when the symbol or the library is
 * missing. LateFunctions<T> fills a T through its Load method and returns the same pointer on
 * later calls. It returns nullptr when Load fails.
 */
#include "LateLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LateLibrary, FindsFunctionsOfAnOpenedLibrary) {
    const platform::TLateLibrary library("libm.so.6");
    ASSERT_TRUE(library.Loaded());
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(library.Find("cos", cosine));
    EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
    // The pointer starts out non-null, so the test can see Find clear it.
    void (*missing)() = &std::abort;
    EXPECT_FALSE(library.Find("no_such_function_here", missing));
    EXPECT_EQ(missing, nullptr);
}

TEST(LateLibrary, MissingLibraryFindsNothing) {
    const platform::TLateLibrary library("libcallwright-no-such-library.so.0");
    EXPECT_FALSE(library.Loaded());
    double (*cosine)(double) = &std::cos;
    EXPECT_FALSE(library.Find("cos", cosine));
    EXPECT_EQ(cosine, nullptr);
}

namespace {
struct TCosine {
    double (*cosine)(double) = nullptr;
    bool Load(const platform::TLateLibrary& library) { return library.Find("cos", cosine); }
};
struct TCosineAndMissing {
    double (*cosine)(double) = nullptr;
    void (*missing)() = nullptr;
    bool Load(const platform::TLateLibrary& library) {
        // Because of && the second lookup runs only if the first succeeds. Its failure makes the
        // whole table unavailable.
        return library.Find("cos", cosine) && library.Find("no_such_function_here", missing);
    }
};
} // namespace

TEST(LateLibrary, FunctionTableIsFilledOnceOrNotAtAll) {
    const TCosine* table = platform::LateFunctions<TCosine>("libm.so.6");
    ASSERT_NE(table, nullptr);
    EXPECT_DOUBLE_EQ(table->cosine(0.5), std::cos(0.5));
    EXPECT_EQ(platform::LateFunctions<TCosine>("libm.so.6"), table) << "loaded once, then kept";
    // Although cos is found, one missing symbol makes the table for this type null.
    EXPECT_EQ(platform::LateFunctions<TCosineAndMissing>("libm.so.6"), nullptr) << "one function missing";
}
